/*
 * Checks the AIFF parser against files built in memory, from well-formed ones to damaged ones.
 * Each file is put together from chunks by the fixtures, parsed through aiff(), and the resulting
 * keys are compared with expected text. The tests also cover the 80-bit sample rate decoder on its
 * own, format recognition and the extraction of an embedded picture. A missing key is checked with
 * count(), since at() would throw.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "extractors/aiff/aiff.h"
#include "extractors/readable.h"
#include "support/audio_fixtures.h"
#include "support/id3_fixtures.h"
#include "support/parse.h"

using namespace fixtures;

namespace {

Info aiff(const Bytes& b) { return parseBytes(parseAIFF, b); }

}  // namespace

// The round trip can demand exact equality because the format's 64-bit mantissa holds all 53 bits
// of a double.
TEST(Aiff, ExtendedSampleRates) {
    for (double rate : {8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 0.5, 1e300}) {
        const Bytes b = extended80Of(rate);
        EXPECT_EQ(extended80(b.data()), rate) << rate;
    }
    // 44100 as writers store it: exponent 0x400E, mantissa 0xAC44 << 48.
    const uint8_t cd[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    // The exponent 0x400E less the bias 16383 is 15, and the mantissa is 44100 * 2^48. Scaled by
    // 2^(15 - 63) that gives 44100 exactly.
    EXPECT_EQ(extended80(cd), 44100.0);
    const uint8_t zero[10] = {};
    EXPECT_EQ(extended80(zero), 0.0);
    const uint8_t infinity[10] = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::isnan(extended80(infinity)));
    // The largest finite exponent, 0x7FFE, means 2^16383, far past the range of a double. The
    // decoder must give NaN here, not infinity.
    const uint8_t huge[10] = {0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::isnan(extended80(huge)));
    // The same number as cd with the sign bit set: 0x400E becomes 0xC00E.
    const uint8_t negative[10] = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(extended80(negative), -44100.0);
}

TEST(Aiff, ChunksGiveTheKeys) {
    const Bytes b =
        aiffFile("AIFF", {iffChunk("COMM", commBody(2, 44100 * 90, 16, 44100)), iffChunk("NAME", bytesOf("Name")),
                          iffChunk("AUTH", bytesOf("Auth")), iffChunk("(c) ", bytesOf("2024 Someone")),
                          iffChunk("ANNO", bytesOf("Odd")), iffChunk("SSND", Bytes(1001, 0))});
    // Derived values: 44100 * 90 frames at 44100 Hz last 90 seconds, shown as 0:01:30, and 2
    // channels * 16 bits * 44100 is 1411200 bits a second, shown as 1411 kbps.
    const Info expected = {
        {"Format", "AIFF audio"},       {"Audio Codec", "PCM"},   {"Channels", "2"},
        {"Bits Per Sample", "16"},      {"Sample Rate", "44100"}, {"Duration", "0:01:30"},
        {"Audio Bitrate", "1411 kbps"}, {"Title", "Name"},        {"Artist", "Auth"},
        {"Copyright", "2024 Someone"},  {"Comment", "Odd"},
    };
    EXPECT_EQ(aiff(b), expected);
    MemoryReader r(b);
    EXPECT_EQ(findReadableFormat(r)->parse, &parseAIFF);
}

TEST(Aiff, AifcCompressionAndId3Chunk) {
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0xFF, 0xD9};
    // The length 14 is needed because the text starts with a NUL and would otherwise be read as
    // empty. The bytes are the encoding, the MIME type, picture type 3 and an empty description.
    Bytes pic = bytesOf(std::string("\0image/jpeg\0\3\0", 14));
    append(pic, jpeg);
    const Bytes tag = id3Tag({3, {}, {id3Frame("TIT2", id3Text(0, "Tag title"), 3), id3Frame("APIC", pic, 3)}});
    const Bytes b =
        aiffFile("AIFC", {iffChunk("COMM", commBody(1, 8000, 16, 8000, "ulaw", "\xB5law 2:1")),
                          iffChunk("NAME", bytesOf("Name")), iffChunk("SSND", Bytes(64, 0)), iffChunk("ID3 ", tag)});
    const Info got = aiff(b);
    EXPECT_EQ(got.at("Format"), "AIFF-C audio");
    EXPECT_EQ(got.at("Audio Codec"), "\xC2\xB5-law");
    EXPECT_EQ(got.at("Duration"), "1.00 s");
    // The ID3 tag wins over the NAME chunk.
    EXPECT_EQ(got.at("Title"), "Tag title");
    EXPECT_EQ(got.at("Picture MIME Type"), "image/jpeg");
    // For a compression code such as QDM2 the name stored in the file is shown, whereas "ulaw"
    // above gets a fixed name in place of its stored text.
    EXPECT_EQ(aiff(aiffFile("AIFC", {iffChunk("COMM", commBody(1, 1, 16, 8000, "QDM2", "QDesign"))})).at("Audio Codec"),
              "QDesign");
    MemoryReader r(b);
    EmbeddedPicture p;
    ASSERT_TRUE(aiffPicture(r, p));
    EXPECT_EQ(p.Bytes, std::string(jpeg.begin(), jpeg.end()));
}

TEST(Aiff, DamagedAndHostileForms) {
    // A chunk size past the file: the chunk is read as far as the file holds
    // it, and the walk ends behind it.
    Bytes past = aiffFile("AIFF", {iffChunk("COMM", commBody(2, 10, 16, 44100)), iffChunk("NAME", bytesOf("N"))});
    // The first chunk starts behind the 12-byte file header and its size follows the 4-byte id, so
    // this sets the top byte of the COMM size. NAME then lies inside the claimed extent and gives
    // no title.
    past[12 + 4] = 0x7F;
    Info got = aiff(past);
    EXPECT_EQ(got.at("Channels"), "2");
    EXPECT_EQ(got.count("Title"), 0u);
    // A short COMM, a zero and an infinite rate.
    EXPECT_EQ(aiff(aiffFile("AIFF", {iffChunk("COMM", Bytes(10, 0))})).count("Channels"), 0u);
    Bytes inf = commBody(2, 10, 16, 0);
    // The rate starts at byte 8 of COMM, after channels (2), frames (4) and bits (2). An exponent
    // of all ones over a zero mantissa is infinity.
    inf[8] = 0x7F, inf[9] = 0xFF;
    EXPECT_EQ(aiff(aiffFile("AIFF", {iffChunk("COMM", inf)})).count("Duration"), 0u);
    EXPECT_EQ(aiff(aiffFile("AIFF", {iffChunk("COMM", commBody(2, 10, 16, 0))})).count("Sample Rate"), 0u);
    // 200000 empty chunks before the COMM: the walk gives up first.
    std::vector<Bytes> many(200000, iffChunk("JUNK", {}));
    many.push_back(iffChunk("COMM", commBody(2, 10, 16, 44100)));
    const auto start = std::chrono::steady_clock::now();
    // The valid COMM comes last, so a missing Channels key shows that the walk stopped before it.
    EXPECT_EQ(aiff(aiffFile("AIFF", many)).count("Channels"), 0u);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
}

TEST(Aiff, CommentsChunk) {
    // Count, then time stamp, marker, length and text, padded to even.
    auto comment = [](const std::string& text) {
        // The length field counts the text alone, not the pad byte. "First" has 5 bytes and is
        // padded to 6, so a reader that ignored the padding would misread "Second".
        Bytes c = {0, 0, 0, 1, 0, 0, 0, static_cast<uint8_t>(text.size())};
        append(c, bytesOf(text));
        if (text.size() & 1) c.push_back(0);
        return c;
    };
    Bytes two = {0, 2};
    append(two, comment("First"));
    append(two, comment("Second"));
    EXPECT_EQ(aiff(aiffFile("AIFF", {iffChunk("COMT", two)})).at("Comment"), "First; Second");
    // An annotation comes first; a count past the chunk reads what is there.
    Bytes over = {0xFF, 0xFF};
    append(over, comment("Only"));
    EXPECT_EQ(aiff(aiffFile("AIFF", {iffChunk("COMT", over)})).at("Comment"), "Only");
    EXPECT_EQ(aiff(aiffFile("AIFF", {iffChunk("ANNO", bytesOf("Anno")), iffChunk("COMT", two)})).at("Comment"), "Anno");
}
