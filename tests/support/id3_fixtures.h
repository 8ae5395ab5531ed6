#pragma once
#include <array>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace fixtures {

// One ID3 version 2 frame; its size is synchsafe for major version 4 and a
// plain big-endian number otherwise.
Bytes id3Frame(const std::string& id, const Bytes& body, uint8_t major);
// A text frame's body: the encoding byte, then the text as given.
Bytes id3Text(uint8_t encoding, const std::string& text);

// An ID3 version 2 tag: header, the extended header if given (with flag 0x40
// set), the frames, then padding zero bytes.
struct Id3Tag {
    uint8_t Major = 3;
    Bytes ExtendedHeader;
    std::vector<Bytes> Frames;
    size_t Padding = 0;
};
Bytes id3Tag(const Id3Tag& tag);

// The 128-byte ID3 version 1 trailer. A track number above 0 is written the
// version 1.1 way: a zero byte at offset 125 and the track at 126.
struct Id3v1 {
    std::string Title, Artist, Album, Year, Comment;
    int Track = 0;
};
Bytes id3v1(const Id3v1& t);

// MPEG audio frames: count frames of frameLength bytes, each its four header
// bytes then zeros (a valid stream for reading headers).
using MpegHeader = std::array<uint8_t, 4>;
Bytes mpegFrames(const MpegHeader& header, size_t frameLength, size_t count);
// One layer III frame carrying a LAME header ("Xing" or "Info") at xingAt
// with the frame count, or a VBRI header with it.
Bytes xingFrame(const MpegHeader& header, size_t frameLength, size_t xingAt, const std::string& id, uint32_t frames);
Bytes vbriFrame(const MpegHeader& header, size_t frameLength, uint32_t frames);

// A tag with title, artist, album, year and comment frames and a trailer.
Bytes taggedMp3(uint8_t major);

}  // namespace fixtures
