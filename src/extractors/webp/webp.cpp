#include "extractors/webp/webp.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "extractors/exif/exif.h"
#include "extractors/exif/tiffwalk.h"
#include "extractors/source/bytesource.h"
#include "extractors/xmp/xmp.h"

namespace {

// A WebP's chunks before and between its frames are a few dozen; an animation
// has one ANMF chunk a frame. Past this many the walk stops.
constexpr uint32_t maxChunks = 1u << 20;
// EXIF and XMP chunks larger than this are left out: no camera writes one.
constexpr uint64_t maxMetadataChunk = 4ull << 20;

// RFC 9649 §2.5: "RIFF", the file size less 8 (little-endian), "WEBP".
constexpr uint64_t riffHeaderSize = 12;
constexpr uint64_t chunkHeaderSize = 8;

bool isFourCC(const uint8_t* p, const char* cc) { return std::memcmp(p, cc, 4) == 0; }

uint32_t u24le(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16; }

struct Chunk {
    uint8_t Type[4];
    uint64_t Payload = 0;
    uint64_t Size = 0;
};

// Calls visit for each chunk of the form, in order, until it returns false,
// the data ends or maxChunks is reached. RFC 9649 §2.4: a chunk's payload is
// padded to an even size.
template <typename Visit>
void walkChunks(ByteSource& src, Visit visit) {
    uint32_t riffSize = 0;
    if (!src.u32le(4, riffSize)) return;
    // The form's own size bounds the walk where it is smaller than the file.
    const uint64_t end = std::min<uint64_t>(src.size(), uint64_t{riffSize} + 8);
    uint64_t pos = riffHeaderSize;
    for (uint32_t n = 0; n < maxChunks && pos <= end && chunkHeaderSize <= end - pos; ++n) {
        Chunk c;
        uint32_t size = 0;
        if (!src.read(pos, c.Type, 4) || !src.u32le(pos + 4, size)) return;
        c.Payload = pos + chunkHeaderSize;
        c.Size = size;
        if (!visit(c)) return;
        const uint64_t padded = c.Size + (c.Size & 1);
        if (padded > end - c.Payload) return;
        pos = c.Payload + padded;
    }
}

// The bytes of a TIFF block in an EXIF chunk. RFC 9649 §2.7.1.5 says the
// chunk holds the TIFF data itself; some writers put JPEG's "Exif\0\0" first.
bool exifBlock(ByteSource& src, const Chunk& c, std::vector<uint8_t>& tiff) {
    if (c.Size > maxMetadataChunk || !src.bytes(c.Payload, static_cast<size_t>(c.Size), tiff)) return false;
    if (tiff.size() >= 6 && std::memcmp(tiff.data(), "Exif\0\0", 6) == 0) tiff.erase(tiff.begin(), tiff.begin() + 6);
    return true;
}

// RFC 9649 §2.6 (VP8 data: RFC 6386 §9.1): a 3-byte frame tag, the start
// code 9D 01 2A on a key frame, then 14-bit width and height, each with a
// 2-bit scale above it.
void vp8Header(ByteSource& src, const Chunk& c, Info& readable) {
    uint8_t h[10];
    if (c.Size < sizeof h || !src.read(c.Payload, h, sizeof h)) return;
    if ((h[0] & 1) != 0 || h[3] != 0x9D || h[4] != 0x01 || h[5] != 0x2A) return;
    readable["Image Width"] = std::to_string(u16le(h + 6) & 0x3FFF);
    readable["Image Height"] = std::to_string(u16le(h + 8) & 0x3FFF);
}

// RFC 9649 §2.6 (VP8L, §3.2 of the lossless bitstream): the signature 0x2F,
// then 14 bits of width less one and 14 of height less one, least
// significant bits first.
void vp8lHeader(ByteSource& src, const Chunk& c, Info& readable) {
    uint8_t h[5];
    if (c.Size < sizeof h || !src.read(c.Payload, h, sizeof h) || h[0] != 0x2F) return;
    const uint32_t bits = u32le(h + 1);
    readable["Image Width"] = std::to_string((bits & 0x3FFF) + 1);
    readable["Image Height"] = std::to_string((bits >> 14 & 0x3FFF) + 1);
}

// RFC 9649 §2.7: flags, 3 reserved bytes, canvas width and height less one
// as 24-bit numbers. The canvas is the image's size, whatever its frames.
void vp8xHeader(ByteSource& src, const Chunk& c, Info& readable) {
    uint8_t h[10];
    if (c.Size < sizeof h || !src.read(c.Payload, h, sizeof h)) return;
    readable["Image Width"] = std::to_string(u24le(h + 4) + 1);
    readable["Image Height"] = std::to_string(u24le(h + 7) + 1);
}

}  // namespace

bool recognisesWebP(Reader&, ByteView head) {
    return head.has(0, riffHeaderSize) && isFourCC(head.at(0), "RIFF") && isFourCC(head.at(8), "WEBP");
}

void parseWebP(Reader& r, Info& readable) {
    readable["Format"] = "WebP image";
    ByteSource src(r, r.size());
    ExifBudget budget;
    std::vector<uint8_t> block;
    std::string xmp;
    bool haveXmp = false;
    uint64_t frames = 0;
    bool sized = false;
    walkChunks(src, [&](const Chunk& c) {
        if (isFourCC(c.Type, "VP8X")) {
            vp8xHeader(src, c, readable);
            sized = readable.count("Image Width") != 0;
        } else if (isFourCC(c.Type, "VP8 ")) {
            if (!sized) vp8Header(src, c, readable);
            readable.emplace("Compression", "Lossy");
        } else if (isFourCC(c.Type, "VP8L")) {
            if (!sized) vp8lHeader(src, c, readable);
            readable.emplace("Compression", "Lossless");
        } else if (isFourCC(c.Type, "ANMF")) {
            // §2.7.1.1: each frame's own image chunks lie inside its payload.
            ++frames;
        } else if (isFourCC(c.Type, "EXIF")) {
            Info raw;
            if (exifBlock(src, c, block)) parseEXIF(ByteView{block.data(), block.size()}, raw, readable, budget);
        } else if (isFourCC(c.Type, "XMP ") && !haveXmp && c.Size <= maxMetadataChunk &&
                   src.bytes(c.Payload, static_cast<size_t>(c.Size), block)) {
            xmp.assign(block.begin(), block.end());
            haveXmp = true;
        }
        return true;
    });
    if (frames > 0) readable["Frame Count"] = std::to_string(frames);
    // EXIF's values stand wherever a chunk comes: XMP fills only what it left empty.
    if (haveXmp) parseXMP(xmp, readable);
    settleXPTags(readable);
}

bool webpPicture(Reader& r, EmbeddedPicture& out) {
    ByteSource src(r, r.size());
    ExifBudget budget;
    std::vector<uint8_t> block;
    bool found = false;
    walkChunks(src, [&](const Chunk& c) {
        if (!isFourCC(c.Type, "EXIF")) return true;
        ExifThumbnail at;
        if (exifBlock(src, c, block) && findExifThumbnail(ByteView{block.data(), block.size()}, at, budget)) {
            out.Bytes.assign(reinterpret_cast<const char*>(block.data()) + at.Offset, at.Length);
            out.Orientation = findExifOrientation(ByteView{block.data(), block.size()}, budget);
            if (out.Orientation == 0) out.Orientation = 1;
            found = true;
        }
        return false;
    });
    return found;
}
