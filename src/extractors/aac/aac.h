#pragma once
#include <cstdint>

#include "extractors/info.h"
#include "extractors/source/bytes.h"
#include "extractors/source/reader.h"

// An ADTS header (ISO/IEC 13818-7 §6.2.1 and 14496-3 §1.A.2.2): sync 0xFFF,
// MPEG version, layer 0, protection, profile, sampling frequency index,
// channel configuration, frame length (13 bits, header included), buffer
// fullness, raw data blocks less one.
struct AdtsHeader {
    unsigned Profile = 0;  // audio object type less one
    uint32_t SampleRate = 0;
    unsigned Channels = 0;  // 0: given in the stream, not the header
    uint32_t FrameLength = 0;
    unsigned Blocks = 1;  // raw data blocks, 1024 samples each
};
constexpr size_t adtsHeaderSize = 7;
bool parseAdtsHeader(const uint8_t h[adtsHeaderSize], AdtsHeader& out);

// ADTS frames at the start or behind an ID3 version 2 tag, confirmed by the
// next frame's header.
bool recognisesAAC(Reader& r, ByteView head);
void parseAAC(Reader& r, Info& readable);
