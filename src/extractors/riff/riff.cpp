// The format chunk and the INFO lists of a RIFF file, from a walk over its top
// level. The form type is not checked: AVI or WebP files are read alike. Chunks
// are read through the byte source where they stand, so the sample data that
// the walk steps over is never fetched.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "extractors/duration.h"
#include "extractors/extractors.h"
#include "extractors/source/bytes.h"
#include "extractors/source/bytesource.h"
#include "extractors/source/heavyfile.h"
#include "extractors/text/textdecode.h"

namespace {

constexpr uint64_t riffLimit = 4ull << 20;

// The RIFF form as Microsoft and IBM defined it for multimedia files in 1991:
// "RIFF", form size, form type, then chunks of identifier, little-endian body
// size and body, padded to an even length.
constexpr uint64_t riffHeaderSize = 12;
constexpr uint64_t chunkHeaderSize = 8;
constexpr uint32_t maxChunkSize = 0x7FFFFFFF;
constexpr char idFormat[] = "fmt ";
constexpr char idData[] = "data";
constexpr char idList[] = "LIST";
constexpr char listInfo[] = "INFO";

// WAVE format chunk (same document, "WAVE Form Definition"): format tag, channels, samples per second, average
// bytes per second, block alignment, bits per sample.
constexpr uint32_t formatChunkMinSize = 16;

struct InfoKey {
    const char* Id;
    const char* Key;
};
// INFO list entries (same document, "INFO List Chunk").
constexpr std::array<InfoKey, 5> infoKeys = {{
    {"IART", "Artist"},
    {"INAM", "Title"},
    {"ICRD", "Date"},
    {"ICMT", "Comment"},
    {"IPRD", "Album"},
}};

struct ChunkHeader {
    uint8_t Id[4];
    uint32_t Size;
};

// Reads the chunk header at off inside [begin, end) and checks that its body
// fits there too. A size with its top bit set ends the walk.
bool readChunk(ByteSource& src, uint64_t off, uint64_t end, ChunkHeader& c) {
    uint8_t h[chunkHeaderSize];
    if (off > end || chunkHeaderSize > end - off || !src.read(off, h, chunkHeaderSize)) return false;
    std::memcpy(c.Id, h, 4);
    c.Size = u32le(h + 4);
    if (c.Size > maxChunkSize) return false;
    return c.Size <= end - off - chunkHeaderSize;
}

// The next chunk starts behind the body and its pad byte.
uint64_t nextChunk(uint64_t off, const ChunkHeader& c) { return off + chunkHeaderSize + c.Size + (c.Size & 1); }

bool isId(const ChunkHeader& c, const char* id) { return std::memcmp(c.Id, id, 4) == 0; }

// The format tags with names (RFC 2361 lists them), else the number.
std::string formatName(uint16_t tag) {
    switch (tag) {
    case 0x0001: return "PCM";
    case 0x0002: return "MS ADPCM";
    case 0x0003: return "IEEE float";
    case 0x0006: return "A-law";
    case 0x0007: return "\xC2\xB5-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0055: return "MPEG Layer 3";
    case 0xFFFE: return "Extensible";
    default: return std::to_string(tag);
    }
}

// Format tags whose data runs at one rate: a block of blockAlign bytes per
// sample frame (RFC 2361; the WAVE Form Definition's "Data Packing for PCM").
bool fixedRate(uint16_t tag) { return tag == 0x0001 || tag == 0x0003 || tag == 0x0006 || tag == 0x0007; }

// WAVE_FORMAT_EXTENSIBLE (Microsoft, "Multiple Channel Audio Data and WAVE
// Files"): cbSize 22 and more after the 16 bytes, the SubFormat GUID at
// offset 24, whose first two bytes are the format tag it stands for.
constexpr uint16_t tagExtensible = 0xFFFE;
constexpr uint64_t extensibleSize = 40;
constexpr uint64_t subFormatAt = 24;

// Returns the bytes per second the data runs at, or 0 when the chunk cannot
// be read. For data of a fixed rate that is the sample rate times the block
// alignment, which a header's average bytes per second may contradict; for
// the others (compressed data) only that field tells.
uint32_t parseFormat(ByteSource& src, uint64_t body, uint64_t size, Info& info, Info& decoded) {
    uint8_t f[formatChunkMinSize];
    if (!src.read(body, f, formatChunkMinSize)) return 0;
    const uint16_t tag = u16le(f);
    info["Audio Format"] = std::to_string(tag);
    info["Channels"] = std::to_string(u16le(f + 2));
    info["Sample Rate"] = std::to_string(u32le(f + 4));
    info["Bits Per Sample"] = std::to_string(u16le(f + 14));
    for (const char* key : {"Channels", "Sample Rate", "Bits Per Sample"}) decoded[key] = info[key];
    decoded["Audio Format"] = formatName(tag);
    uint16_t dataTag = tag;
    uint8_t sub[2];
    if (tag == tagExtensible && size >= extensibleSize && src.read(body + subFormatAt, sub, 2)) dataTag = u16le(sub);
    const uint64_t frameRate = uint64_t{u32le(f + 4)} * u16le(f + 12);
    if (fixedRate(dataTag) && frameRate > 0 && frameRate <= UINT32_MAX) return static_cast<uint32_t>(frameRate);
    return u32le(f + 8);
}

// The sample data's size as the file holds it: a recording cut short, or one
// whose writer never filled in the size, has fewer bytes than it declares.
uint64_t heldDataSize(const ByteSource& src, uint64_t off, const ChunkHeader& c) {
    const uint64_t body = off + chunkHeaderSize;
    const uint64_t total = src.fileSize();
    return body >= total ? 0 : std::min<uint64_t>(c.Size, total - body);
}

// The walk stopped at off, where a chunk does not lie inside the bound: long
// sample data does that, so the data chunk is either this one or, behind a
// long chunk, the next one. Two header reads, nothing more, tell which.
bool dataBehindTheBound(ByteSource& src, uint64_t off, uint64_t& size) {
    uint8_t h[chunkHeaderSize];
    for (int k = 0; k < 2; ++k) {
        const bool read = src.has(off, chunkHeaderSize) ? src.read(off, h, chunkHeaderSize)
                                                        : src.readFromFile(off, h, chunkHeaderSize);
        if (!read) return false;
        ChunkHeader c;
        std::memcpy(c.Id, h, 4);
        c.Size = u32le(h + 4);
        if (isId(c, idData)) {
            size = heldDataSize(src, off, c);
            return true;
        }
        if (c.Size > maxChunkSize) return false;
        off = nextChunk(off, c);
    }
    return false;
}

// One INFO list: the sub-chunks in [begin, begin + length), each checked
// against the list's own bounds. A text keeps its leading bytes; NUL and space
// bytes are removed from its end. Decoded, it ends at its first NUL, less
// trailing spaces, and is UTF-8 where valid, else Windows-1252.
void parseRIFFInfo(ByteSource& src, uint64_t begin, uint64_t length, Info& info, Info& decoded,
                   HeavyFilePermit& permit) {
    const uint64_t end = begin + length;
    ChunkHeader c;
    for (uint64_t off = begin; readChunk(src, off, end, c); off = nextChunk(off, c)) {
        for (const InfoKey& k : infoKeys) {
            if (!isId(c, k.Id)) continue;
            // The body, its text and the decoding (up to three bytes a byte).
            permit.holding(uint64_t{c.Size} * 5);
            std::vector<uint8_t> body;
            if (!src.bytes(off + chunkHeaderSize, c.Size, body)) return;
            std::string text(body.begin(), body.end());
            std::string_view z(text);
            z = z.substr(0, z.find('\0'));
            z = z.substr(0, z.find_last_not_of(' ') + 1);
            decoded[k.Key] = decode::utf8OrWindows1252(z);
            const size_t last = text.find_last_not_of(std::string_view("\0 ", 2));
            text.resize(last == std::string::npos ? 0 : last + 1);
            info[k.Key] = std::move(text);
        }
    }
}

}  // namespace

void parseRIFF(Reader& r, Info& info) {
    Info decoded;
    parseRIFF(r, info, decoded);
}

void parseRIFF(Reader& r, Info& info, Info& decoded) {
    ByteSource src(r, riffLimit);
    if (src.size() < riffHeaderSize) return;
    ChunkHeader c;
    HeavyFilePermit permit;
    uint32_t bytesPerSecond = 0;
    bool hasData = false;
    uint64_t dataSize = 0;
    uint64_t off = riffHeaderSize;
    for (; readChunk(src, off, src.size(), c); off = nextChunk(off, c)) {
        const uint64_t body = off + chunkHeaderSize;
        if (isId(c, idFormat) && c.Size >= formatChunkMinSize) {
            bytesPerSecond = parseFormat(src, body, c.Size, info, decoded);
        } else if (isId(c, idData) && !hasData) {
            hasData = true;
            dataSize = heldDataSize(src, off, c);
        } else if (isId(c, idList) && c.Size >= 4) {
            uint8_t type[4];
            if (src.read(body, type, 4) && std::memcmp(type, listInfo, 4) == 0)
                parseRIFFInfo(src, body + 4, c.Size - 4, info, decoded, permit);
        }
    }
    if (bytesPerSecond == 0) return;
    if (!hasData) hasData = dataBehindTheBound(src, off, dataSize);
    if (!hasData) return;
    const std::string duration = durationText(static_cast<double>(dataSize) / bytesPerSecond);
    if (!duration.empty()) decoded["Duration"] = duration;
}
