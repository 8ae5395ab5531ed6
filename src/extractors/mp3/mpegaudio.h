#pragma once
#include <cstdint>

#include "extractors/info.h"
#include "extractors/source/bytesource.h"

// One MPEG audio frame header (ISO/IEC 11172-3 §2.4.1.3, 13818-3 §2.4.2.3 and
// the MPEG 2.5 extension): version 1, 2 or 25 (for 2.5), layer 1 to 3.
struct MpegFrameHeader {
    int Version = 0;
    int Layer = 0;
    uint32_t Bitrate = 0;  // bits per second
    uint32_t SampleRate = 0;
    uint8_t ChannelMode = 0;
    uint32_t FrameLength = 0;  // bytes, header included
    uint32_t SamplesPerFrame = 0;
};

// False for anything but a valid header: no sync, or a reserved version,
// layer, bitrate, sample rate or emphasis; free-format bitrates are refused
// too, as their frames have no length that the header gives.
bool parseMpegFrameHeader(const uint8_t h[4], MpegFrameHeader& out);

// Finds the first frame at or behind start (a bounded search, confirmed by the
// next frame's header where there is one before audioEnd) and writes "Audio
// Bitrate", "Sample Rate", "Channel Mode" and "Duration" into decoded. The
// duration comes from a Xing/Info or VBRI frame count, else from the bytes up
// to audioEnd at the frame's bitrate; nothing behind the first frame is read
// but the next frame's header.
void readMpegAudio(ByteSource& src, uint64_t start, uint64_t audioEnd, Info& decoded);
