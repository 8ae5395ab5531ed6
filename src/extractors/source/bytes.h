#pragma once
#include <cstddef>
#include <cstdint>

// Integers assembled from bytes, never by casting pointers. The caller has
// checked that the bytes are there.
inline uint16_t u16be(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint16_t u16le(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
inline uint32_t u32be(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
inline uint32_t u32le(const uint8_t* p) {
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[0]};
}

// The 28-bit synchsafe integer of ID3 version 2: four bytes of seven bits each.
// Returns false when a byte has its top bit set.
inline bool synchsafe32(const uint8_t* p, uint32_t& v) {
    if ((p[0] | p[1] | p[2] | p[3]) & 0x80) return false;
    v = uint32_t{p[0]} << 21 | uint32_t{p[1]} << 14 | uint32_t{p[2]} << 7 | uint32_t{p[3]};
    return true;
}

// A checked view of a block already in memory: every access is tested
// against the block's size without wrap-around.
struct ByteView {
    const uint8_t* Data = nullptr;
    size_t Size = 0;

    bool has(uint64_t off, uint64_t len) const { return off <= Size && len <= Size - off; }
    const uint8_t* at(uint64_t off) const { return Data + off; }
    bool u8(uint64_t off, uint8_t& v) const {
        if (!has(off, 1)) return false;
        v = Data[off];
        return true;
    }
    bool u16(uint64_t off, bool bigEndian, uint16_t& v) const {
        if (!has(off, 2)) return false;
        v = bigEndian ? u16be(Data + off) : u16le(Data + off);
        return true;
    }
    bool u32(uint64_t off, bool bigEndian, uint32_t& v) const {
        if (!has(off, 4)) return false;
        v = bigEndian ? u32be(Data + off) : u32le(Data + off);
        return true;
    }
};
