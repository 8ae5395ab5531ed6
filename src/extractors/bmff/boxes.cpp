#include "extractors/bmff/boxes.h"

#include <cstring>

#include "extractors/source/bytes.h"

namespace bmff {

namespace {

constexpr uint64_t compactHeader = 8;  // size and type
constexpr uint64_t largeHeader = 16;   // size 1, type, largesize
constexpr uint64_t uuidSize = 16;
constexpr uint32_t sizeToEnd = 0;
constexpr uint32_t sizeLarge = 1;

}  // namespace

bool Walker::read(uint64_t off, uint8_t* out, size_t len) {
    if (len > bytesLeft_) {
        bytesLeft_ = 0;
        return false;
    }
    bytesLeft_ -= len;
    return src_.read(off, out, len);
}

bool Walker::u8(uint64_t off, uint8_t& v) { return read(off, &v, 1); }

bool Walker::u16(uint64_t off, uint16_t& v) {
    uint8_t b[2];
    if (!read(off, b, sizeof b)) return false;
    v = u16be(b);
    return true;
}

bool Walker::u32(uint64_t off, uint32_t& v) {
    uint8_t b[4];
    if (!read(off, b, sizeof b)) return false;
    v = u32be(b);
    return true;
}

bool Walker::u64(uint64_t off, uint64_t& v) {
    uint8_t b[8];
    if (!read(off, b, sizeof b)) return false;
    v = uint64_t{u32be(b)} << 32 | u32be(b + 4);
    return true;
}

bool Walker::field(const Box& b, uint64_t off, unsigned bytes, uint64_t& v) {
    v = 0;
    const uint64_t room = b.payloadSize();
    if (bytes > 8 || off > room || bytes > room - off) return false;
    uint8_t buf[8];
    if (!read(b.Payload + off, buf, bytes)) return false;
    for (unsigned i = 0; i < bytes; ++i) v = v << 8 | buf[i];
    return true;
}

bool Walker::u8(const Box& b, uint64_t off, uint8_t& v) {
    uint64_t x = 0;
    if (!field(b, off, 1, x)) return false;
    v = static_cast<uint8_t>(x);
    return true;
}

bool Walker::u16(const Box& b, uint64_t off, uint16_t& v) {
    uint64_t x = 0;
    if (!field(b, off, 2, x)) return false;
    v = static_cast<uint16_t>(x);
    return true;
}

bool Walker::u32(const Box& b, uint64_t off, uint32_t& v) {
    uint64_t x = 0;
    if (!field(b, off, 4, x)) return false;
    v = static_cast<uint32_t>(x);
    return true;
}

bool Walker::bytes(const Box& b, uint64_t off, uint64_t len, uint64_t max, std::vector<uint8_t>& out) {
    out.clear();
    const uint64_t room = b.payloadSize();
    if (off > room || len > room - off || len > max || len > bytesLeft_) return false;
    out.resize(static_cast<size_t>(len));
    if (!read(b.Payload + off, out.data(), out.size())) {
        out.clear();
        return false;
    }
    return true;
}

// ISO/IEC 14496-12 §4.2, the Box class: a 32-bit size and a type; size 1
// means a 64-bit largesize follows, size 0 that the box runs to the end of
// the file; a type 'uuid' carries a 16-byte extended type.
bool Walker::header(uint64_t off, uint64_t end, uint32_t depth, bool topLevel, Box& out) {
    if (boxesLeft_ == 0 || depth > maxDepth) return false;
    if (off > end || end - off < compactHeader) return false;
    uint8_t h[compactHeader];
    if (!read(off, h, sizeof h)) return false;
    --boxesLeft_;
    const uint64_t room = end - off;
    const uint32_t size32 = u32be(h);
    uint64_t headerSize = compactHeader;
    uint64_t size = size32;
    bool toEnd = size32 == sizeToEnd;
    if (size32 == sizeLarge) {
        if (room < largeHeader || !u64(off + compactHeader, size)) return false;
        headerSize = largeHeader;
        // A largesize of 0 is not in the standard; recorders that stopped
        // before writing the real size leave it so, and mean the rest of the file.
        toEnd = size == 0;
    }
    // §4.2 allows size 0 only for the last box of the file; inside a parent
    // the rest of the parent is the only reading it has.
    if (toEnd) size = room;
    out.Type = u32be(h + 4);
    if (out.Type == fourcc("uuid")) {
        if (room < headerSize + uuidSize || !read(off + headerSize, out.Uuid, uuidSize)) return false;
        headerSize += uuidSize;
    } else {
        std::memset(out.Uuid, 0, sizeof out.Uuid);
    }
    if (size < headerSize) return false;
    if (size > room) {
        // A truncated file (a recording cut short, a copy not finished) still
        // has its header boxes before the cut: the top-level box that runs
        // past the end is kept to the end. Nested, such a box is damage.
        if (!topLevel) return false;
        size = room;
    }
    out.Start = off;
    out.Size = size;
    out.Payload = off + headerSize;
    out.Depth = depth;
    return true;
}

Boxes::Boxes(Walker& w, const Box& parent, uint64_t skip)
    : w_(w), next_(parent.Payload), end_(parent.end()), depth_(parent.Depth + 1), topLevel_(false) {
    if (skip > parent.payloadSize())
        next_ = end_;
    else
        next_ += skip;
}

bool Boxes::next(Box& out) {
    if (!w_.header(next_, end_, depth_, topLevel_, out)) {
        next_ = end_;
        return false;
    }
    next_ = out.end();
    return true;
}

bool child(Walker& w, const Box& parent, uint32_t type, Box& out, uint64_t skip) {
    Box b;
    for (Boxes kids(w, parent, skip); kids.next(b);) {
        if (b.Type == type) {
            out = b;
            return true;
        }
    }
    return false;
}

bool fullBox(Walker& w, const Box& b, uint8_t& version, uint32_t& flags) {
    uint32_t v = 0;
    if (!w.u32(b, 0, v)) return false;
    version = static_cast<uint8_t>(v >> 24);
    flags = v & 0xFFFFFF;
    return true;
}

std::string fourccText(uint32_t code) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(code >> shift);
        s += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return s;
}

}  // namespace bmff
