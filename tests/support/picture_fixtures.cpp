/*
 * Assembles small WebP, GIF, BMP, ICO or CUR and PSD files in memory, field by field. The
 * container functions take finished pieces: webpOf joins the VP8 chunks, gifOf wraps frames and
 * extensions, and psdOf takes psdThumbnail's result as a resource's data. Numbers are
 * little-endian except in PSD, which is big-endian. Arguments go in unchecked, so the sizes a
 * caller states need not match the few filler bytes of pixel data.
 */
#include "support/picture_fixtures.h"

#include <algorithm>

namespace fixtures {

Bytes webpOf(const std::vector<Bytes>& chunks, int64_t riffSize) {
    Bytes b = riffFile("WEBP", chunks);
    if (riffSize >= 0) {
        Bytes size;
        putU32le(size, static_cast<uint32_t>(riffSize));
        // The RIFF size sits in bytes 4 to 7, so it is overwritten in place; zero counts as a
        // given size.
        std::copy(size.begin(), size.end(), b.begin() + 4);
    }
    return b;
}

Bytes vp8Chunk(uint16_t width, uint16_t height) {
    // A key frame's tag (bit 0 clear), the start code, the sizes with scale 0.
    Bytes p = {0x50, 0x01, 0x00, 0x9D, 0x01, 0x2A};
    putU16le(p, width);
    putU16le(p, height);
    p.resize(p.size() + 8, 0);
    return riffChunk("VP8 ", p);
}

Bytes vp8lChunk(uint32_t width, uint32_t height) {
    Bytes p = {0x2F};
    // Width and height are stored less one in 14 bits each, width lowest: 640 by 480 gives 639 |
    // 479 << 14 = 0x77C27F. A zero wraps to 0x3FFF, which stands for 16384.
    putU32le(p, ((width - 1) & 0x3FFF) | ((height - 1) & 0x3FFF) << 14);
    p.resize(p.size() + 4, 0);
    return riffChunk("VP8L", p);
}

Bytes vp8xChunk(uint8_t flags, uint32_t width, uint32_t height) {
    Bytes p = {flags, 0, 0, 0};
    for (uint32_t v : {width - 1, height - 1})
        for (int k = 0; k < 3; ++k) p.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return riffChunk("VP8X", p);
}

Bytes gifOf(uint16_t width, uint16_t height, const Bytes& blocks, bool trailer) {
    Bytes b;
    append(b, "GIF89a");
    putU16le(b, width);
    putU16le(b, height);
    // A global colour table of two entries: one bit per pixel.
    b.insert(b.end(), {0x80, 0, 0});
    b.insert(b.end(), {0, 0, 0, 255, 255, 255});
    append(b, blocks);
    if (trailer) b.push_back(0x3B);
    return b;
}

Bytes gifFrame(int delay) {
    Bytes b;
    if (delay >= 0) {
        b.insert(b.end(), {0x21, 0xF9, 4, 0});
        putU16le(b, static_cast<uint16_t>(delay));
        b.insert(b.end(), {0, 0});
    }
    b.push_back(0x2C);
    putU16le(b, 0);
    putU16le(b, 0);
    putU16le(b, 1);
    putU16le(b, 1);
    b.push_back(0);
    // LZW minimum code size, one data sub-block, the terminator.
    b.insert(b.end(), {2, 2, 0x44, 0x01, 0});
    return b;
}

Bytes gifExtension(uint8_t label, const std::string& data) {
    Bytes b = {0x21, label};
    // 600 bytes become sub-blocks of 255, 255 and 90; empty data skips the loop and leaves just
    // the terminator.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        b.push_back(static_cast<uint8_t>(n));
        append(b, data.substr(at, n));
    }
    b.push_back(0);
    return b;
}

Bytes gifXmp(const std::string& packet) {
    Bytes b = {0x21, 0xFF, 11};
    append(b, "XMP DataXMP");
    append(b, packet);
    // The packet has no sub-block lengths, so a reader skipping blocks takes its bytes as lengths
    // and lands in this tail. There a descending byte of value v has v bytes between it and the
    // last zero, so the next jump ends on that terminator. A zero byte in the packet would end the
    // blocks early.
    b.push_back(0x01);
    for (int v = 0xFF; v >= 0; --v) b.push_back(static_cast<uint8_t>(v));
    b.push_back(0);
    return b;
}

Bytes bmpOf(uint32_t headerSize, int32_t width, int32_t height, uint16_t bits, uint32_t compression) {
    Bytes h;
    putU32le(h, headerSize);
    if (headerSize == 12) {
        putU16le(h, static_cast<uint16_t>(width));
        putU16le(h, static_cast<uint16_t>(height));
        putU16le(h, 1);
        putU16le(h, bits);
    } else {
        putU32le(h, static_cast<uint32_t>(width));
        putU32le(h, static_cast<uint32_t>(height));
        putU16le(h, 1);
        putU16le(h, bits);
        putU32le(h, compression);
        // The fields above take 20 bytes and zeros fill the rest; a smaller headerSize would cut
        // fields off.
        h.resize(headerSize, 0);
    }
    Bytes b;
    append(b, "BM");
    putU32le(b, static_cast<uint32_t>(14 + h.size() + 4));
    putU32le(b, 0);
    putU32le(b, static_cast<uint32_t>(14 + h.size()));
    append(b, h);
    b.resize(b.size() + 4, 0);
    return b;
}

Bytes icoOf(uint16_t type, const std::vector<IcoImage>& images) {
    Bytes b;
    putU16le(b, 0);
    putU16le(b, type);
    putU16le(b, static_cast<uint16_t>(images.size()));
    // Offsets count from the file's start: with two images the first lies at 6 + 32 = 38, and an
    // eight-byte filler body puts the second at 46.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    Bytes data;
    for (const IcoImage& im : images) {
        const Bytes body = im.Data.empty() ? Bytes(8, 0xAB) : im.Data;
        b.push_back(static_cast<uint8_t>(im.Width == 256 ? 0 : im.Width));
        b.push_back(static_cast<uint8_t>(im.Height == 256 ? 0 : im.Height));
        b.push_back(0);
        b.push_back(0);
        putU16le(b, 1);
        putU16le(b, im.Bits);
        putU32le(b, static_cast<uint32_t>(body.size()));
        putU32le(b, offset);
        offset += static_cast<uint32_t>(body.size());
        append(data, body);
    }
    append(b, data);
    return b;
}

Bytes psdOf(uint16_t version, uint32_t width, uint32_t height, uint16_t depth, uint16_t mode,
            const std::vector<PsdResource>& resources) {
    Bytes b;
    append(b, "8BPS");
    putU16be(b, version);
    b.resize(b.size() + 6, 0);
    putU16be(b, 3);
    putU32be(b, height);
    putU32be(b, width);
    putU16be(b, depth);
    putU16be(b, mode);
    putU32be(b, 0);
    Bytes section;
    for (const PsdResource& r : resources) {
        append(section, "8BIM");
        putU16be(section, r.Id);
        section.insert(section.end(), {0, 0});
        putU32be(section, static_cast<uint32_t>(r.Data.size()));
        append(section, r.Data);
        // The pad byte counts in the section's length but not in the resource's own size: 5 data
        // bytes are listed as 5 and take 6.
        if (r.Data.size() % 2) section.push_back(0);
    }
    putU32be(b, static_cast<uint32_t>(section.size()));
    append(b, section);
    // The layer section and the image data, empty.
    putU32be(b, 0);
    putU16be(b, 0);
    return b;
}

Bytes psdThumbnail(const Bytes& jpeg) {
    Bytes b;
    putU32be(b, 1);
    b.resize(28, 0);
    append(b, jpeg);
    return b;
}

}  // namespace fixtures
