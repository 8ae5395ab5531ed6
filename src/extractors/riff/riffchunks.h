#pragma once
#include <cstdint>
#include <string>

#include "extractors/info.h"
#include "extractors/source/bytesource.h"

// The RIFF form as Microsoft and IBM defined it for multimedia files in 1991:
// "RIFF", form size, form type, then chunks of identifier, little-endian body
// size and body, padded to an even length. WAVE and AVI read it alike.
constexpr uint64_t riffChunkHeaderSize = 8;
constexpr uint32_t maxRiffChunkSize = 0x7FFFFFFF;
constexpr char riffList[] = "LIST";
constexpr char riffListInfo[] = "INFO";

struct RiffChunk {
    uint8_t Id[4];
    uint32_t Size;
};

// Reads the chunk header at off inside [begin, end) and checks that its body
// fits there too. A size with its top bit set ends the walk.
bool readRiffChunk(ByteSource& src, uint64_t off, uint64_t end, RiffChunk& c);
// The next chunk starts behind the body and its pad byte.
inline uint64_t nextRiffChunk(uint64_t off, const RiffChunk& c) {
    return off + riffChunkHeaderSize + c.Size + (c.Size & 1);
}
bool isRiffId(const RiffChunk& c, const char* id);

// One INFO list: the sub-chunks in [begin, begin + length), each checked
// against the list's own bounds. A text keeps its leading bytes; NUL and space
// bytes are removed from its end. Decoded, it ends at its first NUL, less
// trailing spaces, and is UTF-8 where valid, else Windows-1252. With wider
// set, the decoded reading also gains the entries only it shows (software,
// genre, copyright).
void parseRIFFInfo(ByteSource& src, uint64_t begin, uint64_t length, Info& info, Info& decoded, bool wider = false);

// The WAVE format tags with names (RFC 2361 lists them), else the number.
std::string waveFormatName(uint16_t tag);
