#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extractors/extractors.h"
#include "extractors/id3/id3picture.h"
#include "extractors/id3/id3reader.h"
#include "extractors/id3/id3tag.h"
#include "extractors/source/bytesource.h"
#include "support/id3_fixtures.h"
#include "support/riff_fixtures.h"

using namespace fixtures;

namespace {

struct Walked {
    FrameWalkEnd End;
    std::vector<std::string> Ids;  // each visited frame, "!" behind one not whole
};

Walked walk(const Bytes& tagBytes, const FrameWalkRules& rules) {
    MemoryReader r(tagBytes);
    ByteSource src(r, tagBytes.size());
    Id3TagHeader tag;
    EXPECT_TRUE(readTagHeader(src, 0, src.size(), TagSizeReading::IgnoreTopBits, tag));
    Walked w;
    w.End = walkId3Frames(src, tag, rules, [&](const Id3Frame& f) {
                w.Ids.push_back(std::string(f.Id) + (f.Whole ? "" : "!"));
                return true;
            }).End;
    return w;
}

FrameWalkRules exactRules() {
    FrameWalkRules r;
    r.TenByteHeadersIn22 = true;
    r.StopAtPadding = false;
    r.RequireFrameId = false;
    return r;
}

Bytes text3(const std::string& id, const std::string& s) { return id3Frame(id, id3Text(0, s), 3); }

}  // namespace

// The one walk, under the rules of the cover locator (strict) and of the
// exact reading: where each ends and what each visits.
TEST(Id3Walk, EndsAndRules) {
    Bytes bogusId = text3("TIT2", "A");
    append(bogusId, text3("ti t", "B"));
    Bytes zeroId = text3("TIT2", "A");
    append(zeroId, Bytes{0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 'x', 'y'});
    const struct {
        const char* What;
        Bytes Tag;
        FrameWalkRules Rules;
        FrameWalkEnd End;
        std::vector<std::string> Ids;
    } cases[] = {
        {"to the tag's end",
         id3Tag({3, {}, {text3("TIT2", "A"), text3("TPE1", "B")}}),
         {},
         FrameWalkEnd::TagEnd,
         {"TIT2", "TPE1"}},
        {"padding", id3Tag({3, {}, {text3("TIT2", "A")}, 40}), {}, FrameWalkEnd::Padding, {"TIT2"}},
        {"padding read as a frame by the exact rules",
         id3Tag({3, {}, {text3("TIT2", "A")}, 40}),
         exactRules(),
         FrameWalkEnd::ZeroSize,
         {"TIT2"}},
        {"a bad identifier ends the strict walk", id3Tag({3, {}, {bogusId}}), {}, FrameWalkEnd::BadId, {"TIT2"}},
        {"and is a frame to the exact one",
         id3Tag({3, {}, {bogusId}}),
         exactRules(),
         FrameWalkEnd::TagEnd,
         {"TIT2", "ti t"}},
        {"a zero identifier with a size",
         id3Tag({3, {}, {zeroId}}),
         exactRules(),
         FrameWalkEnd::TagEnd,
         {"TIT2", std::string(4, '\0')}},
        {"six-byte headers in 2.2",
         id3Tag({2, {}, {{'T', 'T', '2', 0, 0, 2, 0, 'A'}}}),
         {},
         FrameWalkEnd::TagEnd,
         {"TT2"}},
        {"ten-byte headers in 2.2 for the exact reading",
         id3Tag({2, {}, {{'T', 'T', '2', 0, 0, 2, 0, 'A'}}}),
         exactRules(),
         FrameWalkEnd::ShortRest,
         {}},
        {"a synchsafe size byte with its top bit",
         id3Tag({4, {}, {{'T', 'I', 'T', '2', 0, 0, 0, 0x81, 0, 0, 0}}}),
         {},
         FrameWalkEnd::BadSize,
         {}},
    };
    for (const auto& c : cases) {
        const Walked w = walk(c.Tag, c.Rules);
        EXPECT_EQ(w.End, c.End) << c.What;
        EXPECT_EQ(w.Ids, c.Ids) << c.What;
    }
    // A body past the tag's end is visited as not whole, and ends the walk.
    Bytes cut = id3Tag({3, {}, {text3("TIT2", "A"), text3("APIC", "0123456789")}});
    cut.resize(cut.size() - 4);
    cut[9] = uint8_t(cut.size() - tagHeaderSize);
    const Walked w = walk(cut, {});
    EXPECT_EQ(w.End, FrameWalkEnd::Oversized);
    EXPECT_EQ(w.Ids, (std::vector<std::string>{"TIT2", "APIC!"}));
}

// The tag reader ignores a stray top bit in the tag size; the cover locator
// refuses such a tag, and one the data does not hold whole.
TEST(Id3Walk, TagSizeLenientForTextStrictForCovers) {
    Bytes tag = id3Tag({3, {}, {text3("TIT2", "Title")}});
    MemoryReader r(tag);
    ByteSource src(r, tag.size());
    Id3TagHeader h;
    ASSERT_TRUE(readTagHeader(src, 0, src.size(), TagSizeReading::Strict, h));
    EXPECT_EQ(h.End, tag.size());
    EXPECT_FALSE(readTagHeader(src, 0, tag.size() - 1, TagSizeReading::Strict, h));
    ASSERT_TRUE(readTagHeader(src, 0, tag.size() - 1, TagSizeReading::IgnoreTopBits, h));
    EXPECT_EQ(h.End, tag.size() - 1);
    tag[7] |= 0x80;
    MemoryReader r2(tag);
    ByteSource src2(r2, tag.size());
    EXPECT_FALSE(readTagHeader(src2, 0, src2.size(), TagSizeReading::Strict, h));
    ASSERT_TRUE(readTagHeader(src2, 0, src2.size(), TagSizeReading::IgnoreTopBits, h));
    EXPECT_EQ(h.DeclaredEnd, tag.size());
}

// A tag inside another file reads as it does at the start of an MP3.
TEST(Id3Walk, TagAtAnOffsetReadsAsAtTheStart) {
    const Bytes tag = id3Tag({4,
                              {},
                              {id3Frame("TIT2", id3Text(3, "T\xC3\xADtulo"), 4), id3Frame("TCON", id3Text(0, "17"), 4),
                               id3Frame("APIC", bytesOf(std::string("\0image/png\0\3\0\x89PNG\r\n\x1A\n", 21)), 4)},
                              8});
    MemoryReader atStart(tag);
    Info raw, expected;
    parseMP3(atStart, raw, expected);
    Bytes inside(100, 'x');
    append(inside, tag);
    append(inside, Bytes(50, 'y'));
    MemoryReader r(inside);
    ByteSource src(r, inside.size());
    Info raw2, decoded;
    EXPECT_EQ(readId3v2(src, 100, 100 + tag.size(), raw2, decoded), 100 + tag.size());
    EXPECT_EQ(decoded, expected);
    EXPECT_EQ(decoded.at("Genre"), "Rock");
    PictureLocation at;
    ASSERT_TRUE(locateId3Picture(src, 100, 100 + tag.size(), at));
    EXPECT_EQ(inside[at.Offset], 0x89);
    // The limit of its container holds: a chunk cut short holds no cover.
    EXPECT_FALSE(locateId3Picture(src, 100, 100 + tag.size() - 1, at));
}

// A WAVE file's id3 chunk, behind the samples, fills the readable keys its
// INFO list leaves unset; the exact reading never shows it.
TEST(Id3Walk, WavId3ChunkFillsTheReadableReading) {
    Bytes b = riffFile("WAVE",
                       {riffChunk("fmt ", fmtBody(1, 2, 44100, 16)), infoList({{"INAM", "Info title"}}),
                        riffChunk("data", Bytes(1000, 0)),
                        riffChunk("id3 ", id3Tag({3, {}, {text3("TIT2", "Tag title"), text3("TPE1", "Tag artist")}}))});
    MemoryReader r(b);
    Info raw, decoded;
    parseRIFF(r, raw, decoded);
    EXPECT_EQ(decoded.at("Title"), "Info title");
    EXPECT_EQ(decoded.at("Artist"), "Tag artist");
    EXPECT_EQ(raw.count("Artist"), 0u);
    EXPECT_EQ(raw.count("ID3 Version"), 0u);
}
