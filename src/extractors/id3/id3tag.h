#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "extractors/source/bytesource.h"

// The structure of an ID3 version 2 tag: its header and the one walk over its
// frames, shared by every reader that meets a tag (the MP3 readings, the MP3
// cover, and the tags that AIFF, WAV, FLAC and AAC files carry). The readers
// differ in how strictly they take a damaged tag; those differences are the
// walk's parameters, not copies of it.

// ID3v2.4 structure §3.1: "ID3", version, revision, flags, synchsafe size.
constexpr size_t tagHeaderSize = 10;
constexpr uint8_t flagUnsynchronisation = 0x80;
constexpr uint8_t flagExtendedHeader = 0x40;
constexpr uint8_t flagFooter = 0x10;
// ID3v2.4 structure §4: identifier, size, flags.
constexpr size_t frameHeaderSize = 10;
// ID3v2.2 §3.2: identifier and a 24-bit size.
constexpr size_t v22FrameHeaderSize = 6;

// How the tag size is taken. The tag readers ignore a stray top bit in a
// size byte; the cover locator refuses such a tag and one the data does not
// hold whole, as it hands the picture's bytes to a decoder.
enum class TagSizeReading { IgnoreTopBits, Strict };

struct Id3TagHeader {
    uint64_t Start = 0;  // where "ID3" stands
    uint8_t Major = 0;
    uint8_t Flags = 0;
    uint32_t Size = 0;         // the frames' bytes behind the header
    uint64_t DeclaredEnd = 0;  // Start + header + Size
    uint64_t End = 0;          // DeclaredEnd, cut to the limit the caller gave
    uint64_t Behind = 0;       // DeclaredEnd, and the footer of ID3v2.4 structure §3.4
};

// Reads the tag header at start, for a tag whose frames may reach up to limit
// (the data's end, a chunk's end, a reader's bound). False when there is no
// "ID3" there, or, read strictly, when a size byte has its top bit set or the
// tag does not end within limit.
bool readTagHeader(ByteSource& src, uint64_t start, uint64_t limit, TagSizeReading reading, Id3TagHeader& out);

// Four upper-case letters or digits.
bool isFrameId(const uint8_t* id);

// Where the first frame starts: behind the header, and behind the extended
// header when the flags announce one. Returns false when that does not fit.
bool firstFrameOffset(ByteSource& src, const Id3TagHeader& tag, uint64_t& off);

// Frame sizes of a 2.4 tag are synchsafe, but iTunes and others wrote plain
// 32-bit sizes under that version for years. As the mature readers do, the
// form is decided once per tag: plain only when the synchsafe walk breaks and
// the plain one gets through.
bool plainSizesIn24(ByteSource& src, uint64_t off, uint64_t tagEnd);

// One frame as the walk meets it.
struct Id3Frame {
    std::string_view Id;      // four characters, three for a six-byte header
    uint8_t FormatFlags = 0;  // the second flag byte (ID3v2.4 structure §4.1.2); 0 in 2.2
    uint64_t BodyOff = 0;
    uint32_t Size = 0;
    // False for a frame whose body runs past the tag's end: the walk stops
    // behind it, but a reader may still want the first bytes of a cover that
    // the declared tag holds.
    bool Whole = true;
};

// What a reader tolerates. The exact reading of an MP3 reads a version 2.2
// tag with ten-byte headers too, and takes any four bytes as an identifier;
// a zero identifier byte there is a frame like any other until its size ends
// the walk.
struct FrameWalkRules {
    bool TenByteHeadersIn22 = false;
    bool StopAtPadding = true;   // a zero byte where an identifier would start
    bool RequireFrameId = true;  // four upper-case letters or digits (not in 2.2)
};

// Why a walk ended.
enum class FrameWalkEnd {
    TagEnd,      // exactly at the tag's end
    ShortRest,   // fewer bytes left than a frame header
    Padding,     // a zero byte where an identifier would start
    BadId,       // not an identifier
    BadSize,     // a synchsafe size byte with its top bit set, or a size with its top bit set
    ZeroSize,    // a frame of no bytes
    Oversized,   // a body past the tag's end
    ReadFailed,  // the data ended
    Stopped,     // the visitor asked to stop
    NoFrames,    // the extended header does not fit
};
struct FrameWalkResult {
    FrameWalkEnd End = FrameWalkEnd::TagEnd;
    uint64_t At = 0;  // where the frame header that ended the walk starts
};

// The visitor returns false to end the walk.
using FrameVisitor = std::function<bool(const Id3Frame&)>;

// The frames of [off, tagEnd): ten-byte headers with synchsafe or plain sizes,
// or six-byte headers (ID3v2.2 §3.2). A frame reaching past tagEnd is handed to
// the visitor with Whole false, and ends the walk.
FrameWalkResult walkFramesFrom(ByteSource& src, uint64_t off, uint64_t tagEnd, bool sixByteHeaders, bool synchsafeSizes,
                               const FrameWalkRules& rules, const FrameVisitor& visit);

// Every frame of the tag, from its first on: six-byte headers for version 2.2
// (unless the rules say otherwise), and for 2.4 the size form decided once.
FrameWalkResult walkId3Frames(ByteSource& src, const Id3TagHeader& tag, const FrameWalkRules& rules,
                              const FrameVisitor& visit);
