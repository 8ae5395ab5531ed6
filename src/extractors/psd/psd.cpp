#include "extractors/psd/psd.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "extractors/exif/exif.h"
#include "extractors/exif/tiffwalk.h"
#include "extractors/iptc/iptc.h"
#include "extractors/source/bytesource.h"
#include "extractors/xmp/xmp.h"

namespace {

// Adobe's Photoshop File Formats document, "File Header Section":
// "8BPS", version (1 PSD, 2 PSB), 6 reserved bytes, channels, height,
// width, depth, colour mode; 26 bytes in all.
constexpr uint64_t headerSize = 26;
// "Color Mode Data Section" and "Image Resources Section": each a 4-byte
// length and that many bytes.
constexpr uint64_t colourModeAt = headerSize;

// "Image Resource Blocks": signature "8BIM", ID, a Pascal name padded to an
// even size, a 4-byte data size, the data padded to an even size.
// 1028 (IPTC-NAA) is resourceIptc, shared with the JPEG reader.
constexpr uint16_t resourceThumbnail = 1036;
constexpr uint16_t resourceEXIF = 1058;
constexpr uint16_t resourceXMP = 1060;
// "Thumbnail resource format": a 28-byte header, then JFIF data when its
// format is 1 (kJpegRGB).
constexpr uint64_t thumbnailHeaderSize = 28;
constexpr uint32_t thumbnailJpeg = 1;

// A document has a few dozen resources; past this many the walk stops.
constexpr uint32_t maxResources = 1u << 16;
// EXIF, IPTC and XMP resources larger than this are left out.
constexpr uint64_t maxMetadataResource = 4ull << 20;

std::string colourModeName(uint16_t m) {
    switch (m) {
    case 0: return "Bitmap";
    case 1: return "Grayscale";
    case 2: return "Indexed";
    case 3: return "RGB";
    case 4: return "CMYK";
    case 7: return "Multichannel";
    case 8: return "Duotone";
    case 9: return "Lab";
    default: return std::to_string(m);
    }
}

struct Resource {
    uint16_t Id = 0;
    uint64_t Data = 0;
    uint64_t Size = 0;
};

// Calls visit for each image resource until it returns false or the section ends.
template <typename Visit>
void walkResources(ByteSource& src, Visit visit) {
    uint32_t colourModeLength = 0, sectionLength = 0;
    if (!src.u32be(colourModeAt, colourModeLength)) return;
    const uint64_t sectionAt = colourModeAt + 4 + uint64_t{colourModeLength};
    if (!src.u32be(sectionAt, sectionLength)) return;
    const uint64_t start = sectionAt + 4;
    if (!src.has(start, 0)) return;
    const uint64_t end = start + std::min<uint64_t>(sectionLength, src.size() - start);
    uint64_t pos = start;
    for (uint32_t n = 0; n < maxResources && pos <= end && end - pos >= 12; ++n) {
        uint8_t sig[4];
        uint16_t id = 0;
        uint8_t nameLength = 0;
        // Writers other than Photoshop use their own signatures here; their
        // blocks are laid out alike.
        if (!src.read(pos, sig, sizeof sig) || !src.u16be(pos + 4, id) || !src.u8(pos + 6, nameLength)) return;
        const uint64_t nameField = (uint64_t{nameLength} + 2) & ~uint64_t{1};
        const uint64_t sizeAt = pos + 6 + nameField;
        uint32_t size = 0;
        if (sizeAt > end || end - sizeAt < 4 || !src.u32be(sizeAt, size)) return;
        Resource r{id, sizeAt + 4, size};
        if (r.Size > end - r.Data) return;
        if (!visit(r)) return;
        const uint64_t padded = r.Size + (r.Size & 1);
        if (padded > end - r.Data) return;
        pos = r.Data + padded;
    }
}

}  // namespace

bool recognisesPSD(Reader&, ByteView head) {
    uint16_t version = 0;
    return head.has(0, 4) && std::memcmp(head.at(0), "8BPS", 4) == 0 && head.u16(4, true, version) &&
           (version == 1 || version == 2);
}

void parsePSD(Reader& r, Info& readable) {
    ByteSource src(r, r.size());
    uint16_t version = 0, channels = 0, depth = 0, mode = 0;
    uint32_t height = 0, width = 0;
    readable["Format"] = src.u16be(4, version) && version == 2 ? "Photoshop PSB image" : "Photoshop PSD image";
    if (!src.u16be(12, channels) || !src.u32be(14, height) || !src.u32be(18, width) || !src.u16be(22, depth) ||
        !src.u16be(24, mode))
        return;
    readable["Image Width"] = std::to_string(width);
    readable["Image Height"] = std::to_string(height);
    readable["Channels"] = std::to_string(channels);
    readable["Bit Depth"] = std::to_string(depth);
    readable["Color Mode"] = colourModeName(mode);
    ExifBudget budget;
    std::vector<uint8_t> block, iptc;
    std::string xmp;
    walkResources(src, [&](const Resource& res) {
        const bool wanted = res.Id == resourceEXIF || res.Id == resourceIptc || res.Id == resourceXMP;
        if (!wanted || res.Size > maxMetadataResource || !src.bytes(res.Data, static_cast<size_t>(res.Size), block))
            return true;
        if (res.Id == resourceEXIF) {
            Info raw;
            parseEXIF(ByteView{block.data(), block.size()}, raw, readable, budget);
        }
        if (res.Id == resourceIptc && iptc.empty()) iptc = block;
        if (res.Id == resourceXMP && xmp.empty()) xmp.assign(block.begin(), block.end());
        return true;
    });
    // EXIF first, then IPTC, then XMP, whatever the resources' order: the
    // native field wins, as in a JPEG.
    if (!iptc.empty()) parseIPTC(ByteView{iptc.data(), iptc.size()}, readable);
    if (!xmp.empty()) parseXMP(xmp, readable);
    settleXPTags(readable);
}

bool psdPicture(Reader& r, EmbeddedPicture& out) {
    ByteSource src(r, r.size());
    bool found = false;
    walkResources(src, [&](const Resource& res) {
        if (res.Id != resourceThumbnail) return true;
        uint32_t format = 0;
        std::vector<uint8_t> bytes;
        if (res.Size > thumbnailHeaderSize && res.Size - thumbnailHeaderSize <= maxPictureBytes &&
            src.u32be(res.Data, format) && format == thumbnailJpeg &&
            src.bytes(res.Data + thumbnailHeaderSize, static_cast<size_t>(res.Size - thumbnailHeaderSize), bytes)) {
            out.Bytes.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            found = pictureKind(out.Bytes) == PictureKind::Jpeg;
        }
        return false;
    });
    return found;
}
