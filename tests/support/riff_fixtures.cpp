/*
 * Builds RIFF containers, WAVE and AVI among them, from the inside out. riffChunk frames a body,
 * riffList and infoList frame a group of chunks as one LIST, and riffFile puts the outer header
 * round the result, so a level's size is known when it is written. The format builders fmtBody,
 * bitmapInfo and waveFormat return bare bodies that still need a chunk around them.
 */
#include "support/riff_fixtures.h"

namespace fixtures {

Bytes riffChunk(const std::string& id, const Bytes& body, int64_t sizeField) {
    Bytes b;
    append(b, id);
    // The size leaves out the eight bytes of identifier and size and the pad byte: a 9-byte body
    // is listed as 9 and yields 18 bytes.
    putU32le(b, sizeField < 0 ? uint32_t(body.size()) : uint32_t(sizeField));
    append(b, body);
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
    // 16-bit stereo at 44100 Hz gives 44100 * 2 * 2 = 176400 bytes a second and 4 bytes a frame.
    putU32le(b, rate * channels * (bits / 8));
    putU16le(b, uint16_t(channels * (bits / 8)));
    putU16le(b, bits);
    b.resize(size, 0);
    return b;
}

Bytes infoList(const std::vector<std::pair<std::string, std::string>>& entries) {
    Bytes body;
    append(body, "INFO");
    for (const auto& [id, text] : entries) append(body, riffChunk(id, bytesOf(text)));
    return riffChunk("LIST", body);
}

// The title's explicit length of 10 keeps its NUL; the other texts have none, and odd ones such as
// the 7-byte Quartet get a pad byte.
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

Bytes riffList(const std::string& type, const std::vector<Bytes>& chunks) {
    Bytes body = bytesOf(type);
    for (const Bytes& c : chunks) append(body, c);
    return riffChunk("LIST", body);
}

Bytes aviMainHeader(uint32_t microSecPerFrame, uint32_t totalFrames, uint32_t width, uint32_t height) {
    Bytes b;
    // The 14 fields stand in file order. 0x10 announces an index, which aviFile writes, and the
    // stream count is fixed at 2 whatever lists follow.
    for (uint32_t v : {microSecPerFrame, 0u, 0u, 0x10u, totalFrames, 0u, 2u, 0u, width, height, 0u, 0u, 0u, 0u})
        putU32le(b, v);
    return riffChunk("avih", b);
}

Bytes aviStreamList(const std::string& type, const std::string& handler, uint32_t scale, uint32_t rate, uint32_t length,
                    const Bytes& format) {
    Bytes h = bytesOf(type);
    Bytes handlerBytes = bytesOf(handler);
    // A short handler is filled with zeros to keep the fields behind it in place; type gets no
    // such fill and must be four characters.
    handlerBytes.resize(4, 0);
    append(h, handlerBytes);
    for (uint32_t v : {0u, 0u, 0u, scale, rate, 0u, length, 0u, 0xFFFFFFFFu, 0u}) putU32le(h, v);
    putU32le(h, 0);
    putU32le(h, 0);
    return riffList("strl", {riffChunk("strh", h), riffChunk("strf", format)});
}

Bytes bitmapInfo(int32_t width, int32_t height, const std::string& compression) {
    Bytes b;
    putU32le(b, 40);
    putU32le(b, uint32_t(width));
    putU32le(b, uint32_t(height));
    putU16le(b, 1);
    putU16le(b, 24);
    Bytes c = bytesOf(compression);
    c.resize(4, 0);
    append(b, c);
    b.resize(40, 0);
    return b;
}

Bytes waveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t bytesPerSecond, uint16_t bits) {
    Bytes b;
    putU16le(b, tag);
    putU16le(b, channels);
    putU32le(b, rate);
    putU32le(b, bytesPerSecond);
    // Multiplying before dividing keeps part bytes: 12-bit stereo gives 24 / 8 = 3, where fmtBody
    // gives 2.
    putU16le(b, uint16_t(channels * bits / 8));
    putU16le(b, bits);
    putU16le(b, 0);
    return b;
}

Bytes aviFile(const std::vector<Bytes>& headerChunks, const std::vector<Bytes>& chunks, size_t movieBytes) {
    std::vector<Bytes> top = {riffList("hdrl", headerChunks)};
    top.insert(top.end(), chunks.begin(), chunks.end());
    top.push_back(riffList("movi", {riffChunk("00dc", Bytes(movieBytes, 0x11))}));
    top.push_back(riffChunk("idx1", Bytes(16, 0)));
    return riffFile("AVI ", top);
}

}  // namespace fixtures
