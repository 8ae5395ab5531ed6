/*
 * Steps through RIFF chunks between two offsets and turns an INFO list's text entries into named
 * values, one reading close to the stored bytes and one decoded. The caller holds the offset:
 * readRiffChunk must accept a chunk before its size is used to move on, and parseRIFFInfo runs
 * that loop over a list.
 */
#include "extractors/riff/riffchunks.h"

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "extractors/source/bytes.h"
#include "extractors/source/heavyfile.h"
#include "extractors/text/textdecode.h"

namespace {

struct InfoKey {
    const char* Id;
    const char* Key;
};
// INFO list entries (the same document, "INFO List Chunk").
constexpr std::array<InfoKey, 5> infoKeys = {{
    {"IART", "Artist"},
    {"INAM", "Title"},
    {"ICRD", "Date"},
    {"ICMT", "Comment"},
    {"IPRD", "Album"},
}};
// Entries beyond those of the exact reading, for the readable one alone.
constexpr std::array<InfoKey, 3> widerKeys = {{
    {"ISFT", "Software"},
    {"IGNR", "Genre"},
    {"ICOP", "Copyright"},
}};

std::string decodedText(std::string_view z) {
    z = z.substr(0, z.find('\0'));
    // Text of spaces alone gives npos, and npos + 1 wraps to 0, leaving nothing.
    z = z.substr(0, z.find_last_not_of(' ') + 1);
    return decode::utf8OrWindows1252(z);
}

}  // namespace

bool readRiffChunk(ByteSource& src, uint64_t off, uint64_t end, RiffChunk& c) {
    uint8_t h[riffChunkHeaderSize];
    // off > end is tested first, or end - off would wrap.
    if (off > end || riffChunkHeaderSize > end - off || !src.read(off, h, riffChunkHeaderSize)) return false;
    std::memcpy(c.Id, h, 4);
    c.Size = u32le(h + 4);
    if (c.Size > maxRiffChunkSize) return false;
    // With end 100 and off 80, a body of up to 12 bytes fits. On false, c may already hold the
    // rejected header.
    return c.Size <= end - off - riffChunkHeaderSize;
}

bool isRiffId(const RiffChunk& c, const char* id) { return std::memcmp(c.Id, id, 4) == 0; }

void parseRIFFInfo(ByteSource& src, uint64_t begin, uint64_t length, Info& info, Info& decoded, bool wider) {
    const uint64_t end = begin + length;
    // Shares the file's permit where one is held already.
    HeavyFilePermit permit;
    RiffChunk c;
    for (uint64_t off = begin; readRiffChunk(src, off, end, c); off = nextRiffChunk(off, c)) {
        for (const InfoKey& k : infoKeys) {
            if (!isRiffId(c, k.Id)) continue;
            // The body, its text and the decoding (up to three bytes a byte).
            permit.holding(uint64_t{c.Size} * 5);
            std::vector<uint8_t> body;
            if (!src.bytes(off + riffChunkHeaderSize, c.Size, body)) return;
            std::string text(body.begin(), body.end());
            // A repeated entry replaces the earlier value, even with an empty one.
            decoded[k.Key] = decodedText(text);
            // Only the tail is trimmed, so "AB\0C\0" stays "AB\0C" here but decodes to "AB". The
            // length 2 keeps the NUL in the set.
            const size_t last = text.find_last_not_of(std::string_view("\0 ", 2));
            text.resize(last == std::string::npos ? 0 : last + 1);
            info[k.Key] = std::move(text);
        }
        if (!wider) continue;
        for (const InfoKey& k : widerKeys) {
            if (!isRiffId(c, k.Id)) continue;
            permit.holding(uint64_t{c.Size} * 5);
            std::vector<uint8_t> body;
            if (!src.bytes(off + riffChunkHeaderSize, c.Size, body)) return;
            std::string text = decodedText(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
            // Unlike the entries above, an empty text leaves an earlier value standing.
            if (!text.empty()) decoded[k.Key] = std::move(text);
        }
    }
}

std::string waveFormatName(uint16_t tag) {
    switch (tag) {
    case 0x0001: return "PCM";
    case 0x0002: return "MS ADPCM";
    case 0x0003: return "IEEE float";
    case 0x0006: return "A-law";
    // The two bytes are the micro sign in UTF-8.
    case 0x0007: return "\xC2\xB5-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0055: return "MPEG Layer 3";
    case 0xFFFE: return "Extensible";
    default: return std::to_string(tag);
    }
}
