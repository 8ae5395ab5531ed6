#pragma once
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"

namespace fixtures {

// A chunk: identifier, little-endian size, body and a pad byte when the body
// is odd. sizeField replaces the written size when given.
Bytes riffChunk(const std::string& id, const Bytes& body, int64_t sizeField = -1);
// "RIFF", the size of what follows, the form type, then the chunks.
Bytes riffFile(const std::string& form, const std::vector<Bytes>& chunks);
// A format chunk body of the given size (at least 14 bytes; zero-filled past 16).
Bytes fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16);
// A LIST chunk of type INFO holding the given entries as sub-chunks.
Bytes infoList(const std::vector<std::pair<std::string, std::string>>& entries);

// A stereo 16-bit PCM WAVE file at 44100 Hz with an INFO list and a little data.
Bytes pcmWav();

// AVI: a LIST of the given type, the main header, one stream's strl list
// (strh of type and handler, strf body), the bodies of the two stream formats,
// and an AVI file of hdrl (main header and stream lists), further chunks and
// a movi list of movieBytes.
Bytes riffList(const std::string& type, const std::vector<Bytes>& chunks);
Bytes aviMainHeader(uint32_t microSecPerFrame, uint32_t totalFrames, uint32_t width, uint32_t height);
Bytes aviStreamList(const std::string& type, const std::string& handler, uint32_t scale, uint32_t rate, uint32_t length,
                    const Bytes& format);
Bytes bitmapInfo(int32_t width, int32_t height, const std::string& compression);
Bytes waveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t bytesPerSecond, uint16_t bits);
Bytes aviFile(const std::vector<Bytes>& headerChunks, const std::vector<Bytes>& chunks, size_t movieBytes = 64);

}  // namespace fixtures
