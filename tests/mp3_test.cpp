#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "extractors/duration.h"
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

namespace {

struct Readings {
    Info Raw, Decoded;
};

Readings readings(const Bytes& b) {
    MemoryReader r(b);
    Readings out;
    parseMP3(r, out.Raw, out.Decoded);
    return out;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) append(b, p);
    return b;
}

const Bytes smallTag = id3Tag({3, {}, {id3Frame("TIT2", id3Text(0, "T"), 3)}, 32});
// MPEG 1 layer III, 128 kbps, 44100 Hz, joint stereo: 417-byte frames.
const MpegHeader mpeg1L3 = {0xFF, 0xFB, 0x90, 0x64};
const MpegHeader mpeg1L3Mono = {0xFF, 0xFB, 0x90, 0xC4};
// MPEG 2 layer III, 64 kbps, 22050 Hz, single channel: 208 bytes.
const MpegHeader mpeg2L3Mono = {0xFF, 0xF3, 0x80, 0xC0};

std::string valueOr(const Info& info, const char* key) {
    const auto it = info.find(key);
    return it == info.end() ? "(none)" : it->second;
}

}  // namespace

TEST(Mp3Audio, FirstFrameHeaderAndDuration) {
    const Bytes trailer = id3v1({"T", "", "", "", ""});
    const struct {
        const char* What;
        Bytes File;
        const char* Bitrate;
        const char* SampleRate;
        const char* Mode;
        const char* Duration;
    } cases[] = {
        // 10 x 417 bytes at 128 kbps; counting the trailer would give 0.27 s.
        {"CBR, MPEG 1 layer III", joined({smallTag, mpegFrames(mpeg1L3, 417, 10)}), "128 kbps", "44100", "Joint Stereo",
         "0.26 s"},
        {"CBR less the version 1 trailer", joined({smallTag, mpegFrames(mpeg1L3, 417, 10), trailer}), "128 kbps",
         "44100", "Joint Stereo", "0.26 s"},
        // 32 kbps, 48000 Hz: 96-byte frames; 8542 of them last 205.008 s.
        {"CBR over half a minute", joined({smallTag, mpegFrames({0xFF, 0xFB, 0x14, 0x00}, 96, 8542)}), "32 kbps",
         "48000", "Stereo", "0:03:25"},
        {"no tag at all", mpegFrames(mpeg1L3, 417, 10), "128 kbps", "44100", "Joint Stereo", "0.26 s"},
        // 7468 frames x 1152 samples / 44100 Hz = 195.08 s.
        {"VBR, Xing", joined({smallTag, xingFrame(mpeg1L3, 417, 36, "Xing", 7468), mpegFrames(mpeg1L3, 417, 100)}),
         "128 kbps", "44100", "Joint Stereo", "0:03:15"},
        {"Info in a mono frame",
         joined({smallTag, xingFrame(mpeg1L3Mono, 417, 21, "Info", 1000), mpegFrames(mpeg1L3Mono, 417, 10)}),
         "128 kbps", "44100", "Single Channel", "26.12 s"},
        {"Xing of MPEG 2, mono",
         joined({smallTag, xingFrame(mpeg2L3Mono, 208, 13, "Xing", 2000), mpegFrames(mpeg2L3Mono, 208, 40)}), "64 kbps",
         "22050", "Single Channel", "0:00:52"},
        {"VBRI", joined({smallTag, vbriFrame(mpeg1L3, 417, 500), mpegFrames(mpeg1L3, 417, 10)}), "128 kbps", "44100",
         "Joint Stereo", "13.06 s"},
        // A Xing header where a mono frame puts it, in a stereo frame: not one.
        {"Xing at the wrong place", joined({smallTag, xingFrame(mpeg1L3, 417, 21, "Xing", 7468)}), "128 kbps", "44100",
         "Joint Stereo", "0.03 s"},
        // 8 kbps, 8000 Hz: 72-byte frames.
        {"MPEG 2.5 layer III", joined({smallTag, mpegFrames({0xFF, 0xE3, 0x18, 0x80}, 72, 100)}), "8 kbps", "8000",
         "Dual Channel", "7.20 s"},
        // 384 kbps, 48000 Hz: 384-byte frames.
        {"MPEG 1 layer I", joined({smallTag, mpegFrames({0xFF, 0xFF, 0xC4, 0x00}, 384, 100)}), "384 kbps", "48000",
         "Stereo", "0.80 s"},
        // 384 kbps, 32000 Hz: 1728-byte frames.
        {"MPEG 1 layer II", joined({smallTag, mpegFrames({0xFF, 0xFD, 0xE8, 0x00}, 1728, 10)}), "384 kbps", "32000",
         "Stereo", "0.36 s"},
        // MPEG 2 layer II, 160 kbps, 24000 Hz, padded: 960 + 1 bytes.
        {"MPEG 2 layer II, padded", joined({smallTag, mpegFrames({0xFF, 0xF5, 0xE6, 0x40}, 961, 10)}), "160 kbps",
         "24000", "Joint Stereo", "0.48 s"},
        // A header whose next frame does not start with one, then the stream.
        {"false sync skipped", joined({smallTag, mpegFrames(mpeg1L3, 104, 1), mpegFrames(mpeg1L3, 417, 10)}),
         "128 kbps", "44100", "Joint Stereo", "0.26 s"},
        // The frame count says 2^32 - 1 frames (31 years) in 417 bytes.
        {"absurd Xing frame count", joined({smallTag, xingFrame(mpeg1L3, 417, 36, "Xing", 0xFFFFFFFF)}), "128 kbps",
         "44100", "Joint Stereo", "(none)"},
        // 1 kbps on average at least: one frame of 417 bytes holds 3.34 s, 127
        // frames of audio, no more.
        {"frame count at the bound", joined({smallTag, xingFrame(mpeg1L3, 417, 36, "Xing", 127)}), "128 kbps", "44100",
         "Joint Stereo", "3.32 s"},
        {"frame count past the bound", joined({smallTag, xingFrame(mpeg1L3, 417, 36, "Xing", 128)}), "128 kbps",
         "44100", "Joint Stereo", "(none)"},
        {"garbage with no sync", joined({smallTag, Bytes(100000, 0xFF)}), "(none)", "(none)", "(none)", "(none)"},
        {"frames past the search limit", joined({smallTag, Bytes(70000, 0), mpegFrames(mpeg1L3, 417, 10)}), "(none)",
         "(none)", "(none)", "(none)"},
    };
    for (const auto& c : cases) {
        const Readings r = readings(c.File);
        EXPECT_EQ(valueOr(r.Decoded, "Audio Bitrate"), c.Bitrate) << c.What;
        EXPECT_EQ(valueOr(r.Decoded, "Sample Rate"), c.SampleRate) << c.What;
        EXPECT_EQ(valueOr(r.Decoded, "Channel Mode"), c.Mode) << c.What;
        EXPECT_EQ(valueOr(r.Decoded, "Duration"), c.Duration) << c.What;
        EXPECT_EQ(r.Raw.count("Audio Bitrate") + r.Raw.count("Duration"), 0u) << c.What;
    }
}

TEST(Mp3Readable, GenreFromTcon) {
    const struct {
        const char* What;
        uint8_t Major;
        std::string Body;
        const char* Genre;
    } cases[] = {
        {"reference", 3, str("\0(17)", 5), "Rock"},
        {"reference and the same name", 3, str("\0(17)Rock", 9), "Rock"},
        {"reference and a refinement", 3, str("\0(4)Eurodisco", 13), "Disco / Eurodisco"},
        {"two references", 3, str("\0(17)(79)", 9), "Rock / Hard Rock"},
        {"number alone", 4,
         str("\0"
             "17",
             3),
         "Rock"},
        {"Winamp extension", 4,
         str("\0"
             "191",
             4),
         "Psybient"},
        {"remix", 4, str("\0RX", 3), "Remix"},
        {"cover", 4, str("\0CR", 3), "Cover"},
        {"remix in parentheses", 3, str("\0(RX)", 5), "Remix"},
        {"free text", 3, str("\0Shoegaze revival", 17), "Shoegaze revival"},
        {"escaped parenthesis", 3, str("\0((Live)", 8), "(Live)"},
        {"number past the list", 3, str("\0(200)", 6), "(200)"},
        {"UTF-8 text", 4, "\x03M\xC3\xBAsica", "M\xC3\xBAsica"},
        {"2.4 list", 4,
         str("\0"
             "17\0Synthwave",
             14),
         "Rock / Synthwave"},
    };
    for (const auto& c : cases) {
        Bytes file = id3Tag({c.Major, {}, {id3Frame("TCON", bytesOf(c.Body), c.Major)}});
        append(file, id3v1({"", "", "", "", ""}));  // its genre byte, 12, is not taken
        const Readings r = readings(file);
        EXPECT_EQ(valueOr(r.Decoded, "Genre"), c.Genre) << c.What;
        EXPECT_EQ(r.Raw.count("Genre"), 0u) << c.What;
    }
}

TEST(Mp3Readable, VersionOneFillsWhatVersionTwoLeftOut) {
    const std::string remastered = "Bohemian Rhapsody (Remastered 2011 Version)";
    Bytes tag = id3Tag({3,
                        {},
                        {
                            id3Frame("TIT2", id3Text(0, remastered), 3),
                            id3Frame("TPE1", id3Text(0, ""), 3),
                            id3Frame("TRCK", id3Text(0, "11/12"), 3),
                            id3Frame("TPE2", id3Text(1, str("\xFF\xFEQ\0u\0e\0e\0n\0", 12)), 3),
                            id3Frame("TCOM", id3Text(0, "Freddie Mercury"), 3),
                        }});
    Bytes file = tag;
    append(file, id3v1({remastered.substr(0, 30), "Queen", "A Night at the Opera", "1975", "", 5}));
    const Readings r = readings(file);
    EXPECT_EQ(r.Decoded.at("Title"), remastered);
    EXPECT_EQ(r.Decoded.at("Artist"), "Queen");  // empty in version 2
    EXPECT_EQ(r.Decoded.at("Album"), "A Night at the Opera");
    EXPECT_EQ(r.Decoded.at("Track"), "11/12");
    EXPECT_EQ(r.Decoded.at("Album Artist"), "Queen");
    EXPECT_EQ(r.Decoded.at("Composer"), "Freddie Mercury");
    EXPECT_EQ(r.Decoded.at("Genre"), "Other");  // the trailer's genre byte, 12
    // The raw reading keeps the trailer's 30-byte copy and no new keys.
    EXPECT_EQ(r.Raw.at("Title"), "Bohemian Rhapsody (Remastered");
    EXPECT_EQ(r.Raw.count("Track") + r.Raw.count("Album Artist") + r.Raw.count("Composer") + r.Raw.count("Genre"), 0u);

    // Without a version 2 track and genre the trailer's track byte and genre
    // byte fill them; genre 255 is none.
    Bytes plain(1000, 0);
    Bytes trailer = id3v1({"T", "", "", "", "", 7});
    append(plain, trailer);
    EXPECT_EQ(readings(plain).Decoded.at("Track"), "7");
    EXPECT_EQ(readings(plain).Decoded.at("Genre"), "Other");
    plain.back() = 255;
    EXPECT_EQ(readings(plain).Decoded.count("Genre"), 0u);
    plain.back() = 192;
    EXPECT_EQ(readings(plain).Decoded.count("Genre"), 0u);
}

TEST(Mp3Readable, TrailerTextEncoding) {
    const struct {
        const char* What;
        std::string Field;
        std::string Title;
    } cases[] = {
        {"UTF-8", "\xCE\xA9mega", "\xCE\xA9mega"},
        {"Latin-1", "Caf\xE9", "Caf\xC3\xA9"},
        // The first two bytes of a three-byte character end the field.
        {"UTF-8 cut by the field's end", "\xCE\xA9" + std::string(26, 'a') + "\xE2\x82",
         "\xCE\xA9" + std::string(26, 'a')},
        {"Latin-1 filling the field", std::string(29, 'a') + "\xE9", std::string(29, 'a') + "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        Bytes file(1000, 0);
        append(file, id3v1({c.Field, "", "", "", ""}));
        EXPECT_EQ(readings(file).Decoded.at("Title"), c.Title) << c.What;
    }
}

TEST(Mp3Readable, PictureMimeType) {
    auto apic = [](const std::string& mime) {
        Bytes b = id3Text(0, mime);
        append(b, Bytes{0, 3, 0, 0x89, 'P', 'N', 'G'});
        return id3Frame("APIC", b, 3);
    };
    auto v22 = [](const std::vector<Bytes>& frames) { return id3Tag({2, {}, frames}); };
    auto frame22 = [](const char* id, const Bytes& body) {
        Bytes f;
        append(f, id);
        f.insert(f.end(), {0, uint8_t(body.size() >> 8), uint8_t(body.size())});
        append(f, body);
        return f;
    };
    const struct {
        const char* What;
        Bytes File;
        const char* Mime;
    } cases[] = {
        {"first APIC", id3Tag({3, {}, {apic("image/png"), apic("image/jpeg")}}), "image/png"},
        {"2.4 APIC", id3Tag({4, {}, {id3Frame("APIC", bytesOf(str("\x03image/jpeg\0\3\0", 14)), 4)}}), "image/jpeg"},
        {"no NUL after the MIME type", id3Tag({3, {}, {id3Frame("APIC", bytesOf(str("\0image/png", 10)), 3)}}),
         "(none)"},
        {"2.2 PIC, JPG", v22({frame22("TT2", id3Text(0, "Old")), frame22("PIC", bytesOf(str("\0JPG\3\0", 6)))}),
         "image/jpeg"},
        {"2.2 PIC, PNG", v22({frame22("PIC", bytesOf(str("\0PNG\3\0", 6)))}), "image/png"},
        {"2.2 PIC, BMP", v22({frame22("PIC", bytesOf(str("\0BMP\3\0", 6)))}), "(none)"},
    };
    for (const auto& c : cases) {
        const Readings r = readings(c.File);
        EXPECT_EQ(valueOr(r.Decoded, "Picture MIME Type"), c.Mime) << c.What;
        EXPECT_EQ(r.Raw.count("Picture MIME Type"), 0u) << c.What;
    }
    // A version 2.2 tag's text frames are read with their six-byte headers.
    EXPECT_EQ(readings(cases[3].File).Decoded.at("Title"), "Old");
}

TEST(Mp3Readable, FramesBehindALargeTagAndPastTheBound) {
    // A cover larger than the 2 MiB bound: the first audio frame lies behind it.
    Bytes picture = bytesOf(str("\0image/jpeg\0\3\0", 14));
    picture.resize((5u << 20) / 2, 0xD8);
    Bytes file = id3Tag({3, {}, {id3Frame("APIC", picture, 3)}});
    append(file, mpegFrames(mpeg1L3, 417, 10));
    const Readings r = readings(file);
    EXPECT_EQ(r.Decoded.at("Picture MIME Type"), "image/jpeg");
    EXPECT_EQ(r.Decoded.at("Audio Bitrate"), "128 kbps");
    EXPECT_EQ(r.Decoded.at("Duration"), "0.26 s");
}

TEST(Mp3Duration, TextFormat) {
    const struct {
        double Seconds;
        const char* Text;
    } cases[] = {
        {0, "0.00 s"},
        {12.345678, "12.35 s"},
        {29.994, "29.99 s"},
        {30, "0:00:30"},
        {205.4, "0:03:25"},
        {205.5, "0:03:26"},
        {3599.6, "1:00:00"},
        {36000 * 10 + 61, "100:01:01"},
        {-1, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
        {1e300, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(durationText(c.Seconds), c.Text) << c.Seconds;
}

TEST(Mp3BytesRead, ReadableReadingReadsTheFirstFrameOnly) {
    TempDir dir;
    const std::string path = dir.path("song.mp3");
    Bytes file = id3Tag({3, {}, {id3Frame("APIC", Bytes(512 * 1024, 0x5A), 3)}, 1024});
    const size_t tagSize = file.size();
    append(file, xingFrame(mpeg1L3, 417, 36, "Xing", 15000));
    append(file, mpegFrames(mpeg1L3, 417, (6u << 20) / 417));
    writeFile(path, file);
    platform::InputFile in;
    ASSERT_TRUE(in.open(path));
    FileReader reader(in);
    ASSERT_GT(reader.readHead(), 0);
    Info raw, decoded;
    parseMP3(reader, raw, decoded);
    EXPECT_EQ(decoded.at("Duration"), "0:06:32");  // 15000 x 1152 / 44100 s
    // The opening page, the picture's frame header, the padding, the first
    // frame and the next header: a page or two each.
    EXPECT_LT(reader.bytesFetched(), 64u * 1024);
    std::printf("6 MiB MP3, readable reading: %llu bytes fetched, the first frame at %zu\n",
                static_cast<unsigned long long>(reader.bytesFetched()), tagSize);
}
