/*
 * Makes small PNG and JPEG pictures that can be decoded, and an EXIF segment that can carry a
 * thumbnail. The pixel or coefficient data is computed here, while the chunk, segment and TIFF
 * helpers supply the framing. A segment from exifThumbnailSegment can be passed to decodableJpeg,
 * which places it right after SOI.
 */
#include "support/image_fixtures.h"

#include "support/jpeg_fixtures.h"
#include "support/png_fixtures.h"

namespace fixtures {

Bytes decodablePng(uint32_t width, uint32_t height) {
    std::string rows;
    for (uint32_t y = 0; y < height; ++y) {
        rows += '\0';  // filter type None
        for (uint32_t x = 0; x < width; ++x) {
            // Red rises from left to right and stops short of 255: a width of 4 gives 0, 63, 127,
            // 191.
            rows += static_cast<char>(x * 255 / (width ? width : 1));
            rows += static_cast<char>(y * 255 / (height ? height : 1));
            rows += static_cast<char>(160);
        }
    }
    return pngOf(width, height, {pngChunk("IDAT", zlibOf(rows)), iendChunk()});
}

Bytes exifThumbnailSegment(const Bytes& thumbnail, uint16_t orientation) {
    constexpr uint16_t thumbnailOffset = 0x0201, thumbnailLength = 0x0202;
    const auto tiff = [&](uint32_t at) {
        TiffBuilder t(true);
        const int ifd0 = t.addIfd();
        t.ascii(ifd0, tiffMake, "Make");
        if (orientation != 0) t.shortValue(ifd0, tiffOrientation, orientation);
        if (thumbnail.empty()) return t.build();
        const int ifd1 = t.addIfd();
        t.link(ifd0, ifd1);
        t.longValue(ifd1, thumbnailOffset, at);
        t.longValue(ifd1, thumbnailLength, static_cast<uint32_t>(thumbnail.size()));
        return t.build();
    };
    // The offset is a four-byte inline value, so it does not change the block's size. The first
    // build, with 0, therefore tells where the appended thumbnail will start.
    Bytes block = tiff(static_cast<uint32_t>(tiff(0).size()));
    append(block, thumbnail);
    return exifSegment(block);
}

Bytes decodableJpeg(uint16_t width, uint16_t height, const std::vector<Bytes>& segments) {
    Bytes b{0xFF, 0xD8};
    for (const Bytes& s : segments) append(b, s);
    Bytes dqt(1 + 64, 1);
    dqt[0] = 0;  // 8-bit table 0
    append(b, jpegSegment(0xDB, dqt));
    const auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
    const auto lo = [](uint16_t v) { return static_cast<uint8_t>(v & 0xFF); };
    // Height comes before width in a frame header; the rest declares one component, sampled 1x1,
    // using quantisation table 0.
    append(b, jpegSegment(0xC0, Bytes{8, hi(height), lo(height), hi(width), lo(width), 1, 1, 0x11, 0}));
    // The high four bits select the class: 0x00 is DC table 0 and 0x10 is AC table 0.
    for (uint8_t tableClass : {0x00, 0x10}) {
        // One code of one bit, "0", for symbol 0.
        Bytes dht(1 + 16 + 1, 0);
        dht[0] = tableClass;
        dht[1] = 1;
        append(b, jpegSegment(0xC4, dht));
    }
    append(b, jpegSegment(0xDA, Bytes{1, 1, 0x00, 0, 63, 0}));
    // A 17x9 picture has 3 * 2 = 6 blocks and so 12 bits: one zero byte, then 0x0F for four zero
    // bits and four padding ones. No data byte can be 0xFF, so no byte stuffing is needed.
    const uint64_t blocks = uint64_t{(width + 7u) / 8u} * ((height + 7u) / 8u);
    // Two zero bits a block, padded with one bits to a whole byte.
    const uint64_t bits = blocks * 2;
    Bytes data(static_cast<size_t>(bits / 8), 0x00);
    if (bits % 8) data.push_back(static_cast<uint8_t>(0xFF >> (bits % 8)));
    append(b, data);
    append(b, Bytes{0xFF, 0xD9});
    return b;
}

}  // namespace fixtures
