/*
 * Walks the chunks of a RIFF/WAVE file until the first ID3 chunk, has its body parsed as an ID3v2
 * tag, and adds the non-empty values to decoded without replacing keys already there.
 */
#include "extractors/riff/wavid3.h"

#include <algorithm>
#include <cstring>

#include "extractors/id3/id3reader.h"
#include "extractors/source/bytes.h"
#include "extractors/source/bytesource.h"

namespace {

constexpr uint64_t riffHeaderSize = 12;
constexpr uint64_t chunkHeaderSize = 8;
// A WAVE file has a few chunks; the walk steps over the sample data unread.
constexpr unsigned maxChunks = 1024;

}  // namespace

void readWavId3(Reader& r, Info& decoded) {
    ByteSource src(r, r.size());
    uint8_t h[riffHeaderSize];
    if (!src.read(0, h, riffHeaderSize) || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0) return;
    uint64_t off = riffHeaderSize;
    for (unsigned n = 0; n < maxChunks && src.has(off, chunkHeaderSize); ++n) {
        uint8_t c[chunkHeaderSize];
        if (!src.read(off, c, chunkHeaderSize)) return;
        const uint64_t size = u32le(c + 4);
        const uint64_t body = off + chunkHeaderSize;
        if (std::memcmp(c, "id3 ", 4) == 0 || std::memcmp(c, "ID3 ", 4) == 0) {
            Info raw, tagged;
            // A declared size may run past the data, so the body is cut to what is there; the
            // header was just read, so the subtraction cannot wrap.
            const uint64_t end = body + std::min<uint64_t>({size, id3ReadLimit, src.size() - body});
            readId3v2(src, body, end, raw, tagged);
            for (auto& [key, value] : tagged)
                if (!value.empty()) decoded.emplace(key, std::move(value));
            return;
        }
        // A body of 5 bytes at off 12 puts the next header at 12 + 8 + 5 + 1 = 26.
        off = body + size + (size & 1);
    }
}
