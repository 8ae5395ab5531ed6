// Raw AAC in ADTS frames: the first frame's header gives the profile, rate
// and channels; the bitrate comes from a bounded run of frames and the play
// time from the file's size at that bitrate, as for an MP3 without a frame
// count. An ID3 version 2 tag in front is read too.
#include "extractors/aac/aac.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "extractors/duration.h"
#include "extractors/id3/id3reader.h"
#include "extractors/id3/id3tag.h"
#include "extractors/source/bytesource.h"

namespace {

// 14496-3 Table 1.18: sampling frequency index.
constexpr std::array<uint32_t, 13> sampleRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                  22050, 16000, 12000, 11025, 8000,  7350};
// 13818-7 Table 31: profile, the audio object type less one.
constexpr std::array<const char*, 4> profileNames = {"AAC Main", "AAC LC", "AAC SSR", "AAC LTP"};
// The run of frames measured for the bitrate.
constexpr unsigned maxFrames = 1024;
constexpr uint64_t maxRunBytes = 2ull << 20;
constexpr unsigned samplesPerBlock = 1024;

// Where the first frame stands: 0, or behind an ID3 tag.
uint64_t audioStart(ByteSource& src) {
    Id3TagHeader tag;
    return readTagHeader(src, 0, src.size(), TagSizeReading::IgnoreTopBits, tag) ? tag.Behind : 0;
}

bool headerAt(ByteSource& src, uint64_t off, AdtsHeader& h) {
    uint8_t b[adtsHeaderSize];
    return src.read(off, b, adtsHeaderSize) && parseAdtsHeader(b, h);
}

// A frame whose successor, where the file goes on, is a frame of the same kind.
bool confirmedAt(ByteSource& src, uint64_t off, AdtsHeader& h) {
    if (!headerAt(src, off, h)) return false;
    const uint64_t next = off + h.FrameLength;
    if (next >= src.fileSize()) return true;
    AdtsHeader n;
    return headerAt(src, next, n) && n.SampleRate == h.SampleRate && n.Profile == h.Profile;
}

}  // namespace

bool parseAdtsHeader(const uint8_t h[adtsHeaderSize], AdtsHeader& out) {
    if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0) return false;  // sync, layer 0
    out.Profile = h[2] >> 6;
    const unsigned rateIndex = (h[2] >> 2) & 0x0F;
    if (rateIndex >= sampleRates.size()) return false;
    out.SampleRate = sampleRates[rateIndex];
    out.Channels = (h[2] & 0x01) << 2 | h[3] >> 6;
    out.FrameLength = uint32_t{h[3] & 0x03u} << 11 | uint32_t{h[4]} << 3 | h[5] >> 5;
    out.Blocks = (h[6] & 0x03) + 1;
    return out.FrameLength >= adtsHeaderSize;
}

bool recognisesAAC(Reader& r, ByteView head) {
    if (!head.has(0, 3)) return false;
    if (head.at(0)[0] != 0xFF && std::memcmp(head.at(0), "ID3", 3) != 0) return false;
    ByteSource src(r, r.size());
    AdtsHeader h;
    return confirmedAt(src, audioStart(src), h);
}

void parseAAC(Reader& r, Info& readable) {
    ByteSource src(r, r.size());
    const uint64_t start = audioStart(src);
    AdtsHeader h;
    if (!confirmedAt(src, start, h)) return;
    readable["Format"] = "AAC audio";
    if (start > 0) {
        Info raw;
        readId3v2(src, 0, std::min<uint64_t>(start, id3ReadLimit), raw, readable);
    }
    readable["Audio Codec"] = profileNames[h.Profile];
    readable["Sample Rate"] = std::to_string(h.SampleRate);
    // 14496-3 Table 1.19: configurations 1 to 6 are that many channels, 7 is 7.1.
    if (h.Channels > 0) readable["Channels"] = std::to_string(h.Channels == 7 ? 8 : h.Channels);

    uint64_t off = start, bytes = 0, blocks = 0;
    for (unsigned n = 0; n < maxFrames && bytes < maxRunBytes; ++n) {
        AdtsHeader f;
        if (!headerAt(src, off, f) || f.SampleRate != h.SampleRate) break;
        bytes += f.FrameLength;
        blocks += f.Blocks;
        off += f.FrameLength;
    }
    if (blocks == 0) return;
    const double seconds = static_cast<double>(blocks) * samplesPerBlock / h.SampleRate;
    const double bitsPerSecond = static_cast<double>(bytes) * 8 / seconds;
    readable["Audio Bitrate"] = std::to_string(static_cast<uint64_t>(std::llround(bitsPerSecond / 1000))) + " kbps";
    const uint64_t fileSize = src.fileSize();
    if (fileSize <= start) return;
    const double total = static_cast<double>(fileSize - start) * 8 / bitsPerSecond;
    if (std::string d = durationText(total); !d.empty()) readable["Duration"] = std::move(d);
}
