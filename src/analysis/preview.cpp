#include "analysis/preview.h"

#include <algorithm>
#include <string_view>

#include "analysis/analyze.h"
#include "extractors/exif/exifthumbnail.h"
#include "extractors/mp3/mp3picture.h"
#include "extractors/office/officethumb.h"
#include "extractors/readable.h"
#include "extractors/source/reader.h"
#include "extractors/zip/zipreader.h"
#include "platform/file.h"
#include "platform/path.h"

namespace {

// A JPEG puts its frame header within its first segments; a file that has not
// reached one after this many has none worth waiting for.
constexpr int maxJpegSegments = 1024;

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

bool readFully(Reader& r, uint64_t off, uint8_t* out, size_t len) { return r.readAt(off, out, len) == len; }

// The range [off, off + len) of the file, checked against its size and the
// bound before anything is allocated.
bool readRange(Reader& r, uint64_t off, uint64_t len, uint64_t bound, std::string& out) {
    const uint64_t size = r.size();
    if (len == 0 || len > bound || off > size || len > size - off) return false;
    out.resize(static_cast<size_t>(len));
    return readFully(r, off, reinterpret_cast<uint8_t*>(out.data()), out.size());
}

std::optional<PreviewSource> pictureAt(Reader& r, uint64_t off, uint64_t len, uint64_t bound, bool embedded) {
    PreviewSource p;
    p.Embedded = embedded;
    if (!readRange(r, off, len, bound, p.Bytes)) return std::nullopt;
    p.Kind = pictureKind(p.Bytes);
    if (p.Kind == PictureKind::None) return std::nullopt;
    return p;
}

bool withinPixelLimit(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && uint64_t{width} * height < maxPreviewPixels;
}

// The image file itself, when its size and declared frame stay in the limits.
std::optional<PreviewSource> wholeImage(Reader& r, bool (*frameSize)(Reader&, uint32_t&, uint32_t&)) {
    uint32_t width = 0;
    uint32_t height = 0;
    if (r.size() > maxPreviewFileBytes || !frameSize(r, width, height) || !withinPixelLimit(width, height))
        return std::nullopt;
    return pictureAt(r, 0, r.size(), maxPreviewFileBytes, false);
}

// A thumbnail larger than a cover would be no thumbnail.
std::optional<PreviewSource> exifThumbnail(Reader& r) {
    const auto at = locateExifThumbnail(r);
    if (!at) return std::nullopt;
    return pictureAt(r, at->Offset, at->Length, maxPictureBytes, true);
}

std::optional<PreviewSource> jpegPreview(Reader& r, bool any) {
    auto picture = exifThumbnail(r);
    if (!picture && any) picture = wholeImage(r, jpegFrameSize);
    if (picture) picture->Orientation = locateExifOrientation(r);
    return picture;
}

std::optional<PreviewSource> mp3Cover(Reader& r) {
    PictureLocation at;
    if (!locateMp3Picture(r, at)) return std::nullopt;
    return pictureAt(r, at.Offset, at.Length, maxPictureBytes, true);
}

std::optional<PreviewSource> officeThumbnail(Reader& r) {
    ZipReader zip;
    PreviewSource p;
    if (!zip.open(r) || !readOfficeThumbnail(zip, p.Bytes)) return std::nullopt;
    p.Kind = pictureKind(p.Bytes);
    if (p.Kind == PictureKind::None) return std::nullopt;
    return p;
}

}  // namespace

// ITU-T T.81 §B.1.1: markers, each segment's length after its marker; the
// frame header (SOFn, §B.2.2) holds precision, lines, samples per line.
bool jpegFrameSize(Reader& r, uint32_t& width, uint32_t& height) {
    const uint64_t size = r.size();
    uint64_t pos = 2;  // after SOI
    for (int segment = 0; segment < maxJpegSegments; ++segment) {
        uint8_t m[2];
        // Fill bytes (FF) may come before a marker.
        do {
            if (pos > size || !readFully(r, pos, m, 2)) return false;
            ++pos;
        } while (m[0] == 0xFF && m[1] == 0xFF);
        ++pos;
        if (m[0] != 0xFF) return false;
        const uint8_t marker = m[1];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return false;                  // EOI or SOS: no frame before the data
        uint8_t len[2];
        if (!readFully(r, pos, len, 2)) return false;
        const uint16_t length = be16(len);
        if (length < 2) return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            uint8_t header[7];
            if (length < 2 + 5 || !readFully(r, pos, header, sizeof header)) return false;
            height = be16(header + 3);
            width = be16(header + 5);
            return true;
        }
        pos += length;
    }
    return false;
}

// PNG §11.2.2: the IHDR chunk comes first, width and height as 4-byte numbers.
bool pngFrameSize(Reader& r, uint32_t& width, uint32_t& height) {
    uint8_t chunk[16];
    if (!readFully(r, 8, chunk, sizeof chunk) || be32(chunk) != 13 ||
        std::string_view(reinterpret_cast<const char*>(chunk + 4), 4) != "IHDR")
        return false;
    width = be32(chunk + 8);
    height = be32(chunk + 12);
    return true;
}

uint64_t previewDecodeBytes(std::string_view bytes) {
    const PictureKind kind = pictureKind(bytes);
    if (kind == PictureKind::None) return 0;
    MemoryReader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    uint32_t width = 0;
    uint32_t height = 0;
    if (!(kind == PictureKind::Jpeg ? jpegFrameSize(r, width, height) : pngFrameSize(r, width, height))) return 0;
    // PNG §11.2.2: the bit depth follows width and height in IHDR.
    constexpr size_t pngBitDepthAt = 24;
    const bool wide =
        kind == PictureKind::Png && bytes.size() > pngBitDepthAt && static_cast<uint8_t>(bytes[pngBitDepthAt]) == 16;
    return uint64_t{width} * height * (wide ? 8 : 4);
}

std::optional<PreviewSource> findPreview(Reader& r, const std::string& ext, PreviewScope scope) {
    uint8_t head[signatureLength] = {};
    const size_t n = r.readAt(0, head, sizeof head);
    const bool any = scope == PreviewScope::Any;
    const Family family = recognise(head, n, ext);
    if (readableMayRecognise(family)) {
        if (const ReadableFormat* format = findReadableFormat(r)) {
            if (!format->picture) return std::nullopt;
            EmbeddedPicture picture;
            if (!format->picture(r, picture) || picture.Bytes.size() > maxPictureBytes) return std::nullopt;
            PreviewSource p;
            p.Kind = pictureKind(picture.Bytes);
            if (p.Kind == PictureKind::None) return std::nullopt;
            p.Bytes = std::move(picture.Bytes);
            p.Orientation = picture.Orientation;
            return p;
        }
    }
    switch (family) {
    case Family::JPEG: return jpegPreview(r, any);
    case Family::PNG: return any ? wholeImage(r, pngFrameSize) : std::nullopt;
    case Family::MP3: return mp3Cover(r);
    case Family::ZIP: return officeThumbnail(r);
    default: return std::nullopt;
    }
}

std::optional<PreviewSource> findPreview(const std::string& path, PreviewScope scope, WalkedPlace walked) {
    platform::InputFile file;
    if (!file.open(path, walked.From, walked.Regular)) return std::nullopt;
    FileReader reader(file);
    if (reader.readHead() < 0) return std::nullopt;
    return findPreview(reader, platform::extensionOf(path), scope);
}
