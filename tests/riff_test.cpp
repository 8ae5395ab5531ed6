#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "extractors/extractors.h"
#include "platform/file.h"
#include "support/parse.h"
#include "support/riff_fixtures.h"

using namespace fixtures;

namespace {

Info parse(const Bytes& b) { return parseBytes(parseRIFF, b); }

Bytes list(const std::string& type, const std::vector<Bytes>& subChunks) {
    Bytes body = bytesOf(type);
    for (const Bytes& c : subChunks) append(body, c);
    return riffChunk("LIST", body);
}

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
    for (size_t n : {0, 4, 11, 12, 19}) {
        Bytes b = pcmWav();
        b.resize(n);
        EXPECT_TRUE(parse(b).empty()) << n;
    }
}

TEST(WavInfo, FormatChunkSizes) {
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
    EXPECT_EQ(
        ext,
        (Info{{"Audio Format", "65534"}, {"Channels", "6"}, {"Sample Rate", "4000000000"}, {"Bits Per Sample", "24"}}));
}

TEST(WavInfo, AnyRiffFormIsRead) {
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
    Info expected = pcmFormat;
    expected["Comment"] = "x";
    expected["Title"] = "odd";
    EXPECT_EQ(parse(b), expected);
}

TEST(WavInfo, OnlyInfoListsAreRead) {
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
    for (const auto& c : cases)
        EXPECT_EQ(parse(riffFile("WAVE", {infoList({{"INAM", c.Text}})})).at("Title"), c.Value) << c.What;
}

TEST(WavInfo, EntriesAndKeys) {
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
    Bytes topBit = riffChunk("IART", bytesOf("Artist"), 0x80000006);
    for (const Bytes& bad : {pastList, topBit}) {
        const Bytes b = riffFile(
            "WAVE", {
                        list("INFO", {riffChunk("INAM", bytesOf("Kept")), bad, riffChunk("ICMT", bytesOf("lost"))}),
                        riffChunk("fmt ", fmtBody(1, 2, 44100, 16)),
                    });
        Info expected = pcmFormat;
        expected["Title"] = "Kept";
        EXPECT_EQ(parse(b), expected);
    }
}

TEST(WavInfo, BadChunkEndsTheWalk) {
    const Bytes info = infoList({{"INAM", "Behind"}});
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
    std::filesystem::resize_file(fsPath(path), dataEnd);
    {
        // An INFO list behind the sample data lies past the 4 MiB bound.
        const Bytes tail = infoList({{"IART", "Behind"}});
        std::ofstream f(fsPath(path), std::ios::binary | std::ios::app);
        f.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
    }
    platform::InputFile in;
    ASSERT_TRUE(in.open(path));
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
