#include "extractors/id3/id3tag.h"

#include <cstring>

#include "extractors/source/bytes.h"

namespace {

enum class Judged { Clean, Broken, Other };

// Walks the frame headers only, to judge one reading of the frame sizes:
// Clean when it reaches the padding (a zero byte where an identifier would
// start) or the tag's end through valid identifiers; Broken when it meets an
// invalid identifier or, read synchsafe, a size byte with its top bit set.
Judged judgeFrameHeaders(ByteSource& src, uint64_t off, uint64_t tagEnd, bool synchsafe) {
    if (off >= tagEnd) return Judged::Clean;
    const FrameWalkResult r =
        walkFramesFrom(src, off, tagEnd, false, synchsafe, FrameWalkRules{}, [](const Id3Frame&) { return true; });
    switch (r.End) {
    case FrameWalkEnd::TagEnd:
    case FrameWalkEnd::Padding: return Judged::Clean;
    case FrameWalkEnd::BadId: return Judged::Broken;
    case FrameWalkEnd::BadSize: return synchsafe ? Judged::Broken : Judged::Other;
    case FrameWalkEnd::ShortRest: {
        uint8_t first;
        return src.read(r.At, &first, 1) && first == 0 ? Judged::Clean : Judged::Other;
    }
    default: return Judged::Other;
    }
}

}  // namespace

bool readTagHeader(ByteSource& src, uint64_t start, uint64_t limit, TagSizeReading reading, Id3TagHeader& out) {
    uint8_t h[tagHeaderSize];
    if (!src.read(start, h, tagHeaderSize) || std::memcmp(h, "ID3", 3) != 0) return false;
    out.Start = start;
    out.Major = h[3];
    out.Flags = h[5];
    if (reading == TagSizeReading::Strict) {
        if (!synchsafe32(h + 6, out.Size)) return false;
    } else {
        out.Size = (h[6] & 0x7Fu) << 21 | (h[7] & 0x7Fu) << 14 | (h[8] & 0x7Fu) << 7 | (h[9] & 0x7Fu);
    }
    // start + header lies in the data, and the size is below 2^28: no wrap.
    out.DeclaredEnd = start + tagHeaderSize + out.Size;
    if (reading == TagSizeReading::Strict && out.DeclaredEnd > limit) return false;
    out.End = std::min(out.DeclaredEnd, std::max(limit, start + tagHeaderSize));
    out.Behind = out.DeclaredEnd + (out.Major == 4 && (out.Flags & flagFooter) ? tagHeaderSize : 0);
    return true;
}

bool isFrameId(const uint8_t* id) {
    for (int i = 0; i < 4; ++i)
        if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9'))) return false;
    return true;
}

bool firstFrameOffset(ByteSource& src, const Id3TagHeader& tag, uint64_t& off) {
    off = tag.Start + tagHeaderSize;
    const uint64_t tagEnd = tag.End;
    if (!(tag.Flags & flagExtendedHeader) || (tag.Major != 3 && tag.Major != 4)) return true;
    uint8_t b[4];
    if (off > tagEnd || 4 > tagEnd - off || !src.read(off, b, 4)) return false;
    uint64_t extSize;
    if (tag.Major == 3) {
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
    return judgeFrameHeaders(src, off, tagEnd, true) == Judged::Broken &&
           judgeFrameHeaders(src, off, tagEnd, false) == Judged::Clean;
}

FrameWalkResult walkFramesFrom(ByteSource& src, uint64_t off, uint64_t tagEnd, bool sixByteHeaders, bool synchsafeSizes,
                               const FrameWalkRules& rules, const FrameVisitor& visit) {
    const size_t headerSize = sixByteHeaders ? v22FrameHeaderSize : frameHeaderSize;
    for (;;) {
        if (off > tagEnd || headerSize > tagEnd - off)
            return {off == tagEnd ? FrameWalkEnd::TagEnd : FrameWalkEnd::ShortRest, off};
        uint8_t fh[frameHeaderSize];
        if (!src.read(off, fh, headerSize)) return {FrameWalkEnd::ReadFailed, off};
        if (rules.StopAtPadding && fh[0] == 0) return {FrameWalkEnd::Padding, off};
        Id3Frame f;
        if (sixByteHeaders) {
            // ID3v2.2 §3.2: three-letter identifier, 24-bit size, no flags.
            f.Size = uint32_t{fh[3]} << 16 | uint32_t{fh[4]} << 8 | fh[5];
        } else {
            if (rules.RequireFrameId && !isFrameId(fh)) return {FrameWalkEnd::BadId, off};
            if (synchsafeSizes) {
                // ID3v2.4 structure §4: frame sizes are synchsafe from 2.4 on.
                if (!synchsafe32(fh + 4, f.Size)) return {FrameWalkEnd::BadSize, off};
            } else {
                f.Size = u32be(fh + 4);
            }
            f.FormatFlags = fh[9];
        }
        // A zero size is padding behind the last frame; a size with its top
        // bit set is garbage.
        if (f.Size == 0) return {FrameWalkEnd::ZeroSize, off};
        if (f.Size >= 0x80000000u) return {FrameWalkEnd::BadSize, off};
        f.Id = std::string_view(reinterpret_cast<const char*>(fh), sixByteHeaders ? 3 : 4);
        f.BodyOff = off + headerSize;
        if (f.Size > tagEnd - f.BodyOff) {
            f.Whole = false;
            visit(f);
            return {FrameWalkEnd::Oversized, off};
        }
        if (!visit(f)) return {FrameWalkEnd::Stopped, off};
        off = f.BodyOff + f.Size;
    }
}

FrameWalkResult walkId3Frames(ByteSource& src, const Id3TagHeader& tag, const FrameWalkRules& rules,
                              const FrameVisitor& visit) {
    uint64_t off;
    if (!firstFrameOffset(src, tag, off)) return {FrameWalkEnd::NoFrames, tag.Start};
    const bool sixByte = tag.Major == 2 && !rules.TenByteHeadersIn22;
    const bool synchsafeSizes = tag.Major == 4 && !plainSizesIn24(src, off, tag.End);
    return walkFramesFrom(src, off, tag.End, sixByte, synchsafeSizes, rules, visit);
}
