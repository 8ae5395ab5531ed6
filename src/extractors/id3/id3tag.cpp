#include "extractors/id3/id3tag.h"

#include "extractors/source/bytes.h"

namespace {

enum class WalkEnd { Clean, Broken, Other };

// Walks the frame headers only, to judge one reading of the frame sizes:
// Clean when it reaches the padding (a zero byte where an identifier would
// start) or the tag's end through valid identifiers; Broken when it meets an
// invalid identifier or, read synchsafe, a size byte with its top bit set.
WalkEnd walkFrameHeaders(ByteSource& src, uint64_t off, uint64_t tagEnd, bool synchsafe) {
    while (off < tagEnd) {
        uint8_t fh[frameHeaderSize];
        if (frameHeaderSize > tagEnd - off) {
            uint8_t first;
            return src.read(off, &first, 1) && first == 0 ? WalkEnd::Clean : WalkEnd::Other;
        }
        if (!src.read(off, fh, frameHeaderSize)) return WalkEnd::Other;
        if (fh[0] == 0) return WalkEnd::Clean;
        if (!isFrameId(fh)) return WalkEnd::Broken;
        uint32_t size;
        if (synchsafe) {
            if (!synchsafe32(fh + 4, size)) return WalkEnd::Broken;
        } else {
            size = u32be(fh + 4);
        }
        const uint64_t bodyOff = off + frameHeaderSize;
        if (size == 0 || size > tagEnd - bodyOff) return WalkEnd::Other;
        off = bodyOff + size;
    }
    return WalkEnd::Clean;
}

}  // namespace

bool isFrameId(const uint8_t* id) {
    for (int i = 0; i < 4; ++i)
        if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9'))) return false;
    return true;
}

bool firstFrameOffset(ByteSource& src, uint8_t major, uint8_t flags, uint64_t tagEnd, uint64_t& off) {
    off = tagHeaderSize;
    if (!(flags & flagExtendedHeader) || (major != 3 && major != 4)) return true;
    uint8_t b[4];
    if (off > tagEnd || 4 > tagEnd - off || !src.read(off, b, 4)) return false;
    uint64_t extSize;
    if (major == 3) {
        // ID3v2.3 §3.2: a plain big-endian size that does not count itself.
        extSize = uint64_t{4} + u32be(b);
    } else {
        // Some 2.4 writers set the flag without writing the extended header:
        // a frame identifier where its size would stand means the frames start here.
        if (isFrameId(b)) return true;
        // ID3v2.4 structure §3.2: a synchsafe size of the whole extended
        // header, never fewer than six bytes.
        uint32_t v;
        if (!synchsafe32(b, v) || v < 6) return false;
        extSize = v;
    }
    if (extSize > tagEnd - off) return false;
    off += extSize;
    return true;
}

bool plainSizesIn24(ByteSource& src, uint64_t off, uint64_t tagEnd) {
    return walkFrameHeaders(src, off, tagEnd, true) == WalkEnd::Broken &&
           walkFrameHeaders(src, off, tagEnd, false) == WalkEnd::Clean;
}
