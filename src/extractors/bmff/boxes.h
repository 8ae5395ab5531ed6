#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "extractors/source/bytesource.h"

// The box structure of ISO base media files (ISO/IEC 14496-12 §4.2; QuickTime's
// atoms are the same): one walker for HEIF, MP4, QuickTime, 3GP, M4A and CR3.
// Readers descend the paths they know box by box; the walker checks every
// size against its parent and the file, counts depth and boxes, and charges
// the payload bytes read to one budget per file. Media data is never read.
namespace bmff {

constexpr uint32_t fourcc(const char (&s)[5]) {
    return uint32_t{uint8_t(s[0])} << 24 | uint32_t{uint8_t(s[1])} << 16 | uint32_t{uint8_t(s[2])} << 8 |
           uint32_t{uint8_t(s[3])};
}

// What one file may cost. A phone's video has a few hundred boxes and a
// moov of a few hundred kilobytes; a cover or preview a few megabytes.
constexpr uint32_t maxBoxesPerFile = 1u << 16;
constexpr uint64_t maxBytesPerFile = 48ull << 20;
// The deepest path a reader follows is eight boxes (moov/trak/mdia/minf/stbl/stsd/mp4a/esds).
constexpr uint32_t maxDepth = 12;

struct Box {
    uint32_t Type = 0;
    uint64_t Start = 0;
    uint64_t Size = 0;     // header included
    uint64_t Payload = 0;  // where the content begins, behind size, type, largesize and uuid
    uint32_t Depth = 0;    // 0 for a box at the top level
    uint8_t Uuid[16] = {};

    uint64_t end() const { return Start + Size; }
    uint64_t payloadSize() const { return end() - Payload; }
};

class Walker {
public:
    explicit Walker(ByteSource& src) : src_(src) {}

    ByteSource& source() { return src_; }
    uint64_t size() const { return src_.size(); }
    bool spent() const { return boxesLeft_ == 0 || bytesLeft_ == 0; }

    // Exactly len bytes at off, charged to the budget; false when they are
    // not all inside the file or the budget is spent.
    bool read(uint64_t off, uint8_t* out, size_t len);
    bool u8(uint64_t off, uint8_t& v);
    bool u16(uint64_t off, uint16_t& v);
    bool u32(uint64_t off, uint32_t& v);
    bool u64(uint64_t off, uint64_t& v);
    // Big-endian fields of 0, 1, 2, 4 or 8 bytes at off in the box's payload
    // (counted from its start); false when they do not lie wholly inside the box.
    bool field(const Box& b, uint64_t off, unsigned bytes, uint64_t& v);
    bool u8(const Box& b, uint64_t off, uint8_t& v);
    bool u16(const Box& b, uint64_t off, uint16_t& v);
    bool u32(const Box& b, uint64_t off, uint32_t& v);
    bool u64(const Box& b, uint64_t off, uint64_t& v) { return field(b, off, 8, v); }
    // [off, off + len) inside the box's payload, read whole when at most max bytes.
    bool bytes(const Box& b, uint64_t off, uint64_t len, uint64_t max, std::vector<uint8_t>& out);
    // The whole payload when it is at most max bytes.
    bool payload(const Box& b, uint64_t max, std::vector<uint8_t>& out) {
        return bytes(b, 0, b.payloadSize(), max, out);
    }

    // The header of the box at off inside [off, end); false at the end, on a
    // damaged header, or when the box budget is spent. topLevel: the box may
    // run past the end of a truncated file (see the .cpp).
    bool header(uint64_t off, uint64_t end, uint32_t depth, bool topLevel, Box& out);

private:
    ByteSource& src_;
    uint32_t boxesLeft_ = maxBoxesPerFile;
    uint64_t bytesLeft_ = maxBytesPerFile;
};

// The boxes side by side in a parent's payload (or the file's top level),
// first to last. A damaged or oversized box ends the run quietly.
class Boxes {
public:
    // The top level of the file.
    explicit Boxes(Walker& w) : w_(w), next_(0), end_(w.size()), depth_(0), topLevel_(true) {}
    // The children of parent, from skip bytes into its payload (4 for a full box).
    Boxes(Walker& w, const Box& parent, uint64_t skip = 0);

    bool next(Box& out);

private:
    Walker& w_;
    uint64_t next_;
    uint64_t end_;
    uint32_t depth_;
    bool topLevel_;
};

// The first child of parent of the given type (after skip bytes), if any.
bool child(Walker& w, const Box& parent, uint32_t type, Box& out, uint64_t skip = 0);

// ISO/IEC 14496-12 §4.2: a full box's version and flags, the first 4 bytes of its payload.
bool fullBox(Walker& w, const Box& b, uint8_t& version, uint32_t& flags);
constexpr uint64_t fullBoxHeader = 4;

// A 4-character code as text, for codes shown to the user.
std::string fourccText(uint32_t code);

}  // namespace bmff
