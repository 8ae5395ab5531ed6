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
#include "extractors/riff/riffchunks.h"
#include "extractors/riff/wavid3.h"
#include "extractors/source/bytes.h"
#include "extractors/source/bytesource.h"
#include "extractors/text/textdecode.h"

namespace {

constexpr uint64_t riffLimit = 4ull << 20;

constexpr uint64_t riffHeaderSize = 12;
constexpr char idFormat[] = "fmt ";
constexpr char idData[] = "data";

// WAVE format chunk (same document, "WAVE Form Definition"): format tag, channels, samples per second, average
// bytes per second, block alignment, bits per sample.
constexpr uint32_t formatChunkMinSize = 16;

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
    decoded["Audio Format"] = waveFormatName(tag);
    uint16_t dataTag = tag;
    uint8_t sub[2];
    if (tag == tagExtensible && size >= extensibleSize && src.read(body + subFormatAt, sub, 2)) dataTag = u16le(sub);
    const uint64_t frameRate = uint64_t{u32le(f + 4)} * u16le(f + 12);
    if (fixedRate(dataTag) && frameRate > 0 && frameRate <= UINT32_MAX) return static_cast<uint32_t>(frameRate);
    return u32le(f + 8);
}

// The sample data's size as the file holds it: a recording cut short, or one
// whose writer never filled in the size, has fewer bytes than it declares.
uint64_t heldDataSize(const ByteSource& src, uint64_t off, const RiffChunk& c) {
    const uint64_t body = off + riffChunkHeaderSize;
    const uint64_t total = src.fileSize();
    return body >= total ? 0 : std::min<uint64_t>(c.Size, total - body);
}

// The walk stopped at off, where a chunk does not lie inside the bound: long
// sample data does that, so the data chunk is either this one or, behind a
// long chunk, the next one. Two header reads, nothing more, tell which.
bool dataBehindTheBound(ByteSource& src, uint64_t off, uint64_t& size) {
    uint8_t h[riffChunkHeaderSize];
    for (int k = 0; k < 2; ++k) {
        const bool read = src.has(off, riffChunkHeaderSize) ? src.read(off, h, riffChunkHeaderSize)
                                                            : src.readFromFile(off, h, riffChunkHeaderSize);
        if (!read) return false;
        RiffChunk c;
        std::memcpy(c.Id, h, 4);
        c.Size = u32le(h + 4);
        if (isRiffId(c, idData)) {
            size = heldDataSize(src, off, c);
            return true;
        }
        if (c.Size > maxRiffChunkSize) return false;
        off = nextRiffChunk(off, c);
    }
    return false;
}

}  // namespace

void parseRIFF(Reader& r, Info& info) {
    Info decoded;
    parseRIFF(r, info, decoded);
}

void parseRIFF(Reader& r, Info& info, Info& decoded) {
    readWavId3(r, decoded);
    ByteSource src(r, riffLimit);
    if (src.size() < riffHeaderSize) return;
    RiffChunk c;
    uint32_t bytesPerSecond = 0;
    bool hasData = false;
    uint64_t dataSize = 0;
    uint64_t off = riffHeaderSize;
    for (; readRiffChunk(src, off, src.size(), c); off = nextRiffChunk(off, c)) {
        const uint64_t body = off + riffChunkHeaderSize;
        if (isRiffId(c, idFormat) && c.Size >= formatChunkMinSize) {
            bytesPerSecond = parseFormat(src, body, c.Size, info, decoded);
        } else if (isRiffId(c, idData) && !hasData) {
            hasData = true;
            dataSize = heldDataSize(src, off, c);
        } else if (isRiffId(c, riffList) && c.Size >= 4) {
            uint8_t type[4];
            if (src.read(body, type, 4) && std::memcmp(type, riffListInfo, 4) == 0)
                parseRIFFInfo(src, body + 4, c.Size - 4, info, decoded);
        }
    }
    if (bytesPerSecond == 0) return;
    if (!hasData) hasData = dataBehindTheBound(src, off, dataSize);
    if (!hasData) return;
    const std::string duration = durationText(static_cast<double>(dataSize) / bytesPerSecond);
    if (!duration.empty()) decoded["Duration"] = duration;
}
