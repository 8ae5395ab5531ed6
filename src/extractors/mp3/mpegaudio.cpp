#include "extractors/mp3/mpegaudio.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "extractors/duration.h"
#include "extractors/source/bytes.h"

namespace {

// How far behind the tag the first frame is looked for: encoders leave
// padding or junk there, rarely more than a few KiB.
constexpr uint64_t syncSearchLimit = 64 * 1024;
constexpr size_t searchChunk = 4096;
constexpr size_t headerSize = 4;

// A Xing/VBRI frame count is taken only while the average bitrate it implies
// is at least 1 kbps (no MPEG audio frame holds less than 8 kbps), and no
// duration is shown beyond 7 days: past these a count or a size is not real.
constexpr double minImpliedBitrate = 1000;
constexpr double maxSeconds = 7 * 24 * 3600.0;

// Bitrates in kbps by bitrate index 1-14: MPEG 1 layers I, II, III, then
// MPEG 2 and 2.5 layer I, then their layers II and III.
constexpr uint16_t bitrateTable[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr uint32_t sampleRateTable[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};
constexpr const char* channelModes[4] = {"Stereo", "Joint Stereo", "Dual Channel", "Single Channel"};

// Up to len bytes at a file offset: through the byte source inside its bound,
// from the file behind it (a tag with a large picture may end past the bound).
size_t readAudio(ByteSource& src, uint64_t off, uint8_t* out, size_t len, uint64_t end) {
    if (off >= end) return 0;
    const auto n = static_cast<size_t>(std::min<uint64_t>(len, end - off));
    const bool ok = src.has(off, n) ? src.read(off, out, n) : src.readFromFile(off, out, n);
    return ok ? n : 0;
}

bool sameStream(const MpegFrameHeader& a, const MpegFrameHeader& b) {
    return a.Version == b.Version && a.Layer == b.Layer && a.SampleRate == b.SampleRate;
}

// A header is taken when the next frame starts with a header of the same
// stream, or when the audio ends before a next header would.
bool confirmed(ByteSource& src, uint64_t at, const MpegFrameHeader& h, uint64_t audioEnd) {
    const uint64_t next = at + h.FrameLength;
    if (next > audioEnd || headerSize > audioEnd - next) return true;
    uint8_t b[headerSize];
    MpegFrameHeader n;
    return readAudio(src, next, b, headerSize, audioEnd) == headerSize && parseMpegFrameHeader(b, n) &&
           sameStream(h, n);
}

bool findFirstFrame(ByteSource& src, uint64_t start, uint64_t audioEnd, uint64_t& at, MpegFrameHeader& h) {
    if (start >= audioEnd) return false;
    const uint64_t searchEnd = start + std::min(syncSearchLimit, audioEnd - start);
    uint8_t buf[searchChunk + headerSize - 1];
    for (uint64_t pos = start; pos < searchEnd;) {
        const size_t n = readAudio(src, pos, buf, sizeof buf, audioEnd);
        if (n < headerSize) return false;
        for (size_t i = 0; i + headerSize <= n && pos + i < searchEnd; ++i) {
            if (buf[i] != 0xFF || (buf[i + 1] & 0xE0) != 0xE0) continue;
            if (parseMpegFrameHeader(buf + i, h) && confirmed(src, pos + i, h, audioEnd)) {
                at = pos + i;
                return true;
            }
        }
        pos += n - (headerSize - 1);
    }
    return false;
}

// The frame count of a Xing/Info header (LAME's, behind the side information
// of a layer III frame) or of a VBRI header (Fraunhofer's, 32 bytes behind the
// frame header); 0 when there is none.
uint32_t vbrFrameCount(ByteSource& src, uint64_t at, const MpegFrameHeader& h, uint64_t audioEnd) {
    if (h.Layer != 3) return 0;
    uint8_t f[64];
    const size_t n = readAudio(src, at, f, std::min<size_t>(sizeof f, h.FrameLength), audioEnd);
    const bool mono = h.ChannelMode == 3;
    const size_t xingAt = headerSize + (h.Version == 1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    constexpr uint32_t xingHasFrames = 1;
    if (xingAt + 12 <= n && (std::memcmp(f + xingAt, "Xing", 4) == 0 || std::memcmp(f + xingAt, "Info", 4) == 0) &&
        (u32be(f + xingAt + 4) & xingHasFrames))
        return u32be(f + xingAt + 8);
    // VBRI: identifier, version, delay, quality, bytes, frames.
    constexpr size_t vbriAt = headerSize + 32;
    if (vbriAt + 18 <= n && std::memcmp(f + vbriAt, "VBRI", 4) == 0) return u32be(f + vbriAt + 14);
    return 0;
}

}  // namespace

bool parseMpegFrameHeader(const uint8_t h[4], MpegFrameHeader& out) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    const unsigned versionBits = (h[1] >> 3) & 3, layerBits = (h[1] >> 1) & 3;
    const unsigned bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
        (h[3] & 3) == 2)
        return false;
    MpegFrameHeader r;
    r.Version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    r.Layer = int(4 - layerBits);
    const int table = r.Version == 1 ? r.Layer - 1 : r.Layer == 1 ? 3 : 4;
    r.Bitrate = uint32_t{bitrateTable[table][bitrateIndex - 1]} * 1000;
    r.SampleRate = sampleRateTable[r.Version == 1 ? 0 : r.Version == 2 ? 1 : 2][rateIndex];
    r.ChannelMode = uint8_t(h[3] >> 6);
    if (r.Layer == 1) {
        r.SamplesPerFrame = 384;
        r.FrameLength = (12 * r.Bitrate / r.SampleRate + padding) * 4;
    } else {
        r.SamplesPerFrame = r.Layer == 3 && r.Version != 1 ? 576 : 1152;
        r.FrameLength = r.SamplesPerFrame / 8 * r.Bitrate / r.SampleRate + padding;
    }
    out = r;
    return true;
}

void readMpegAudio(ByteSource& src, uint64_t start, uint64_t audioEnd, Info& decoded) {
    uint64_t at;
    MpegFrameHeader h;
    if (!findFirstFrame(src, start, audioEnd, at, h)) return;
    decoded["Audio Bitrate"] = std::to_string(h.Bitrate / 1000) + " kbps";
    decoded["Sample Rate"] = std::to_string(h.SampleRate);
    decoded["Channel Mode"] = channelModes[h.ChannelMode];

    const double audioBits = double(audioEnd - at) * 8;
    double seconds;
    if (const uint32_t frames = vbrFrameCount(src, at, h, audioEnd)) {
        seconds = double(frames) * h.SamplesPerFrame / h.SampleRate;
        if (audioBits / seconds < minImpliedBitrate) return;
    } else {
        seconds = audioBits / h.Bitrate;
    }
    if (seconds > maxSeconds) return;
    if (std::string text = durationText(seconds); !text.empty()) decoded["Duration"] = std::move(text);
}
