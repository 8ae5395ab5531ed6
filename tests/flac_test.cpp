/*
 * Feeds hand-built byte blocks to the Vorbis comment parser and the FLAC reader and compares the
 * resulting keys with expected ones. The first group of tests calls parseVorbisComments on a bare
 * comment block, with no FLAC file around it. The second builds whole files and reads them through
 * parseFLAC, through flacPicture for the embedded picture, or through analyzeFile for a file on
 * disk. Damaged blocks are expected to keep the keys read before the damage.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "extractors/extractors.h"
#include "extractors/flac/flac.h"
#include "extractors/readable.h"
#include "extractors/vorbis/vorbiscomment.h"
#include "support/audio_fixtures.h"
#include "support/id3_fixtures.h"
#include "support/parse.h"

using namespace fixtures;

namespace {

enum : uint8_t { streamInfoBlock = 0, paddingBlock = 1, commentBlock = 4, pictureBlock = 6 };

// Starts with SOI and ends with EOI but holds no image. It contains zero bytes, so it must be
// compared by length and never as a C string.
const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 0xFF, 0xD9};

Info flac(const Bytes& b) { return parseBytes(parseFLAC, b); }

// The parser gets a view into block, so block has to stay a named local that outlives the call.
Info comments(const std::string& vendor, const std::vector<std::string>& fields) {
    const Bytes block = vorbisComments(vendor, fields);
    Info out;
    parseVorbisComments({block.data(), block.size()}, out);
    return out;
}

}  // namespace

TEST(VorbisComments, FieldsAndKeys) {
    // Field names match in any case, and the two artists join in order as "One; Two". TRACKTOTAL
    // completes "3" to "3/12", while DISCNUMBER already carries a total, so DISCTOTAL=5 changes
    // nothing. The blank second TITLE must not disturb "Song".
    const Info got = comments(
        "libVendor 1.0", {"TITLE=Song", "artist=One", "Artist=Two", "ALBUM=Record", "ALBUMARTIST=Band", "TRACKNUMBER=3",
                          "TRACKTOTAL=12", "DISCNUMBER=1/2", "DISCTOTAL=5", "DATE=2021-05-04", "GENRE=Jazz",
                          "COMPOSER=C", "DESCRIPTION=About it", "NOEQUALSIGN", "UNKNOWN=x", "TITLE=  "});
    // The whole map is compared, so a key made from NOEQUALSIGN or UNKNOWN would fail the test as
    // well.
    const Info expected = {
        {"Title", "Song"}, {"Artist", "One; Two"},  {"Album", "Record"},          {"Album Artist", "Band"},
        {"Track", "3/12"}, {"Disc", "1/2"},         {"Year", "2021-05-04"},       {"Genre", "Jazz"},
        {"Composer", "C"}, {"Comment", "About it"}, {"Encoder", "libVendor 1.0"},
    };
    EXPECT_EQ(got, expected);
    // An ENCODER field names the encoder in place of the vendor string.
    EXPECT_EQ(comments("libVendor", {"encoder=Tool 2"}).at("Encoder"), "Tool 2");
    // Ill-formed UTF-8 is replaced, never passed on.
    EXPECT_EQ(comments("", {"TITLE=a\xFF"}).at("Title"), "a\xEF\xBF\xBD");
}

TEST(VorbisComments, TruncatedAndHostileBlocks) {
    // A field that does not fit ends the walk; the fields before it stay.
    Bytes block = vorbisComments("v", {"TITLE=Kept", "ARTIST=Lost"});
    // The length written before ARTIST=Lost stays as it was, so it now promises more bytes than
    // the block has left.
    block.resize(block.size() - 2);
    Info got;
    parseVorbisComments({block.data(), block.size()}, got);
    EXPECT_EQ(got.at("Title"), "Kept");
    EXPECT_EQ(got.count("Artist"), 0u);
    // A count far beyond the fields, and a vendor length past the block.
    Bytes lying = vorbisComments("v", {"TITLE=T"});
    // The vendor length takes bytes 0 to 3 and "v" byte 4, so the field count lies in bytes 5 to
    // 8. All ones make it 4294967295.
    lying[5] = lying[6] = lying[7] = lying[8] = 0xFF;
    // Without this, the Title of the call before could stand in for one the parser failed to read.
    got.clear();
    parseVorbisComments({lying.data(), lying.size()}, got);
    EXPECT_EQ(got.at("Title"), "T");
    Bytes badVendor = vorbisComments("v", {});
    // The low byte of the vendor length goes from 1 to 255, past the end of the block. Nothing
    // behind the vendor can be located then, so no key is expected.
    badVendor[0] = 0xFF;
    got.clear();
    parseVorbisComments({badVendor.data(), badVendor.size()}, got);
    EXPECT_TRUE(got.empty());
}

TEST(VorbisComments, MillionFieldsAreBounded) {
    std::vector<std::string> fields(1000000, "ARTIST=x");
    const auto start = std::chrono::steady_clock::now();
    // Each field read adds one "x", and each after the first also a two-byte "; ", so n fields
    // give n + 2(n - 1) = 3n - 2 bytes. Three would give "x; x; x", 7 bytes.
    const Info got = comments("v", fields);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Only the first fields are read: the joined value stays small.
    EXPECT_EQ(got.at("Artist").size(), maxVorbisComments * 3 - 2);
    // The time includes building the block inside comments(), so the limit is a loose one.
    EXPECT_LT(seconds, 10.0);
}

TEST(Flac, BlocksGiveTheKeys) {
    // 44100 * 75 samples at 44100 Hz last 75 seconds, shown as 0:01:15. The audio size works out
    // as 9375 * 2 * 100 = 1875000 bytes, and 1875000 * 8 / 75 is 200000 bits per second.
    const Bytes b = flacFile({{streamInfoBlock, streamInfo(44100, 2, 16, 44100 * 75)},
                              {paddingBlock, Bytes(300, 0)},
                              {commentBlock, vorbisComments("reference libFLAC 1.4.2", {"TITLE=T", "TRACKNUMBER=4"})},
                              {pictureBlock, flacPictureBody("image/jpeg", jpeg)}},
                             75 * 1000 / 8 * 2 * 100);  // 200 kbps of audio bytes
    const Info expected = {
        {"Format", "FLAC audio"},
        {"Audio Codec", "FLAC"},
        {"Sample Rate", "44100"},
        {"Channels", "2"},
        {"Bits Per Sample", "16"},
        {"Duration", "0:01:15"},
        {"Title", "T"},
        {"Track", "4"},
        {"Encoder", "reference libFLAC 1.4.2"},
        {"Picture MIME Type", "image/jpeg"},
        {"Audio Bitrate", "200 kbps"},
    };
    EXPECT_EQ(flac(b), expected);
    MemoryReader r(b);
    EmbeddedPicture p;
    ASSERT_TRUE(flacPicture(r, p));
    EXPECT_EQ(p.Bytes, std::string(jpeg.begin(), jpeg.end()));
}

TEST(Flac, StreamInfoFields) {
    // 20-bit rates, 8 channels, 24 and 32 bits, a 36-bit sample count, an unknown total.
    const struct {
        // 655350 needs all 20 bits of the rate field, so a reader that took only 16 of them would
        // show a wrong rate.
        uint32_t Rate;
        unsigned Channels, Bits;
        // The first case has 96000 * 3600 * 30 = 10368000000 samples, more than 32 bits hold, so
        // the upper bits of the count must be read too. The ull suffix keeps the product itself
        // from overflowing.
        uint64_t Samples;
        // Null where no Duration key is expected, as for a total of 0 samples.
        const char* Duration;
    } cases[] = {
        {96000, 8, 24, 96000ull * 3600 * 30, "30:00:00"},
        {655350, 1, 32, 655350, "1.00 s"},
        {8000, 1, 8, 0, nullptr},
    };
    for (const auto& c : cases) {
        const Info got = flac(flacFile({{streamInfoBlock, streamInfo(c.Rate, c.Channels, c.Bits, c.Samples)}}));
        EXPECT_EQ(got.at("Sample Rate"), std::to_string(c.Rate));
        EXPECT_EQ(got.at("Channels"), std::to_string(c.Channels));
        EXPECT_EQ(got.at("Bits Per Sample"), std::to_string(c.Bits));
        EXPECT_EQ(got.count("Duration") ? got.at("Duration") : "", c.Duration ? c.Duration : "");
    }
}

TEST(Flac, BehindAnId3Tag) {
    Bytes b = id3Tag(
        {3, {}, {id3Frame("TIT2", id3Text(0, "Id3 title"), 3), id3Frame("TPE1", id3Text(0, "Id3 artist"), 3)}, 20});
    append(b, flacFile({{streamInfoBlock, streamInfo(44100, 2, 16, 44100)},
                        {commentBlock, vorbisComments("v", {"TITLE=Comment title"})}}));
    MemoryReader r(b);
    // Recognition has to look behind the ID3 tag, since the file's first bytes are the tag's and
    // not the FLAC marker.
    const ReadableFormat* f = findReadableFormat(r);
    // An ASSERT, because the next check dereferences f.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->parse, &parseFLAC);
    const Info got = flac(b);
    EXPECT_EQ(got.at("Format"), "FLAC audio");
    // The Vorbis comments win; the tag fills what they leave out.
    EXPECT_EQ(got.at("Title"), "Comment title");
    EXPECT_EQ(got.at("Artist"), "Id3 artist");
    EXPECT_EQ(got.at("Duration"), "1.00 s");
}

// The exact reading of an ID3-prefixed FLAC stays its MP3 family's; only the
// readable reading knows it is FLAC.
TEST(Flac, ExactReadingStaysTheFamilys) {
    Bytes b = id3Tag({3, {}, {id3Frame("TIT2", id3Text(0, "Id3 title"), 3)}});
    append(b, flacFile({{streamInfoBlock, streamInfo(44100, 2, 16, 44100)}}));
    TempDir dir;
    const std::string path = dir.path("song.flac");
    writeFile(path, b);
    const Meta m = analyzeFile(path);
    // The raw map must equal what the MP3 parser gives for the same bytes, though the file is
    // named .flac; the decoded map below is where FLAC shows.
    EXPECT_EQ(m.Info, parseBytes(parseMP3, b));
    EXPECT_EQ(m.Decoded.at("Format"), "FLAC audio");
    EXPECT_EQ(m.Decoded.at("Title"), "Id3 title");
}

TEST(Flac, DamagedBlocks) {
    // A block length past the file ends the walk: what came before stays.
    Bytes past = flacFile(
        {{streamInfoBlock, streamInfo(44100, 2, 16, 44100)}, {commentBlock, vorbisComments("v", {"TITLE=T"})}});
    // Skips the 4-byte marker, the 4-byte block header, the 34 bytes of STREAMINFO and the next
    // block's type byte. That lands on the top byte of the comment block's 24-bit length, which
    // becomes at least 0x7F0000, about 8 MB.
    past[4 + 4 + 34 + 1] = 0x7F;
    Info got = flac(past);
    EXPECT_EQ(got.at("Sample Rate"), "44100");
    EXPECT_EQ(got.count("Title"), 0u);
    EXPECT_EQ(got.count("Audio Bitrate"), 0u);
    // A short STREAMINFO, a picture that is no JPEG or PNG, thousands of blocks.
    EXPECT_EQ(flac(flacFile({{streamInfoBlock, Bytes(10, 0)}})).count("Sample Rate"), 0u);
    const Bytes gif = flacFile({{pictureBlock, flacPictureBody("image/gif", bytesOf("GIF89a"))}});
    MemoryReader r(gif);
    EmbeddedPicture p;
    EXPECT_FALSE(flacPicture(r, p));
    // An empty padding block is just its 4-byte header, so this many still make a small file. The
    // title behind them is expected to stay unread.
    std::vector<std::pair<uint8_t, Bytes>> many(100000, {paddingBlock, Bytes{}});
    many.push_back({commentBlock, vorbisComments("v", {"TITLE=Far"})});
    EXPECT_EQ(flac(flacFile(many)).count("Title"), 0u);
}
