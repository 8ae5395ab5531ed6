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

}  // namespace fixtures
