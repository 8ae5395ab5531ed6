#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "extractors/asf/asf.h"
#include "extractors/readable.h"
#include "support/asf_fixtures.h"
#include "support/parse.h"

using namespace fixtures;

namespace {

Info asf(const Bytes& b) { return parseBytes(parseASF, b); }

const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 0xFF, 0xD9};

// 2024-05-06 07:08:09 UTC as a FILETIME.
constexpr uint64_t filetime = (uint64_t{1714979289} + 11644473600) * 10000000;

Bytes song() {
    return asfFile({
        asfFileProperties(2153000000, 3100, filetime, 128000),
        asfAudioStream(0x0161, 2, 44100, 16000, 16),
        asfContentDescription({"Song", "Singer", "(c) Label", "Nice", ""}),
        asfExtendedContent({asfText("WM/AlbumTitle", "Album"), asfText("WM/AlbumArtist", "Band"),
                            asfDword("WM/TrackNumber", 4), asfText("WM/Year", "2019"), asfText("WM/Genre", "Pop"),
                            asfText("WM/Composer", "Writer"), asfText("WM/PartOfSet", "1/2"),
                            asfText("WM/EncodingSettings", "Lavf"), asfPicture("image/jpeg", jpeg)}),
        asfCodecList({{2, "Windows Media Audio 9.2"}}),
    });
}

}  // namespace

TEST(Asf, HeaderObjectsGiveTheKeys) {
    const Bytes b = song();
    const Info expected = {
        {"Format", "WMA audio"},
        {"Duration", "0:03:32"},
        {"Create Date", "2024-05-06 07:08:09 +00:00"},
        {"Max Bitrate", "128 kbps"},
        {"Audio Codec", "Windows Media Audio 9.2"},
        {"Channels", "2"},
        {"Sample Rate", "44100"},
        {"Audio Bitrate", "128 kbps"},
        {"Bits Per Sample", "16"},
        {"Title", "Song"},
        {"Artist", "Singer"},
        {"Copyright", "(c) Label"},
        {"Comment", "Nice"},
        {"Album", "Album"},
        {"Album Artist", "Band"},
        {"Track", "4"},
        {"Year", "2019"},
        {"Genre", "Pop"},
        {"Composer", "Writer"},
        {"Disc", "1/2"},
        {"Encoder", "Lavf"},
        {"Picture MIME Type", "image/jpeg"},
    };
    EXPECT_EQ(asf(b), expected);
    MemoryReader r(b);
    EXPECT_EQ(findReadableFormat(r)->parse, &parseASF);
    EmbeddedPicture p;
    ASSERT_TRUE(asfPicture(r, p));
    EXPECT_EQ(p.Bytes, std::string(jpeg.begin(), jpeg.end()));
}

TEST(Asf, VideoStreamsAndTheMetadataLibrary) {
    // A video: the size and the FourCC; the codec id's name where there is no codec list.
    Info got = asf(asfFile({asfFileProperties(100000000, 0, 0, 500000), asfVideoStream(1280, 720, "WMV3"),
                            asfAudioStream(0x0162, 6, 48000, 24000, 24)}));
    EXPECT_EQ(got.at("Format"), "WMV video");
    EXPECT_EQ(got.at("Video Codec"), "WMV3");
    EXPECT_EQ(got.at("Image Width"), "1280");
    EXPECT_EQ(got.at("Audio Codec"), "Windows Media Audio 9 Professional");
    EXPECT_EQ(got.at("Duration"), "10.00 s");
    EXPECT_EQ(got.count("Create Date"), 0u);
    // A cover stored as a one-frame picture stream leaves the file audio.
    got = asf(asfFile({asfAudioStream(0x0161, 1, 8000, 1000, 16), asfVideoStream(64, 64, "MJPG")}));
    EXPECT_EQ(got.at("Format"), "WMA audio");
    EXPECT_EQ(got.count("Image Width"), 0u);
    // A broadcast file has no duration. WM/Track counts from 0; a large
    // picture sits in the Metadata Library, inside the Header Extension.
    const Bytes library =
        asfFile({asfFileProperties(100000000, 0, 0, 0, 1), asfAudioStream(0x0161, 1, 8000, 1000, 16),
                 asfExtendedContent({asfDword("WM/Track", 6)}),
                 asfHeaderExtension({asfPicture("image/png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0})})});
    got = asf(library);
    EXPECT_EQ(got.count("Duration"), 0u);
    EXPECT_EQ(got.at("Track"), "7");
    EXPECT_EQ(got.at("Picture MIME Type"), "image/png");
    MemoryReader r(library);
    EmbeddedPicture p;
    ASSERT_TRUE(asfPicture(r, p));
    EXPECT_EQ(p.Bytes.size(), 9u);
}

TEST(Asf, HostileHeaders) {
    const auto start = std::chrono::steady_clock::now();
    // A Header Object of size 2^64-1: cut to the file, read as far as it goes.
    Info got = asf(asfFile({asfContentDescription({"Huge"})}, 64, ~uint64_t{0}));
    EXPECT_EQ(got.at("Title"), "Huge");
    // An object of size 0, below its header's 24 and past its parent: the walk
    // ends there, and what came before stands.
    for (uint64_t size : {uint64_t{0}, uint64_t{23}, uint64_t{1} << 40, ~uint64_t{0}}) {
        Bytes bad = asfObject(asfCodecListGuid, Bytes(30, 0));
        for (int i = 0; i < 8; ++i) bad[16 + i] = uint8_t(size >> (8 * i));
        got = asf(asfFile({asfContentDescription({"Before"}), bad, asfContentDescription({"After"})}));
        EXPECT_EQ(got.at("Title"), "Before") << size;
    }
    // Counts far past the data: 65535 attributes announced, 10^5 objects, a
    // picture whose length runs past its value, texts whose lengths run past
    // the object.
    Bytes lying = asfExtendedContent({asfText("WM/Genre", "Rock")});
    lying[24] = 0xFF, lying[25] = 0xFF;
    std::vector<Bytes> many(100000, asfObject(Bytes(16, 0x42), {}));
    many.push_back(asfContentDescription({"Far"}));
    AsfAttribute picture = asfPicture("image/jpeg", jpeg);
    picture.Value[1] = 0xFF, picture.Value[4] = 0x7F;
    Bytes texts = asfContentDescription({"Title"});
    texts[24] = 0xFF, texts[25] = 0xFF;
    const Bytes hostile = asfFile({lying, asfExtendedContent({picture}), texts});
    got = asf(hostile);
    EXPECT_EQ(got.at("Genre"), "Rock");
    EXPECT_EQ(got.count("Picture MIME Type"), 0u);
    EXPECT_EQ(got.count("Title"), 0u);
    MemoryReader r(hostile);
    EmbeddedPicture p;
    EXPECT_FALSE(asfPicture(r, p));
    EXPECT_EQ(asf(asfFile(many)).count("Title"), 0u);
    const Bytes whole = song();
    for (size_t n = 0; n < whole.size(); ++n) asf(Bytes(whole.begin(), whole.begin() + n));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
}
