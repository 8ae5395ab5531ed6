#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "extractors/ogg/ogg.h"
#include "extractors/ogg/oggpages.h"
#include "extractors/source/bytesource.h"
#include "support/audio_fixtures.h"
#include "support/parse.h"

using namespace fixtures;

namespace {

Info ogg(const Bytes& b) { return parseBytes(parseOgg, b); }

Bytes vorbisFile(const Bytes& comments, size_t segmentsPerPage, uint64_t lastGranule) {
    return oggStream({vorbisIdHeader(2, 44100, 128000), vorbisCommentPacket(comments), Bytes(300, 5), Bytes(50, 7)},
                     segmentsPerPage, lastGranule);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(OggPages, PacketsAcrossPagesAndLacing) {
    // Packets of 255 (lacing 255, 0), 510 and 3 bytes, laid into pages of two
    // lacing values, so that every packet continues on the next page.
    Bytes a(255, 'a'), b(510, 'b'), c(3, 'c');
    const Bytes stream = oggStream({a, b, c}, 2, 99);
    MemoryReader r(stream);
    ByteSource src(r, stream.size());
    const OggPackets got = firstOggPackets(src, 3, 1 << 20);
    ASSERT_EQ(got.Packets.size(), 3u);
    EXPECT_EQ(got.Packets[0], std::string(a.begin(), a.end()));
    EXPECT_EQ(got.Packets[1], std::string(b.begin(), b.end()));
    EXPECT_EQ(got.Packets[2], std::string(c.begin(), c.end()));
    EXPECT_FALSE(got.Cut);
    // Cut at the byte bound, the packet comes as far as it went.
    const OggPackets cut = firstOggPackets(src, 3, 300);
    ASSERT_EQ(cut.Packets.size(), 2u);
    EXPECT_EQ(cut.Packets[1].size(), 45u);
    EXPECT_TRUE(cut.Cut);
    uint64_t granule = 0;
    EXPECT_TRUE(lastOggGranule(src, 1, granule));
    EXPECT_EQ(granule, 99u);
    EXPECT_FALSE(lastOggGranule(src, 2, granule));
}

TEST(OggVorbis, HeadersAndDuration) {
    const Bytes b = vorbisFile(vorbisComments("Xiph.Org libVorbis", {"TITLE=Song", "ARTIST=A"}), 255, 44100 * 200);
    const Info expected = {
        {"Format", "Ogg Vorbis audio"},    {"Audio Codec", "Vorbis"},     {"Channels", "2"}, {"Sample Rate", "44100"},
        {"Duration", "0:03:20"},           {"Audio Bitrate", "128 kbps"}, {"Title", "Song"}, {"Artist", "A"},
        {"Encoder", "Xiph.Org libVorbis"},
    };
    EXPECT_EQ(ogg(b), expected);
}

TEST(OggVorbis, CommentSpanningManyPages) {
    std::vector<std::string> fields = {"TITLE=Far"};
    for (int i = 0; i < 200; ++i) fields.push_back("COMMENT=" + std::string(100, char('a' + i % 26)));
    fields.push_back("ARTIST=Last");
    const Info got = ogg(vorbisFile(vorbisComments("v", fields), 3, 44100));
    EXPECT_EQ(got.at("Title"), "Far");
    EXPECT_EQ(got.at("Artist"), "Last");
    EXPECT_EQ(got.at("Duration"), "1.00 s");
}

TEST(OggOpus, PreSkipAnd48kHz) {
    const Bytes b =
        oggStream({opusHead(2, 312, 44100), opusTags(vorbisComments("libopus", {"TITLE=Voice"})), Bytes(80, 1)}, 255,
                  48000 * 10 + 312);
    const Info got = ogg(b);
    EXPECT_EQ(got.at("Format"), "Opus audio");
    EXPECT_EQ(got.at("Duration"), "10.00 s");
    EXPECT_EQ(got.at("Sample Rate"), "44100");
    EXPECT_EQ(got.at("Title"), "Voice");
    EXPECT_EQ(got.at("Encoder"), "libopus");
    // A last granule below the pre-skip is no play time.
    EXPECT_EQ(ogg(oggStream({opusHead(1, 312, 0), opusTags(vorbisComments("v", {}))}, 255, 100)).count("Duration"), 0u);
}

TEST(OggOpus, CoverFromMetadataBlockPicture) {
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
    const std::string field = "METADATA_BLOCK_PICTURE=" + base64(flacPictureBody("image/png", png));
    const Bytes b = oggStream({opusHead(2, 0, 48000), opusTags(vorbisComments("v", {field, "TITLE=T"}))}, 4, 48000);
    EXPECT_EQ(ogg(b).at("Picture MIME Type"), "image/png");
    MemoryReader r(b);
    EmbeddedPicture p;
    ASSERT_TRUE(oggPicture(r, p));
    EXPECT_EQ(p.Bytes, std::string(png.begin(), png.end()));
}

TEST(OggFlac, StreamInfoInTheFirstPacket) {
    // 0x7F "FLAC", mapping 1.0, one header packet, "fLaC", STREAMINFO's header.
    Bytes id =
        bytesOf(std::string("\x7F"
                            "FLAC\x01\x00\x00\x01"
                            "fLaC\x00\x00\x00\x22",
                            17));
    append(id, streamInfo(48000, 1, 24, 48000 * 5));
    Bytes comment = {0x84, 0, 0, 0};
    append(comment, vorbisComments("v", {"TITLE=Flac in Ogg"}));
    const Info got = ogg(oggStream({id, comment}, 255, 48000 * 5));
    EXPECT_EQ(got.at("Format"), "Ogg FLAC audio");
    EXPECT_EQ(got.at("Bits Per Sample"), "24");
    EXPECT_EQ(got.at("Duration"), "5.00 s");
    EXPECT_EQ(got.at("Title"), "Flac in Ogg");
}

TEST(OggPages, HostileStreamsAreBounded) {
    // An identification header, then 300000 pages holding no packet: the
    // header walk gives up after its page bound.
    Bytes emptyPages;
    for (uint32_t i = 0; i < 300000; ++i) {
        OggPageSpec p;
        p.Sequence = i;
        if (i == 0) {
            p.Body = vorbisIdHeader(2, 44100, 0);
            p.Lacing = {uint8_t(p.Body.size())};
        }
        p.Granule = ~uint64_t{0};
        append(emptyPages, oggPage(p));
    }
    auto start = std::chrono::steady_clock::now();
    Info got = ogg(emptyPages);
    EXPECT_EQ(got.at("Format"), "Ogg Vorbis audio");
    EXPECT_EQ(got.count("Duration"), 0u);
    EXPECT_LT(secondsSince(start), 10.0);

    // A last-page search over megabytes of zeros, and over a tail of false
    // capture patterns, each finds nothing and reads only the tail.
    Bytes zeros = vorbisFile(vorbisComments("v", {}), 255, 0);
    zeros.resize(zeros.size() + (8 << 20), 0);
    start = std::chrono::steady_clock::now();
    got = ogg(zeros);
    EXPECT_EQ(got.at("Format"), "Ogg Vorbis audio");
    EXPECT_EQ(got.count("Duration"), 0u);
    Bytes fakes = vorbisFile(vorbisComments("v", {}), 255, 0);
    for (int i = 0; i < 20000; ++i) {
        append(fakes, bytesOf("OggS"));
        fakes.push_back(0);
        fakes.resize(fakes.size() + 9, 0);
        fakes.insert(fakes.end(), {1, 0, 0, 0});  // serial 1
        fakes.resize(fakes.size() + 8, 0);
        fakes.push_back(0);  // no segments: a page of 27 bytes with a wrong CRC
    }
    got = ogg(fakes);
    EXPECT_EQ(got.count("Duration"), 0u);
    EXPECT_LT(secondsSince(start), 10.0);
}

TEST(OggPages, StreamOfOneBytePages) {
    // The headers, then 500,000 pages of one byte each: the headers come from
    // the first pages, the duration from the last one, and nothing between is read.
    Bytes b =
        oggStream({vorbisIdHeader(2, 44100, 0), vorbisCommentPacket(vorbisComments("v", {"TITLE=Tiny"}))}, 255, 0);
    for (uint32_t i = 0; i < 500000; ++i) {
        OggPageSpec p;
        p.Sequence = 2 + i;
        p.Granule = uint64_t{i + 1} * 441;
        p.Lacing = {1};
        p.Body = {uint8_t(i)};
        append(b, oggPage(p));
    }
    const auto start = std::chrono::steady_clock::now();
    const Info got = ogg(b);
    EXPECT_EQ(got.at("Title"), "Tiny");
    EXPECT_EQ(got.at("Duration"), "1:23:20");
    EXPECT_LT(secondsSince(start), 10.0);
}
