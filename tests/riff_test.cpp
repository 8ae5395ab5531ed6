/*
 * Checks the RIFF parser by building small files in memory, parsing them and comparing the
 * resulting key and value maps. The helpers assemble byte vectors from nested chunks; parse runs
 * the form of parseRIFF with one output, decodedOf the form with two, and the duration tests use
 * the latter. Expected maps are compared whole where stray keys matter, so an extra key fails as
 * surely as a missing one. Two tests write a 40 MiB file to disk and count the bytes fetched, to
 * show that sample data is skipped and not read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "extractors/duration.h"
#include "extractors/extractors.h"
#include "platform/file.h"
#include "support/parse.h"
#include "support/riff_fixtures.h"

using namespace fixtures;

namespace {

Info parse(const Bytes& b) { return parseBytes(parseRIFF, b); }

// Each sub-chunk must already be complete, with its header and any pad byte, because the bodies
// are joined as they stand behind the four-byte list type. With no sub-chunks the body is the type
// alone.
Bytes list(const std::string& type, const std::vector<Bytes>& subChunks) {
    Bytes body = bytesOf(type);
    for (const Bytes& c : subChunks) append(body, c);
    return riffChunk("LIST", body);
}

// The raw map is dropped; the decoded one holds the duration and also the text tags such as Title.
Info decodedOf(const Bytes& b) {
    MemoryReader r(b);
    Info raw, decoded;
    parseRIFF(r, raw, decoded);
    return decoded;
}

// A format chunk body with the given average bytes per second.
// A compressed format (MS ADPCM), whose duration only the header's average
// bytes per second tells.
Bytes fmtWithRate(uint32_t bytesPerSecond, uint16_t tag = 0x0002) {
    Bytes f = fmtBody(tag, 2, 44100, 16);
    // The field is little-endian at offset 8 of the body: 176400 is 0x2B110, so the bytes become
    // 10 B1 02 00. The block alignment at offsets 12 and 13 keeps its value from fmtBody, which
    // the fixed-rate tests depend on.
    f[8] = uint8_t(bytesPerSecond), f[9] = uint8_t(bytesPerSecond >> 8), f[10] = uint8_t(bytesPerSecond >> 16),
    f[11] = uint8_t(bytesPerSecond >> 24);
    return f;
}

// A file whose top level ends in a data chunk header declaring size, then
// holding only the bytes given.
Bytes declaredData(const std::vector<Bytes>& chunks, uint32_t size, size_t held) {
    // The data chunk is appended after riffFile has finished, so nothing written earlier is
    // adjusted for it. That lets the declared size and the held bytes disagree freely.
    Bytes b = riffFile("WAVE", chunks);
    append(b, "data");
    putU32le(b, size);
    append(b, Bytes(held, 0));
    return b;
}

// Matches fmtBody(1, 2, 44100, 16); tests that add tags copy it first.
const Info pcmFormat = {{"Audio Format", "1"}, {"Channels", "2"}, {"Sample Rate", "44100"}, {"Bits Per Sample", "16"}};

}  // namespace

TEST(WavInfo, PcmFileWithInfoList) {
    const Info expected = {
        {"Audio Format", "1"},     {"Channels", "2"},      {"Sample Rate", "44100"},
        {"Bits Per Sample", "16"}, {"Title", "Take five"}, {"Artist", "Quartet"},
        {"Date", "1959-07-01"},    {"Comment", "Live"},    {"Album", "Time Out"},
    };
    EXPECT_EQ(parse(pcmWav()), expected);
}

TEST(WavInfo, ShortFilesGiveNoKeys) {
    // The cuts fall around two boundaries: 12 bytes hold the RIFF header alone, and 19 are one
    // short of the 20 needed to hold the first chunk's header as well.
    for (size_t n : {0, 4, 11, 12, 19}) {
        Bytes b = pcmWav();
        b.resize(n);
        EXPECT_TRUE(parse(b).empty()) << n;
    }
}

TEST(WavInfo, FormatChunkSizes) {
    // The fields shown end at byte 16, so a body of 14 or 15 bytes gives no keys at all, not even
    // those for the fields it does hold. Longer bodies give the same four keys.
    const struct {
        size_t Size;
        bool Keys;
    } cases[] = {{14, false}, {15, false}, {16, true}, {18, true}, {40, true}};
    for (const auto& c : cases) {
        const Info info = parse(riffFile("WAVE", {riffChunk("fmt ", fmtBody(1, 2, 44100, 16, c.Size))}));
        EXPECT_EQ(info, c.Keys ? pcmFormat : Info{}) << c.Size;
    }
    // The numbers are shown as they stand, not as format names.
    const Info ext = parse(riffFile("WAVE", {riffChunk("fmt ", fmtBody(65534, 6, 4000000000u, 24, 40))}));
    // 4000000000 is above the largest signed 32-bit value, so a sample rate held as a signed
    // number would come out negative here.
    EXPECT_EQ(
        ext,
        (Info{{"Audio Format", "65534"}, {"Channels", "6"}, {"Sample Rate", "4000000000"}, {"Bits Per Sample", "24"}}));
}

TEST(WavInfo, AnyRiffFormIsRead) {
    // The hdrl list comes first, so the walk has to step over a list of another type to reach the
    // title.
    const Bytes avi = riffFile("AVI ", {list("hdrl", {riffChunk("avih", Bytes(56, 0))}), infoList({{"INAM", "Clip"}})});
    EXPECT_EQ(parse(avi), (Info{{"Title", "Clip"}}));
}

TEST(WavInfo, OddSizesArePadded) {
    // A 3-byte chunk and a 1-byte entry: each is followed by its pad byte.
    const Bytes b = riffFile("WAVE", {
                                         riffChunk("junk", Bytes{1, 2, 3}),
                                         infoList({{"ICMT", "x"}, {"INAM", "odd"}}),
                                         riffChunk("fmt ", fmtBody(1, 2, 44100, 16)),
                                     });
    // Were a pad byte not skipped, the next header would be read one byte early and the keys
    // behind it lost. The format chunk comes last, so its keys prove that both the outer walk and
    // the walk within the list stayed aligned.
    Info expected = pcmFormat;
    expected["Comment"] = "x";
    expected["Title"] = "odd";
    EXPECT_EQ(parse(b), expected);
}

TEST(WavInfo, OnlyInfoListsAreRead) {
    // The second chunk is a LIST of three bytes, too short for a list type, and the third is
    // empty. Neither may end the walk, since the artist comes after them.
    const Bytes b = riffFile("WAVE", {
                                         list("adtl", {riffChunk("INAM", bytesOf("label"))}),
                                         riffChunk("LIST", bytesOf("INF")),
                                         riffChunk("LIST", {}),
                                         riffChunk("INAM", bytesOf("top level")),
                                         infoList({{"IART", "Found"}}),
                                     });
    EXPECT_EQ(parse(b), (Info{{"Artist", "Found"}}));
}

TEST(WavInfo, InfoEntryTexts) {
    // Texts with NULs are built with an explicit length, because a plain literal would stop at the
    // first NUL. Spaces and NULs are trimmed from the end in any mixture, but not from the start
    // or the middle.
    const struct {
        const char* What;
        std::string Text;
        std::string Value;
    } cases[] = {
        {"NUL tail", std::string("Name\0", 5), "Name"},
        {"mixed NUL and space tail", std::string("Name \0 \0\0", 9), "Name"},
        {"leading spaces stay", "  Name", "  Name"},
        {"inner NUL stays", std::string("A\0B\0", 4), std::string("A\0B", 3)},
        {"tab tail stays", "Name\t", "Name\t"},
        {"empty entry", "", ""},
        {"only spaces", "   ", ""},
    };
    // The at call throws when the key is absent, so the rows with an empty value also prove that
    // an empty entry still stores its key.
    for (const auto& c : cases)
        EXPECT_EQ(parse(riffFile("WAVE", {infoList({{"INAM", c.Text}})})).at("Title"), c.Value) << c.What;
}

TEST(WavInfo, EntriesAndKeys) {
    // A repeated entry replaces the earlier value, within one list and across lists: First, then
    // Second, then Third. ISFT gives no key.
    const Bytes b = riffFile(
        "WAVE",
        {
            infoList(
                {{"INAM", "First"}, {"ISFT", "Encoder"}, {"ICRD", "2020"}, {"IPRD", "Product"}, {"INAM", "Second"}}),
            infoList({{"INAM", "Third"}}),
        });
    EXPECT_EQ(parse(b), (Info{{"Title", "Third"}, {"Date", "2020"}, {"Album", "Product"}}));
}

TEST(WavInfo, BadEntryEndsOnlyItsList) {
    Bytes pastList = riffChunk("IART", bytesOf("Artist"), 100);
    // The low bits hold the true length, 6, so a parser that masked off the top bit would wrongly
    // accept this entry.
    Bytes topBit = riffChunk("IART", bytesOf("Artist"), 0x80000006);
    for (const Bytes& bad : {pastList, topBit}) {
        const Bytes b = riffFile(
            "WAVE", {
                        list("INFO", {riffChunk("INAM", bytesOf("Kept")), bad, riffChunk("ICMT", bytesOf("lost"))}),
                        riffChunk("fmt ", fmtBody(1, 2, 44100, 16)),
                    });
        // Title was stored before the bad entry and stays, while the comment behind it is lost.
        // The format chunk is still found because the outer walk advances by the list's own size,
        // not by where its entries ended.
        Info expected = pcmFormat;
        expected["Title"] = "Kept";
        EXPECT_EQ(parse(b), expected);
    }
}

TEST(WavInfo, BadChunkEndsTheWalk) {
    const Bytes info = infoList({{"INAM", "Behind"}});
    // At the top level there is no enclosing size to resume from, so a bad size ends everything
    // behind it. In the last row the chunk's body and the list after it fill 4 + info.size()
    // bytes, and the declared size is one more than that.
    const struct {
        const char* What;
        Bytes Chunk;
    } cases[] = {
        {"size with its top bit set", riffChunk("junk", Bytes(4, 0), 0x80000000)},
        {"largest size without the top bit", riffChunk("junk", Bytes(4, 0), 0x7FFFFFFF)},
        {"body past the end", riffChunk("junk", Bytes(4, 0), 4 + info.size() + 1)},
    };
    for (const auto& c : cases) {
        Bytes b = riffFile("WAVE", {riffChunk("fmt ", fmtBody(1, 2, 44100, 16)), c.Chunk, info});
        EXPECT_EQ(parse(b), pcmFormat) << c.What;
    }
}

TEST(WavBytesRead, FortyMiBFileReadsOnlyItsHeaders) {
    TempDir dir;
    const std::string path = dir.path("long.wav");
    constexpr uint32_t dataSize = 40u << 20;
    Bytes head = riffFile("WAVE", {riffChunk("fmt ", fmtBody(1, 2, 44100, 16)), infoList({{"INAM", "Front"}})});
    append(head, "data");
    putU32le(head, dataSize);
    const uint64_t dataEnd = head.size() + uint64_t{dataSize};
    writeFile(path, head);
    // Extends the file with zeros up to the end of the declared samples, without building 40 MiB
    // in memory.
    std::filesystem::resize_file(fsPath(path), dataEnd);
    {
        // An INFO list behind the sample data lies past the 4 MiB bound.
        const Bytes tail = infoList({{"IART", "Behind"}});
        // Append mode puts the list exactly at dataEnd, and the enclosing block closes the stream
        // so that the bytes are flushed before the file is opened for reading.
        std::ofstream f(fsPath(path), std::ios::binary | std::ios::app);
        f.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
    }
    platform::InputFile in;
    ASSERT_TRUE(in.open(path));
    // Confirms that the tail was really written; otherwise the missing Artist key would prove
    // nothing.
    ASSERT_GT(in.size(), dataEnd);
    FileReader reader(in);
    Info info;
    parseRIFF(reader, info);
    Info expected = pcmFormat;
    expected["Title"] = "Front";
    EXPECT_EQ(info, expected);
    EXPECT_LT(reader.bytesFetched(), 64u * 1024);
    std::printf("40 MiB WAV: %llu bytes fetched\n", static_cast<unsigned long long>(reader.bytesFetched()));
}

TEST(WavDuration, DurationText) {
    // Below 30 s the text has two decimals, from there on whole seconds as h:mm:ss. Rounding comes
    // before the split into fields, so 3599.5 becomes 3600 and carries to 1:00:00. Negative,
    // non-finite and enormous values give an empty text.
    const struct {
        double Seconds;
        const char* Text;
    } cases[] = {
        {0, "0.00 s"},
        {0.004, "0.00 s"},
        {12.344, "12.34 s"},
        {29.994, "29.99 s"},
        {29.996, "30.00 s"},  // still below 30 s, so in seconds
        {30, "0:00:30"},
        {204.4, "0:03:24"},
        {204.5, "0:03:25"},
        {3599.5, "1:00:00"},
        {36061, "10:01:01"},
        {360000, "100:00:00"},
        {4294967295.0, "1193046:28:15"},
        {-0.5, ""},
        {std::nan(""), ""},
        {std::numeric_limits<double>::infinity(), ""},
        {1e300, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(durationText(c.Seconds), c.Text) << c.Seconds;
}

TEST(WavDuration, DataSizeOverAverageBytesPerSecond) {
    const Bytes fmt = riffChunk("fmt ", fmtWithRate(176400));
    // The duration is the data size over the header's rate: 441000 / 176400 = 2.5 s. When the
    // declared size exceeds what the file holds, the held bytes count instead: 17640 / 176400 =
    // 0.1 s.
    const struct {
        const char* What;
        Bytes File;
        const char* Duration;  // null: no key
    } cases[] = {
        {"short", riffFile("WAVE", {fmt, riffChunk("data", Bytes(441000, 0))}), "2.50 s"},
        {"empty data", riffFile("WAVE", {fmt, riffChunk("data", {})}), "0.00 s"},
        {"data before the format", riffFile("WAVE", {riffChunk("data", Bytes(88200, 0)), fmt}), "0.50 s"},
        {"the first data chunk counts",
         riffFile("WAVE", {fmt, riffChunk("data", Bytes(17640, 0)), riffChunk("data", Bytes(88200, 0))}), "0.10 s"},
        {"minutes", riffFile("WAVE", {riffChunk("fmt ", fmtWithRate(8000)), riffChunk("data", Bytes(8000 * 205, 0))}),
         "0:03:25"},
        {"a data chunk cut short counts what the file holds", declaredData({fmt}, 0x7FFFFFF0, 17640), "0.10 s"},
        {"a size with its top bit set too", declaredData({fmt}, 0xFFFFFFFF, 17640), "0.10 s"},
        {"no average bytes per second",
         riffFile("WAVE", {riffChunk("fmt ", fmtWithRate(0)), riffChunk("data", {1, 2})}), nullptr},
        {"no data chunk", riffFile("WAVE", {fmt, infoList({{"INAM", "x"}})}), nullptr},
        {"no format chunk", riffFile("WAVE", {riffChunk("data", Bytes(100, 0))}), nullptr},
        {"format chunk too short", riffFile("WAVE", {riffChunk("fmt ", Bytes(14, 1)), riffChunk("data", {1, 2})}),
         nullptr},
        {"a LIST of type data is no data chunk", riffFile("WAVE", {fmt, list("data", {})}), nullptr},
    };
    for (const auto& c : cases) {
        const Info decoded = decodedOf(c.File);
        if (c.Duration)
            EXPECT_EQ(decoded.count("Duration") ? decoded.at("Duration") : "(none)", c.Duration) << c.What;
        else
            EXPECT_EQ(decoded.count("Duration"), 0u) << c.What;
        // The form with one output must not give a duration, even for files where the other form
        // does.
        EXPECT_EQ(parse(c.File).count("Duration"), 0u) << c.What;
    }
}

TEST(WavDuration, FixedRateDataRunsAtSampleRateTimesBlockAlign) {
    // 44,100 frames of 4 bytes: one second, whatever the average-bytes field says.
    const Bytes second(176400, 0);
    Bytes extensible = fmtBody(0xFFFE, 2, 44100, 16, 40);
    // SubFormat starts at byte 24, after the 16 basic bytes, the 2-byte extension size, the 2-byte
    // valid bits and the 4-byte channel mask.
    extensible[24] = 0x01;  // SubFormat KSDATAFORMAT_SUBTYPE_PCM
    Bytes extensibleOther = fmtBody(0xFFFE, 2, 44100, 16, 40);
    extensibleOther[24] = 0x55;
    // With this rate the two rules give clearly different results: 176400 / 10000 = 17.64 s from
    // the field, against 1.00 s from the block alignment.
    extensibleOther[8] = 0x10, extensibleOther[9] = 0x27, extensibleOther[10] = 0, extensibleOther[11] = 0;  // 10,000
    const struct {
        const char* What;
        Bytes Format;
        const char* Duration;
    } cases[] = {
        {"PCM, average bytes 1", fmtWithRate(1, 0x0001), "1.00 s"},
        {"PCM, average bytes 0", fmtWithRate(0, 0x0001), "1.00 s"},
        {"IEEE float", fmtWithRate(7, 0x0003), "1.00 s"},
        {"A-law", fmtWithRate(7, 0x0006), "1.00 s"},
        {"mu-law", fmtWithRate(7, 0x0007), "1.00 s"},
        {"extensible PCM", extensible, "1.00 s"},
        {"extensible of a compressed format keeps the field", extensibleOther, "17.64 s"},
        {"compressed keeps the field", fmtWithRate(88200), "2.00 s"},
        {"PCM with no block alignment keeps the field",
         [] {
             Bytes f = fmtWithRate(88200, 0x0001);
             // With no block alignment the product would be zero and could not serve as a divisor,
             // so the field is used: 176400 / 88200 = 2 s.
             f[12] = f[13] = 0;
             return f;
         }(),
         "2.00 s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodedOf(riffFile("WAVE", {riffChunk("fmt ", c.Format), riffChunk("data", second)})).at("Duration"),
                  c.Duration)
            << c.What;
}

TEST(WavDuration, DataHeaderBehindTheBound) {
    // A 5 MiB chunk before the samples ends the walk inside the 4 MiB bound;
    // the data chunk's header behind it is read on its own, nothing else.
    const Bytes fmt = riffChunk("fmt ", fmtWithRate(176400));
    const Bytes pad = riffChunk("JUNK", Bytes(5u << 20, 0));
    EXPECT_EQ(decodedOf(declaredData({fmt, pad}, 352800, 352800)).at("Duration"), "2.00 s");
    // A header that straddles the bound.
    const size_t straddle = (4u << 20) - 12 - fmt.size() - 8 - 4;
    EXPECT_EQ(decodedOf(declaredData({fmt, riffChunk("JUNK", Bytes(straddle, 0))}, 176400, 176400)).at("Duration"),
              "1.00 s");
    // Behind a chunk that is not data, and two long chunks: no key.
    Bytes list5 = declaredData({fmt, pad}, 100, 100);
    // The data header starts 108 bytes from the end, 8 for itself and 100 held, so this turns its
    // id into one that is not data.
    std::copy_n("date", 4, list5.end() - 108);
    EXPECT_EQ(decodedOf(list5).count("Duration"), 0u);
    // The one header read behind the first long chunk is that of the second, so the data chunk is
    // never reached.
    Bytes twoLong = riffFile("WAVE", {fmt, pad, pad});
    append(twoLong, riffChunk("data", Bytes(100, 0)));
    EXPECT_EQ(decodedOf(twoLong).count("Duration"), 0u);
}

TEST(WavDuration, FortyMiBOfSamplesReadOnlyTheirHeader) {
    TempDir dir;
    const std::string path = dir.path("long.wav");
    constexpr uint32_t dataSize = 40u << 20;
    Bytes head = riffFile("WAVE", {riffChunk("fmt ", fmtBody(1, 2, 44100, 16)), infoList({{"INAM", "Front"}})});
    append(head, "data");
    putU32le(head, dataSize);
    writeFile(path, head);
    // The file ends exactly where the declared samples do, so the size counts in full.
    std::filesystem::resize_file(fsPath(path), head.size() + uint64_t{dataSize});
    platform::InputFile in;
    ASSERT_TRUE(in.open(path));
    FileReader reader(in);
    Info raw, decoded;
    parseRIFF(reader, raw, decoded);
    // Rounded to 238 whole seconds, which is 3 minutes and 58 seconds.
    EXPECT_EQ(decoded.at("Duration"), "0:03:58");  // 41943040 / 176400 = 237.8 s
    EXPECT_EQ(decoded.at("Title"), "Front");
    EXPECT_LT(reader.bytesFetched(), 64u * 1024);
}
