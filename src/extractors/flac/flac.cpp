// FLAC (the FLAC format description, "Format" section): "fLaC", then metadata
// blocks of a one-byte header (last-block flag, type) and a 24-bit length,
// then the audio frames, which are never read. Some taggers put an ID3
// version 2 tag in front; it is read too, and the Vorbis comments win over it.
#include "extractors/flac/flac.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "extractors/duration.h"
#include "extractors/flac/flacpicture.h"
#include "extractors/id3/id3picture.h"
#include "extractors/id3/id3reader.h"
#include "extractors/id3/id3tag.h"
#include "extractors/source/bytesource.h"
#include "extractors/vorbis/vorbiscomment.h"

namespace {

enum : uint8_t { blockStreamInfo = 0, blockVorbisComment = 4, blockPicture = 6 };
constexpr uint8_t lastBlockFlag = 0x80;
constexpr size_t blockHeaderSize = 4;
// A file has a handful of blocks; padding and seek tables are skipped unread.
constexpr unsigned maxBlocks = 1024;
// The MIME type of a picture lies in its first bytes.
constexpr size_t pictureHeadBytes = 512;

// Where "fLaC" stands: 0, or behind an ID3 tag; false when it is not there.
bool flacStart(ByteSource& src, uint64_t& start) {
    start = 0;
    Id3TagHeader tag;
    if (readTagHeader(src, 0, src.size(), TagSizeReading::IgnoreTopBits, tag)) start = tag.Behind;
    uint8_t magic[4];
    return src.read(start, magic, 4) && std::memcmp(magic, "fLaC", 4) == 0;
}

struct Block {
    uint8_t Type = 0;
    bool Last = false;
    uint64_t Body = 0;
    uint32_t Length = 0;
};

// Calls visit for each block whose body the data holds whole; returns where
// the audio frames start (behind the last block), or 0 when the walk broke.
template <class Visit>
uint64_t walkBlocks(ByteSource& src, uint64_t start, Visit visit) {
    uint64_t off = start + 4;
    for (unsigned n = 0; n < maxBlocks; ++n) {
        uint8_t h[blockHeaderSize];
        if (!src.read(off, h, blockHeaderSize)) return 0;
        Block b;
        b.Type = h[0] & 0x7F;
        b.Last = (h[0] & lastBlockFlag) != 0;
        b.Body = off + blockHeaderSize;
        b.Length = uint32_t{h[1]} << 16 | uint32_t{h[2]} << 8 | h[3];
        if (!src.has(b.Body, b.Length)) return 0;
        if (!visit(b)) return 0;
        off = b.Body + b.Length;
        if (b.Last) return off;
    }
    return 0;
}

ByteView viewOf(const std::vector<uint8_t>& v) { return {v.data(), v.size()}; }

}  // namespace

bool parseStreamInfo(ByteView body, FlacStreamInfo& out) {
    if (!body.has(0, streamInfoSize)) return false;
    const uint8_t* p = body.at(0);
    // Behind the block and frame sizes: 20 bits of sample rate, 3 of channels
    // less one, 5 of bits per sample less one, 36 of total samples.
    out.SampleRate = uint32_t{p[10]} << 12 | uint32_t{p[11]} << 4 | p[12] >> 4;
    out.Channels = ((p[12] >> 1) & 0x07) + 1;
    out.BitsPerSample = ((p[12] & 0x01) << 4 | p[13] >> 4) + 1;
    out.TotalSamples = uint64_t{p[13] & 0x0Fu} << 32 | uint64_t{u32be(p + 14)};
    return out.SampleRate != 0;
}

double writeStreamInfo(const FlacStreamInfo& s, Info& readable) {
    readable["Sample Rate"] = std::to_string(s.SampleRate);
    readable["Channels"] = std::to_string(s.Channels);
    readable["Bits Per Sample"] = std::to_string(s.BitsPerSample);
    if (s.TotalSamples == 0 || s.SampleRate == 0) return 0;
    const double seconds = static_cast<double>(s.TotalSamples) / s.SampleRate;
    if (std::string text = durationText(seconds); !text.empty()) readable["Duration"] = std::move(text);
    return seconds;
}

bool recognisesFLAC(Reader& r, ByteView head) {
    if (head.has(0, 4) && std::memcmp(head.at(0), "fLaC", 4) == 0) return true;
    if (!head.has(0, 3) || std::memcmp(head.at(0), "ID3", 3) != 0) return false;
    ByteSource src(r, r.size());
    uint64_t start;
    return flacStart(src, start);
}

void parseFLAC(Reader& r, Info& readable) {
    ByteSource src(r, r.size());
    uint64_t start;
    if (!flacStart(src, start)) return;
    readable["Format"] = "FLAC audio";
    readable["Audio Codec"] = "FLAC";
    if (start > 0) {
        Info raw;
        readId3v2(src, 0, std::min<uint64_t>(start, id3ReadLimit), raw, readable);
    }
    double seconds = 0;
    const uint64_t audioStart = walkBlocks(src, start, [&](const Block& b) {
        std::vector<uint8_t> body;
        if (b.Type == blockStreamInfo) {
            FlacStreamInfo s;
            if (src.bytes(b.Body, std::min<uint32_t>(b.Length, streamInfoSize), body) &&
                parseStreamInfo(viewOf(body), s))
                seconds = writeStreamInfo(s, readable);
        } else if (b.Type == blockVorbisComment) {
            if (src.bytes(b.Body, b.Length, body)) parseVorbisComments(viewOf(body), readable);
        } else if (b.Type == blockPicture && !readable.count("Picture MIME Type")) {
            body = src.prefix(b.Body, std::min<uint32_t>(b.Length, pictureHeadBytes));
            FlacPicture p;
            if (parseFlacPicture(viewOf(body), p) && !p.Mime.empty()) readable["Picture MIME Type"] = p.Mime;
        }
        return true;
    });
    // The audio frames fill the rest of the file (an ID3 version 1 trailer aside).
    const uint64_t fileSize = src.fileSize();
    if (audioStart == 0 || audioStart >= fileSize || seconds <= 0) return;
    const double kbps = static_cast<double>(fileSize - audioStart) * 8 / seconds / 1000;
    if (kbps >= 1 && kbps < 1e7)
        readable["Audio Bitrate"] = std::to_string(static_cast<uint64_t>(std::llround(kbps))) + " kbps";
}

bool flacPicture(Reader& r, EmbeddedPicture& out) {
    ByteSource src(r, r.size());
    uint64_t start;
    if (!flacStart(src, start)) return false;
    bool found = false;
    walkBlocks(src, start, [&](const Block& b) {
        if (b.Type != blockPicture) return true;
        std::vector<uint8_t> head = src.prefix(b.Body, std::min<uint32_t>(b.Length, pictureHeadBytes));
        FlacPicture p;
        if (!parseFlacPicture(viewOf(head), p) || p.DataLength == 0 || p.DataLength > maxPictureBytes ||
            p.DataLength > b.Length - p.DataOffset)
            return true;
        std::vector<uint8_t> data;
        if (!src.bytes(b.Body + p.DataOffset, static_cast<size_t>(p.DataLength), data)) return false;
        std::string bytes(data.begin(), data.end());
        if (pictureKind(bytes) == PictureKind::None) return true;
        out.Bytes = std::move(bytes);
        found = true;
        return false;
    });
    if (found || start == 0) return found;
    PictureLocation at;
    ByteSource tagSrc(r, start);
    if (!locateId3Picture(tagSrc, 0, start, at)) return false;
    std::vector<uint8_t> data;
    if (!tagSrc.bytes(at.Offset, static_cast<size_t>(at.Length), data)) return false;
    out.Bytes.assign(data.begin(), data.end());
    return true;
}
