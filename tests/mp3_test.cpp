#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "extractors/extractors.h"
#include "platform/file.h"
#include "support/id3_fixtures.h"
#include "support/parse.h"

using namespace fixtures;

namespace {

Info parse(const Bytes& b) { return parseBytes(parseMP3, b); }

std::string str(const char* s, size_t n) { return std::string(s, n); }

Bytes frame3(const std::string& id, const std::string& body) { return id3Frame(id, bytesOf(body), 3); }

}  // namespace

TEST(Id3v2, TagAndTrailerTogether) {
    // The trailer's comment carries a track number: its NUL padding stays.
    const Info expected = {
        {"ID3 Version", "2.4"}, {"Title", "Song title"}, {"Artist", "Artist"},
        {"Album", "Album"},     {"Year", "2024"},        {"Comment", "A comment" + std::string(20, '\0') + "\x03"},
    };
    EXPECT_EQ(parse(taggedMp3(4)), expected);
}

TEST(Id3v2, FrameBodiesAreRawBytesTrimmed) {
    const struct {
        const char* What;
        std::string Body;
        std::string Title;
    } cases[] = {
        {"ISO-8859-1 with terminator", str("\0Title\0", 7), "Title"},
        {"UTF-8 keeps its encoding byte", "\x03T\xC3\xADtulo", "\x03T\xC3\xADtulo"},
        {"UTF-16 with BOM keeps zero bytes but the last", str("\x01\xFF\xFEH\0i\0\0\0", 10),
         str("\x01\xFF\xFEH\0i", 6)},
        {"UTF-16BE", str("\x02\0H\0i", 5), str("\x02\0H\0i", 5)},
        {"white space after the NULs", str("\0 \xC2\xA0Title\t\0", 11), "Title"},
        {"NUL behind white space stays", str("\0 \0Title", 8), str("\0Title", 6)},
        {"inner NUL stays", str("\0A\0B\0", 5), str("A\0B", 3)},
        {"only NULs", str("\0\0\0", 3), ""},
    };
    for (const auto& c : cases) {
        const Info info = parse(id3Tag({3, {}, {frame3("TIT2", c.Body)}}));
        EXPECT_EQ(info.at("Title"), c.Title) << c.What;
    }
}

TEST(Id3v2, FramesAndKeys) {
    const Info info = parse(id3Tag({3,
                                    {},
                                    {
                                        frame3("COMM", str("\0eng\0First", 10)),
                                        frame3("TPE1", str("\0Band", 5)),
                                        frame3("TXXX", str("\0ignored", 8)),
                                        frame3("APIC", std::string(300, 'p')),
                                        frame3("TYER", str("\0"
                                                           "1999",
                                                           5)),
                                        frame3("TDRC", str("\0"
                                                           "2001",
                                                           5)),
                                        frame3("COMM", str("\0engDesc\0Second", 15)),
                                    }}));
    const Info expected = {
        {"ID3 Version", "2.3"},
        {"Artist", "Band"},
        {"Year", "2001"},
        {"Comment", str("engDesc\0Second", 14)},
    };
    EXPECT_EQ(info, expected);
    // The 2.3 year frame alone sets the year too.
    EXPECT_EQ(parse(id3Tag({3,
                            {},
                            {frame3("TYER", str("\0"
                                                "1987",
                                                5))}}))
                  .at("Year"),
              "1987");
}

TEST(Id3v2, VersionByteAsUnsignedDecimal) {
    for (int major : {0, 2, 3, 4, 255}) {
        Bytes tag = id3Tag({uint8_t(major), {}, {}});
        EXPECT_EQ(parse(tag), (Info{{"ID3 Version", "2." + std::to_string(major)}})) << major;
    }
}

TEST(Id3v2, WalkStops) {
    const Bytes title = frame3("TIT2", str("\0T", 2));
    const Bytes artist = frame3("TPE1", str("\0A", 2));
    auto sizeField = [](Bytes f, uint32_t size) {
        f[4] = uint8_t(size >> 24), f[5] = uint8_t(size >> 16), f[6] = uint8_t(size >> 8), f[7] = uint8_t(size);
        return f;
    };
    const struct {
        const char* What;
        Bytes Tag;
        bool ArtistFound;
    } cases[] = {
        {"padding ends the walk", id3Tag({3, {}, {title, Bytes(10, 0), artist}}), false},
        {"size with its top bit set", id3Tag({3, {}, {title, sizeField(artist, 0x80000002)}}), false},
        {"body past the tag end", id3Tag({3, {}, {title, sizeField(artist, 3)}}), false},
        {"next frame header cut by the tag end", id3Tag({3, {}, {title, Bytes(artist.begin(), artist.begin() + 9)}}),
         false},
        {"plain reading", id3Tag({3, {}, {title, artist}}), true},
    };
    for (const auto& c : cases) {
        const Info info = parse(c.Tag);
        EXPECT_EQ(info.at("Title"), "T") << c.What;
        EXPECT_EQ(info.count("Artist"), c.ArtistFound ? 1u : 0u) << c.What;
    }
}

TEST(Id3v2, TagSizeLargerThanTheFile) {
    Bytes tag = id3Tag({3, {}, {frame3("TIT2", str("\0T", 2)), frame3("TPE1", str("\0A", 2))}});
    tag[6] = 0xFF;  // about 256 MiB: the top bit of a size byte is ignored
    EXPECT_EQ(parse(tag), (Info{{"ID3 Version", "2.3"}, {"Title", "T"}, {"Artist", "A"}}));
    // A frame that runs past the end of the data is not taken.
    tag.pop_back();
    EXPECT_EQ(parse(tag), (Info{{"ID3 Version", "2.3"}, {"Title", "T"}}));
}

TEST(Id3v2, ShortFiles) {
    EXPECT_TRUE(parse(bytesOf("ID3")).empty());
    EXPECT_TRUE(parse(bytesOf(str("ID3\x04\0\0\0\0\0", 9))).empty());
    EXPECT_EQ(parse(bytesOf(str("ID3\x04\0\0\0\0\0\0", 10))), (Info{{"ID3 Version", "2.4"}}));
    // No version 2 tag and no trailer: nothing at all.
    EXPECT_TRUE(parse(Bytes(4096, 0xFF)).empty());
}

TEST(Id3v24, SynchsafeFrameSizes) {
    // 200 bytes is 0x01 0x48 synchsafe; read as a plain number it would be 328.
    const Bytes tag = id3Tag({4,
                              {},
                              {
                                  id3Frame("APIC", Bytes(200, 0xAB), 4),
                                  id3Frame("TIT2", id3Text(3, "After the picture"), 4),
                              }});
    EXPECT_EQ(parse(tag).at("Title"),
              "\x03"
              "After the picture");

    // A size byte with its top bit set is not synchsafe: the walk stops.
    Bytes bad = id3Tag({4, {}, {id3Frame("TIT2", id3Text(0, "A"), 4), id3Frame("TPE1", id3Text(0, "B"), 4)}});
    bad[10 + 12 + 7] |= 0x80;
    EXPECT_EQ(parse(bad), (Info{{"ID3 Version", "2.4"}, {"Title", "A"}}));
}

TEST(Id3v24, FrameSizeFormDecidedPerTag) {
    auto frames = [](uint8_t sizeForm, size_t pictureSize) {
        return std::vector<Bytes>{
            id3Frame("APIC", Bytes(pictureSize, 0xAB), sizeForm),
            id3Frame("TIT2", id3Text(0, "Title"), sizeForm),
            id3Frame("TPE1", id3Text(0, "Artist"), sizeForm),
            id3Frame("TALB", id3Text(0, "Album"), sizeForm),
        };
    };
    const Info all = {{"ID3 Version", "2.4"}, {"Title", "Title"}, {"Artist", "Artist"}, {"Album", "Album"}};
    // A plain size of 300 read synchsafe is 172 and lands inside the picture;
    // a plain 200 has a size byte with its top bit set.
    const struct {
        const char* What;
        Bytes Tag;
    } cases[] = {
        {"plain sizes, 300-byte picture, padding", id3Tag({4, {}, frames(3, 300), 32})},
        {"plain sizes, 300-byte picture, no padding", id3Tag({4, {}, frames(3, 300)})},
        {"plain sizes, 200-byte picture", id3Tag({4, {}, frames(3, 200), 32})},
        {"synchsafe sizes", id3Tag({4, {}, frames(4, 300), 32})},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.Tag), all) << c.What;

    // Neither walk gets through: a top-bit size byte in the third frame of a
    // synchsafe tag, whose picture size read plain runs past the tag's end,
    // keeps the synchsafe reading and its stop.
    std::vector<Bytes> broken = frames(4, 300);
    broken[2][7] |= 0x80;
    EXPECT_EQ(parse(id3Tag({4, {}, broken, 32})), (Info{{"ID3 Version", "2.4"}, {"Title", "Title"}}));
    // An invalid identifier in both walks: the synchsafe reading as before.
    std::vector<Bytes> badId = frames(3, 300);
    badId[2][0] = 'p';
    EXPECT_EQ(parse(id3Tag({4, {}, badId, 32})), (Info{{"ID3 Version", "2.4"}}));
    // Version 2.3 sizes are always plain, never tried synchsafe.
    EXPECT_EQ(parse(id3Tag({3, {}, frames(3, 300)})).at("Title"), "Title");
}

TEST(Id3v24, ExtendedHeaderFlagWithoutExtendedHeader) {
    Bytes tag = id3Tag({4, {}, {id3Frame("TIT2", id3Text(0, "T"), 4), id3Frame("TPE1", id3Text(0, "A"), 4)}});
    tag[5] |= 0x40;
    EXPECT_EQ(parse(tag), (Info{{"ID3 Version", "2.4"}, {"Title", "T"}, {"Artist", "A"}}));
    // In 2.3 the same bytes are taken as an extended header's size, as before.
    Bytes tag3 = id3Tag({3, {}, {id3Frame("TIT2", id3Text(0, "T"), 3)}});
    tag3[5] |= 0x40;
    EXPECT_EQ(parse(tag3), (Info{{"ID3 Version", "2.3"}}));
}

TEST(Id3v2, ExtendedHeaderIsSkipped) {
    // Version 2.3: the size does not count its own four bytes.
    Bytes ext3;
    putU32be(ext3, 6);
    append(ext3, Bytes{0, 0, 0, 0, 0, 0});
    // Version 2.4: a synchsafe size of the whole extended header.
    const Bytes ext4 = {0, 0, 0, 6, 1, 0};
    const struct {
        const char* What;
        uint8_t Major;
        Bytes Ext;
        bool Found;
    } cases[] = {
        {"2.3", 3, ext3, true},
        {"2.4", 4, ext4, true},
        {"2.3 larger than the tag", 3, {0, 0, 0x10, 0}, false},
        {"2.4 not synchsafe", 4, {0, 0, 0x80, 6, 1, 0}, false},
        {"2.4 smaller than six bytes", 4, {0, 0, 0, 4}, false},
    };
    for (const auto& c : cases) {
        const Info info = parse(id3Tag({c.Major, c.Ext, {id3Frame("TIT2", id3Text(0, "T"), c.Major)}}));
        EXPECT_EQ(info.at("ID3 Version"), "2." + std::to_string(c.Major)) << c.What;
        EXPECT_EQ(info.count("Title"), c.Found ? 1u : 0u) << c.What;
    }
}

TEST(Id3v1, TrailerFieldsAndTrimming) {
    Bytes b(1000, 0xFF);
    append(b, id3v1({"  Title  ", "Artist", "Album", "1999", "Comment"}));
    EXPECT_EQ(
        parse(b),
        (Info{{"Title", "Title"}, {"Artist", "Artist"}, {"Album", "Album"}, {"Year", "1999"}, {"Comment", "Comment"}}));

    // A track number: the NUL padding of the comment stays, the track byte ends it.
    Bytes track(1000, 0xFF);
    append(track, id3v1({"T", "", "", "", "Hi", 7}));
    EXPECT_EQ(parse(track).at("Comment"), "Hi" + std::string(27, '\0') + "\x07");
    Bytes trackOnly(1000, 0xFF);
    append(trackOnly, id3v1({"T", "", "", "", "", 7}));
    EXPECT_EQ(parse(trackOnly).at("Comment"), "\x07");

    // Exactly 128 bytes starting with TAG: all five keys, empty ones too.
    EXPECT_EQ(parse(id3v1({"Only", "", "", "", ""})),
              (Info{{"Title", "Only"}, {"Artist", ""}, {"Album", ""}, {"Year", ""}, {"Comment", ""}}));
    const Bytes only = id3v1({"Only", "", "", "", ""});
    EXPECT_TRUE(parse(Bytes(only.begin() + 1, only.end())).empty());
}

TEST(Id3v1, PrecedenceOverTheVersion2Tag) {
    const Bytes tag = id3Tag({3, {}, {frame3("TIT2", str("\0V2 title", 9)), frame3("TPE1", str("\0V2 artist", 10))}});
    // An empty trailer title keeps the tag's; a non-empty artist replaces it;
    // an empty album fills a key the tag left unset.
    Bytes b = tag;
    append(b, id3v1({"", "V1 artist", "", "", ""}));
    EXPECT_EQ(parse(b), (Info{{"ID3 Version", "2.3"},
                              {"Title", "V2 title"},
                              {"Artist", "V1 artist"},
                              {"Album", ""},
                              {"Year", ""},
                              {"Comment", ""}}));
    // A title field of white space only trims to empty as well.
    Bytes spaces = tag;
    append(spaces, id3v1({std::string(30, ' '), "", "", "", ""}));
    EXPECT_EQ(parse(spaces).at("Title"), "V2 title");
}

TEST(Id3v1, TrailerIsAtTheRealEndOfTheFile) {
    constexpr size_t bound = 2u << 20;
    // 3 MiB, no version 2 tag, a trailer at the end: it is found.
    Bytes atEnd(3u << 20, 0);
    const Bytes trailer = id3v1({"End", "", "", "", ""});
    std::copy(trailer.begin(), trailer.end(), atEnd.end() - 128);
    EXPECT_EQ(parse(atEnd).at("Title"), "End");

    // "TAG" at the last 128 bytes of the 2 MiB bound is audio, not a trailer.
    Bytes inside(3u << 20, 0);
    std::copy(trailer.begin(), trailer.end(), inside.begin() + (bound - 128));
    EXPECT_TRUE(parse(inside).empty());
}

TEST(Mp3BytesRead, SixMiBFileReadsOnlyItsTags) {
    TempDir dir;
    const std::string path = dir.path("song.mp3");
    {
        Bytes head = id3Tag({4,
                             {},
                             {
                                 id3Frame("APIC", Bytes(512 * 1024, 0x5A), 4),
                                 id3Frame("TIT2", id3Text(0, "Long song"), 4),
                             },
                             1024});
        writeFile(path, head);
        std::filesystem::resize_file(fsPath(path), (6u << 20) - 128);
        std::ofstream f(fsPath(path), std::ios::binary | std::ios::app);
        const Bytes trailer = id3v1({"", "Singer", "", "", ""});
        f.write(reinterpret_cast<const char*>(trailer.data()), std::streamsize(trailer.size()));
    }
    platform::InputFile in;
    ASSERT_TRUE(in.open(path));
    ASSERT_EQ(in.size(), 6u << 20);
    FileReader reader(in);
    Info info;
    parseMP3(reader, info);
    EXPECT_EQ(info.at("Title"), "Long song");
    EXPECT_EQ(info.at("Artist"), "Singer");
    EXPECT_LT(reader.bytesFetched(), 64u * 1024);
    std::printf("6 MiB MP3 with a 512 KiB picture: %llu bytes fetched\n",
                static_cast<unsigned long long>(reader.bytesFetched()));
}
