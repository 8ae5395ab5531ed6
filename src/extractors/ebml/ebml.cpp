/*
 * Decodes EBML element headers and the values in their bodies. The header reader works on a view
 * in memory; its ByteSource form fetches a few bytes, parses them as such a view and moves the
 * body offset back to the source's own. The value readers share the unsigned one, which gathers
 * the big-endian bits that the signed and float readers then reinterpret.
 */
#include "extractors/ebml/ebml.h"

#include <cstring>

namespace {

// The count of leading zero bits of the first byte gives the length less one.
unsigned vintLength(uint8_t first) {
    // 0x80 or above gives 1, 0x40 to 0x7F gives 2, and so on; a zero byte has no marker within
    // eight bytes and gives 0, which callers reject.
    for (unsigned n = 1; n <= 8; ++n)
        if (first & (0x80u >> (n - 1))) return n;
    return 0;
}

}  // namespace

bool readEbmlHeader(ByteView v, uint64_t off, EbmlElement& out) {
    uint8_t first;
    if (!v.u8(off, first)) return false;
    // An ID is at most four bytes long.
    const unsigned idLength = vintLength(first);
    if (idLength == 0 || idLength > 4 || !v.has(off, idLength)) return false;
    uint32_t id = 0;
    for (unsigned i = 0; i < idLength; ++i) id = id << 8 | *v.at(off + i);
    uint8_t sizeFirst;
    if (!v.u8(off + idLength, sizeFirst)) return false;
    const unsigned sizeLength = vintLength(sizeFirst);
    if (sizeLength == 0 || !v.has(off + idLength, sizeLength)) return false;
    const uint8_t marker = static_cast<uint8_t>(0x80u >> (sizeLength - 1));
    // The mask drops the marker bit: 0x40 0x02 has length 2 and marker 0x40, leaving 0 from the
    // first byte and 2 in all. The single byte 0xFF leaves 127, all value bits set, so the size is
    // unknown.
    uint64_t size = sizeFirst & (marker - 1);
    bool allOnes = size == marker - 1u;
    for (unsigned i = 1; i < sizeLength; ++i) {
        const uint8_t b = *v.at(off + idLength + i);
        size = size << 8 | b;
        allOnes = allOnes && b == 0xFF;
    }
    // Written only once every check has passed, so a failed call leaves out as it was.
    out.Id = id;
    out.Body = off + idLength + sizeLength;
    out.Unknown = allOnes;
    out.Size = allOnes ? 0 : size;
    return true;
}

bool readEbmlHeader(ByteSource& src, uint64_t off, EbmlElement& out) {
    const std::vector<uint8_t> head = src.prefix(off, maxEbmlHeaderBytes);
    EbmlElement e;
    if (!readEbmlHeader(ByteView{head.data(), head.size()}, 0, e)) return false;
    out = e;
    out.Body = off + e.Body;
    return true;
}

bool ebmlUnsigned(ByteView body, uint64_t& v) {
    if (body.Size > 8) return false;
    v = 0;
    for (size_t i = 0; i < body.Size; ++i) v = v << 8 | body.Data[i];
    return true;
}

bool ebmlSigned(ByteView body, int64_t& v) {
    uint64_t u;
    // The single byte 0xFF becomes -1. Eight bytes already fill the value, and shifting by 64 bits
    // would be undefined, hence the width test.
    if (!ebmlUnsigned(body, u)) return false;
    // Sign-extend from the element's own width.
    if (body.Size > 0 && body.Size < 8 && (body.Data[0] & 0x80)) u |= ~uint64_t{0} << (8 * body.Size);
    v = static_cast<int64_t>(u);
    return true;
}

bool ebmlFloat(ByteView body, double& v) {
    uint64_t bits;
    if (!ebmlUnsigned(body, bits)) return false;
    if (body.Size == 0) {
        v = 0;
    } else if (body.Size == 4) {
        const auto b32 = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &b32, sizeof f);
        v = f;
    } else if (body.Size == 8) {
        std::memcpy(&v, &bits, sizeof v);
    } else {
        return false;
    }
    return true;
}

std::string ebmlString(ByteView body) {
    if (body.Size == 0) return {};
    std::string s(reinterpret_cast<const char*>(body.Data), body.Size);
    return s.substr(0, s.find('\0'));
}
