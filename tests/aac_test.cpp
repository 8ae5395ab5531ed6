#include <gtest/gtest.h>

#include <string>

#include "extractors/aac/aac.h"
#include "extractors/readable.h"
#include "support/audio_fixtures.h"
#include "support/id3_fixtures.h"
#include "support/parse.h"

using namespace fixtures;

namespace {

Info aac(const Bytes& b) { return parseBytes(parseAAC, b); }

// n frames of LC audio at 44100 Hz (index 4), stereo.
Bytes frames(size_t n, uint32_t length) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) append(b, adtsFrame(1, 4, 2, length));
    return b;
}

bool recognised(const Bytes& b) {
    MemoryReader r(b);
    const ReadableFormat* f = findReadableFormat(r);
    return f && f->parse == &parseAAC;
}

}  // namespace

TEST(Adts, HeaderFields) {
    const struct {
        unsigned Profile, RateIndex, Channels;
        const char *Codec, *Rate, *ChannelsText;
    } cases[] = {
        {1, 4, 2, "AAC LC", "44100", "2"},
        {0, 3, 1, "AAC Main", "48000", "1"},
        {3, 11, 7, "AAC LTP", "8000", "8"},
        {2, 12, 6, "AAC SSR", "7350", "6"},
    };
    for (const auto& c : cases) {
        Bytes b;
        for (int i = 0; i < 3; ++i) append(b, adtsFrame(c.Profile, c.RateIndex, c.Channels, 200));
        const Info got = aac(b);
        EXPECT_EQ(got.at("Audio Codec"), c.Codec);
        EXPECT_EQ(got.at("Sample Rate"), c.Rate);
        EXPECT_EQ(got.at("Channels"), c.ChannelsText);
    }
    // Channel configuration 0 leaves the count to the stream.
    EXPECT_EQ(aac(frames(1, 100)).count("Format"), 1u);
    Bytes zero;
    for (int i = 0; i < 2; ++i) append(zero, adtsFrame(1, 4, 0, 100));
    EXPECT_EQ(aac(zero).count("Channels"), 0u);
}

TEST(Adts, BitrateAndDurationFromTheFrames) {
    // 43.07 frames a second of 1024 samples at 44100 Hz: 372 bytes is 128 kbps,
    // and 431 frames last 10.008 seconds.
    const Bytes b = frames(431, 372);
    const Info got = aac(b);
    EXPECT_EQ(got.at("Format"), "AAC audio");
    EXPECT_EQ(got.at("Audio Bitrate"), "128 kbps");
    EXPECT_EQ(got.at("Duration"), "10.01 s");
}

TEST(Adts, RecognitionAndId3Prefix) {
    Bytes tagged = id3Tag({3, {}, {id3Frame("TIT2", id3Text(0, "Aac title"), 3)}, 10});
    append(tagged, frames(10, 300));
    EXPECT_TRUE(recognised(tagged));
    EXPECT_EQ(aac(tagged).at("Title"), "Aac title");
    EXPECT_TRUE(recognised(frames(10, 300)));
    // An MP3 frame (layer III) is no ADTS frame, nor is a frame whose
    // successor is not one, nor a reserved rate index.
    Bytes mp3 = id3Tag({3, {}, {id3Frame("TIT2", id3Text(0, "x"), 3)}});
    append(mp3, Bytes{0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0});
    EXPECT_FALSE(recognised(mp3));
    Bytes lone = adtsFrame(1, 4, 2, 100);
    append(lone, Bytes(200, 0x11));
    EXPECT_FALSE(recognised(lone));
    EXPECT_FALSE(recognised(adtsFrame(1, 13, 2, 100)));
    // A frame length below the header is refused, not looped on.
    Bytes shortFrame = adtsFrame(1, 4, 2, 7);
    shortFrame[4] = 0, shortFrame[5] = 0x1F;
    EXPECT_FALSE(recognised(shortFrame));
}
