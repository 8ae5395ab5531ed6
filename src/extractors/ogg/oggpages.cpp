#include "extractors/ogg/oggpages.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "extractors/source/bytes.h"

namespace {

constexpr size_t maxPageSize = oggPageHeaderSize + 255 + 255 * 255;
// Two pages' worth, so that a last page cut by the read is not the only one.
constexpr size_t tailBytes = 2 * maxPageSize;
// Each candidate costs a CRC over up to a page: a tail full of false capture
// patterns is given up on after this many.
constexpr unsigned maxCandidates = 64;

uint64_t u64le(const uint8_t* p) { return uint64_t{u32le(p + 4)} << 32 | u32le(p); }

// RFC 3533 §6: the CRC is CRC-32 with polynomial 0x04C11DB7, not reflected,
// initial value 0, over the page with its CRC field set to zero.
std::array<uint32_t, 256> crcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
        t[i] = r;
    }
    return t;
}

uint32_t pageCrc(const uint8_t* page, size_t length) {
    static const std::array<uint32_t, 256> table = crcTable();
    constexpr size_t crcAt = 22;
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = i >= crcAt && i < crcAt + 4 ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xFF];
    }
    return crc;
}

}  // namespace

bool readOggPage(ByteSource& src, uint64_t off, OggPage& out) {
    uint8_t h[oggPageHeaderSize];
    if (!src.read(off, h, oggPageHeaderSize) || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) return false;
    out.Offset = off;
    out.HeaderType = h[5];
    out.Granule = u64le(h + 6);
    out.Serial = u32le(h + 14);
    out.Segments = h[26];
    if (!src.read(off + oggPageHeaderSize, out.Lacing, out.Segments)) return false;
    out.BodySize = 0;
    for (unsigned i = 0; i < out.Segments; ++i) out.BodySize += out.Lacing[i];
    out.BodyOff = off + oggPageHeaderSize + out.Segments;
    return src.has(out.BodyOff, out.BodySize);
}

OggPackets firstOggPackets(ByteSource& src, size_t count, uint64_t maxBytes) {
    OggPackets out;
    OggPage page;
    uint64_t off = 0, held = 0;
    std::string current;
    bool open = false;
    for (unsigned n = 0; n < maxHeaderPages && out.Packets.size() < count; ++n) {
        if (!readOggPage(src, off, page)) break;
        off = page.BodyOff + page.BodySize;
        if (n == 0) out.Serial = page.Serial;
        // Pages of other streams multiplexed with this one are stepped over.
        if (page.Serial != out.Serial) continue;
        std::vector<uint8_t> body;
        if (!src.bytes(page.BodyOff, page.BodySize, body)) break;
        size_t at = 0;
        for (unsigned i = 0; i < page.Segments && out.Packets.size() < count; ++i) {
            const size_t length = page.Lacing[i];
            const size_t take = static_cast<size_t>(std::min<uint64_t>(length, maxBytes - held));
            current.append(reinterpret_cast<const char*>(body.data() + at), take);
            held += take;
            if (take < length) out.Cut = true;
            at += length;
            open = true;
            if (length < 255) {
                out.Packets.push_back(std::move(current));
                current.clear();
                open = false;
            }
        }
        if (held >= maxBytes) break;
    }
    if (open && out.Packets.size() < count) {
        out.Packets.push_back(std::move(current));
        out.Cut = true;
    }
    return out;
}

bool lastOggGranule(ByteSource& src, uint32_t serial, uint64_t& granule) {
    const uint64_t fileSize = src.fileSize();
    const auto n = static_cast<size_t>(std::min<uint64_t>(fileSize, tailBytes));
    std::vector<uint8_t> tail(n);
    if (n < oggPageHeaderSize || !src.readFromFile(fileSize - n, tail.data(), n)) return false;
    // From the end backwards: the first page that checks out is the last one.
    unsigned candidates = 0;
    for (size_t at = n - oggPageHeaderSize + 1; at-- > 0;) {
        const uint8_t* p = tail.data() + at;
        if (p[0] != 'O' || std::memcmp(p, "OggS", 4) != 0 || p[4] != 0 || u32le(p + 14) != serial) continue;
        const size_t segments = p[26];
        if (segments > n - at - oggPageHeaderSize) continue;
        size_t length = oggPageHeaderSize + segments;
        for (size_t i = 0; i < segments; ++i) length += p[oggPageHeaderSize + i];
        if (length > n - at) continue;
        if (++candidates > maxCandidates) return false;
        if (pageCrc(p, length) != u32le(p + 22)) continue;
        const uint64_t g = u64le(p + 6);
        if (g == noGranule) continue;
        granule = g;
        return true;
    }
    return false;
}
