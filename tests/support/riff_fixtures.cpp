/*
 * Builds RIFF files in memory from the inside out: bodies become chunks in riffChunk, and riffFile
 * wraps the finished chunks, so each outer size is measured from bytes already padded.
 */
#include "support/riff_fixtures.h"

namespace fixtures {

Bytes riffChunk(const std::string& id, const Bytes& body, int64_t sizeField) {
    Bytes b;
    append(b, id);
    putU32le(b, sizeField < 0 ? uint32_t(body.size()) : uint32_t(sizeField));
    append(b, body);
    // The pad follows the real body, even when sizeField is given, and is not counted in the size:
    // "Quartet" writes size 7 but takes 8 bytes.
    if (body.size() % 2) b.push_back(0);
    return b;
}

Bytes riffFile(const std::string& form, const std::vector<Bytes>& chunks) {
    Bytes content;
    append(content, form);
    for (const Bytes& c : chunks) append(content, c);
    Bytes b;
    append(b, "RIFF");
    putU32le(b, uint32_t(content.size()));
    append(b, content);
    return b;
}

Bytes fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size) {
    Bytes b;
    putU16le(b, tag);
    putU16le(b, channels);
    putU32le(b, rate);
    // Bytes per second, then bytes per frame: 44100 Hz, 2 channels and 16 bits give 176400 and 4.
    putU32le(b, rate * channels * (bits / 8));
    putU16le(b, uint16_t(channels * (bits / 8)));
    putU16le(b, bits);
    // A size of 14 cuts off the bits field just written.
    b.resize(size, 0);
    return b;
}

Bytes infoList(const std::vector<std::pair<std::string, std::string>>& entries) {
    Bytes body;
    append(body, "INFO");
    for (const auto& [id, text] : entries) append(body, riffChunk(id, bytesOf(text)));
    return riffChunk("LIST", body);
}

// The title's explicit length of 10 keeps its trailing NUL in the chunk. The 64 data bytes make 16
// frames of 4 bytes.
Bytes pcmWav() {
    return riffFile("WAVE", {
                                riffChunk("fmt ", fmtBody(1, 2, 44100, 16)),
                                infoList({{"INAM", std::string("Take five\0", 10)},
                                          {"IART", "Quartet"},
                                          {"ICRD", "1959-07-01"},
                                          {"ICMT", "Live"},
                                          {"IPRD", "Time Out"},
                                          {"ISFT", "Recorder"}}),
                                riffChunk("data", Bytes(64, 0x80)),
                            });
}

}  // namespace fixtures
