/*
 * Builds MP3 test data in memory: ID3 version 2 tags, version 1 trailers and MPEG frames with zero
 * payloads. Frame bodies are wrapped by id3Frame, and id3Tag joins the finished frames behind a
 * header whose size it derives from them. The Xing and VBRI builders start from one plain frame
 * and overwrite part of its zeros.
 */
#include "support/id3_fixtures.h"

#include <algorithm>

namespace fixtures {

namespace {

// Writes 28 bits as four bytes, high part first, with seven bits in each so that the top bit stays
// clear: 257 becomes 00 00 02 01.
void putSynchsafe(Bytes& b, uint32_t v) {
    for (int shift = 21; shift >= 0; shift -= 7) b.push_back(uint8_t((v >> shift) & 0x7F));
}

void putField(Bytes& b, const std::string& text, size_t width) {
    // Longer text is cut and shorter text is zero-filled, so the fields after it keep their
    // offsets.
    for (size_t i = 0; i < width; ++i) b.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

}  // namespace

Bytes id3Frame(const std::string& id, const Bytes& body, uint8_t major) {
    Bytes f;
    append(f, id);
    if (major == 4)
        putSynchsafe(f, uint32_t(body.size()));
    else
        putU32be(f, uint32_t(body.size()));
    putU16be(f, 0);
    append(f, body);
    return f;
}

Bytes id3Text(uint8_t encoding, const std::string& text) {
    Bytes b{encoding};
    append(b, text);
    return b;
}

Bytes id3Tag(const Id3Tag& tag) {
    // The content is assembled first because the header's size counts the extended header, frames
    // and padding, but not the ten header bytes.
    Bytes content = tag.ExtendedHeader;
    for (const Bytes& f : tag.Frames) append(content, f);
    content.insert(content.end(), tag.Padding, 0);
    Bytes b;
    append(b, "ID3");
    b.push_back(tag.Major);
    b.push_back(0);
    b.push_back(tag.ExtendedHeader.empty() ? 0 : 0x40);
    putSynchsafe(b, uint32_t(content.size()));
    append(b, content);
    return b;
}

Bytes id3v1(const Id3v1& t) {
    Bytes b;
    append(b, "TAG");
    putField(b, t.Title, 30);
    putField(b, t.Artist, 30);
    putField(b, t.Album, 30);
    putField(b, t.Year, 4);
    putField(b, t.Comment, 30);
    if (t.Track > 0) {
        // The comment starts at 3 + 90 + 4 = 97, so these are offsets 125 and 126. They overwrite
        // the comment's last two bytes, leaving 28 for its text.
        b[3 + 30 * 3 + 4 + 28] = 0;
        b[3 + 30 * 3 + 4 + 29] = uint8_t(t.Track);
    }
    b.push_back(12);  // genre
    return b;
}

Bytes mpegFrames(const MpegHeader& header, size_t frameLength, size_t count) {
    Bytes b;
    b.reserve(frameLength * count);
    for (size_t i = 0; i < count; ++i) {
        b.insert(b.end(), header.begin(), header.end());
        // frameLength must be at least 4, since the subtraction is unsigned.
        b.insert(b.end(), frameLength - header.size(), 0);
    }
    return b;
}

Bytes xingFrame(const MpegHeader& header, size_t frameLength, size_t xingAt, const std::string& id, uint32_t frames) {
    Bytes b = mpegFrames(header, frameLength, 1);
    Bytes x;
    append(x, id);
    putU32be(x, 1);  // flags: the frame count is present
    putU32be(x, frames);
    // The frame must have room for the id and eight more bytes from xingAt on.
    std::copy(x.begin(), x.end(), b.begin() + long(xingAt));
    return b;
}

Bytes vbriFrame(const MpegHeader& header, size_t frameLength, uint32_t frames) {
    Bytes b = mpegFrames(header, frameLength, 1);
    Bytes v;
    append(v, "VBRI");
    putU16be(v, 1);       // version
    putU16be(v, 0);       // delay
    putU16be(v, 75);      // quality
    putU32be(v, 100000);  // bytes
    putU32be(v, frames);
    // The header sits 32 bytes after the four header bytes and is 18 bytes long, so frameLength
    // must be at least 54.
    std::copy(v.begin(), v.end(), b.begin() + 36);
    return b;
}

Bytes taggedMp3(uint8_t major) {
    // The explicit length keeps the embedded zeros: encoding 0, language, an empty description
    // with its terminator, then the text.
    Bytes comment = bytesOf(std::string("\0eng\0A comment", 14));
    Bytes b = id3Tag({major,
                      {},
                      {
                          id3Frame("TIT2", id3Text(0, std::string("Song title\0", 11)), major),
                          id3Frame("TPE1", id3Text(0, "Artist"), major),
                          id3Frame("TALB", id3Text(0, "Album"), major),
                          id3Frame(major == 4 ? "TDRC" : "TYER", id3Text(0, "2024"), major),
                          id3Frame("COMM", comment, major),
                      },
                      64});
    // Some audio frames, then the trailer at the end of the file.
    for (int i = 0; i < 4; ++i) append(b, Bytes{0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0});
    append(b, id3v1({"Song title", "Artist", "Album", "2024", "A comment", 3}));
    return b;
}

}  // namespace fixtures
