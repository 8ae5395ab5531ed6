#include "extractors/bmp/bmp.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "extractors/source/bytesource.h"

namespace {

// BITMAPFILEHEADER (wingdi.h): "BM", file size, two reserved words, the
// offset of the pixels; the bitmap header follows at 14 with its own size.
constexpr uint64_t fileHeaderSize = 14;
constexpr uint32_t coreHeaderSize = 12;  // BITMAPCOREHEADER, OS/2 1.x
constexpr uint32_t infoHeaderSize = 40;  // BITMAPINFOHEADER
// BITMAPV4HEADER is 108 bytes and BITMAPV5HEADER 124; OS/2 2.x writes 64,
// and some writers 52 or 56 (the V2 and V3 headers of Adobe's tools).
constexpr uint32_t maxHeaderSize = 124;
constexpr uint32_t knownHeaderSizes[] = {coreHeaderSize, 16, infoHeaderSize, 52, 56, 64, 108, maxHeaderSize};

// The biCompression values of wingdi.h, by the names exiftool gives them.
std::string compressionName(uint32_t c) {
    switch (c) {
    case 0: return "None";
    case 1: return "8-Bit RLE";
    case 2: return "4-Bit RLE";
    case 3: return "Bitfields";
    case 4: return "JPEG";
    case 5: return "PNG";
    case 6: return "Alpha Bitfields";
    default: return std::to_string(c);
    }
}

std::string versionName(uint32_t headerSize) {
    switch (headerSize) {
    case coreHeaderSize: return "OS/2 V1";
    case 64: return "OS/2 V2";
    case infoHeaderSize: return "Windows V3";
    case 108: return "Windows V4";
    case 124: return "Windows V5";
    default: return "Unknown (" + std::to_string(headerSize) + ")";
    }
}

}  // namespace

bool recognisesBMP(Reader&, ByteView head) {
    uint32_t headerSize = 0;
    // "BM" alone is too weak a mark: the bitmap header's size must be one
    // that a writer uses.
    if (!head.has(0, 2) || std::memcmp(head.at(0), "BM", 2) != 0 || !head.u32(fileHeaderSize, false, headerSize))
        return false;
    for (uint32_t known : knownHeaderSizes)
        if (headerSize == known) return true;
    return false;
}

void parseBMP(Reader& r, Info& readable) {
    readable["Format"] = "BMP image";
    ByteSource src(r, fileHeaderSize + maxHeaderSize);
    uint32_t headerSize = 0;
    if (!src.u32le(fileHeaderSize, headerSize)) return;
    readable["BMP Version"] = versionName(headerSize);
    const uint64_t h = fileHeaderSize;
    if (headerSize == coreHeaderSize) {
        // BITMAPCOREHEADER: 16-bit width and height, planes, bits per pixel.
        uint16_t width = 0, height = 0, bits = 0;
        if (!src.u16le(h + 4, width) || !src.u16le(h + 6, height) || !src.u16le(h + 10, bits)) return;
        readable["Image Width"] = std::to_string(width);
        readable["Image Height"] = std::to_string(height);
        readable["Bit Depth"] = std::to_string(bits);
        return;
    }
    // BITMAPINFOHEADER: signed 32-bit width and height (a negative height
    // means the rows run top-down), planes, bits per pixel, compression.
    uint32_t width = 0, height = 0, compression = 0;
    uint16_t bits = 0;
    if (!src.u32le(h + 4, width) || !src.u32le(h + 8, height) || !src.u16le(h + 14, bits)) return;
    // OS/2 2.x may stop its header after the bit count.
    const bool hasCompression = headerSize >= 20 && src.u32le(h + 16, compression);
    const auto magnitude = [](uint32_t v) {
        const int64_t s = static_cast<int32_t>(v);
        return std::to_string(s < 0 ? -s : s);
    };
    readable["Image Width"] = magnitude(width);
    readable["Image Height"] = magnitude(height);
    readable["Bit Depth"] = std::to_string(bits);
    if (hasCompression) readable["Compression"] = compressionName(compression);
}
