#pragma once
#include <cstdint>

#include "extractors/info.h"
#include "extractors/picture.h"
#include "extractors/source/bytes.h"
#include "extractors/source/reader.h"

// FLAC's STREAMINFO block (FLAC format, METADATA_BLOCK_STREAMINFO), also
// carried by FLAC in Ogg.
struct FlacStreamInfo {
    uint32_t SampleRate = 0;
    unsigned Channels = 0;
    unsigned BitsPerSample = 0;
    uint64_t TotalSamples = 0;  // 0: unknown
};
constexpr size_t streamInfoSize = 34;
bool parseStreamInfo(ByteView body, FlacStreamInfo& out);
// "Sample Rate", "Channels", "Bits Per Sample" and, where the total is known,
// "Duration"; returns the play time in seconds (0 when unknown).
double writeStreamInfo(const FlacStreamInfo& s, Info& readable);

// "fLaC", at the start or behind an ID3 version 2 tag.
bool recognisesFLAC(Reader& r, ByteView head);
void parseFLAC(Reader& r, Info& readable);
// The first PICTURE block's JPEG or PNG, else the ID3 tag's cover.
bool flacPicture(Reader& r, EmbeddedPicture& out);
