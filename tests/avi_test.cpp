#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "extractors/avi/avi.h"
#include "extractors/extractors.h"
#include "extractors/readable.h"
#include "support/parse.h"
#include "support/riff_fixtures.h"

using namespace fixtures;

namespace {

Info avi(const Bytes& b) { return parseBytes(parseAVI, b); }

class CountingReader final : public Reader {
public:
    explicit CountingReader(const Bytes& b) : inner_(b) {}
    uint64_t size() const override { return inner_.size(); }
    size_t readAt(uint64_t off, uint8_t* out, size_t len) override {
        const size_t n = inner_.readAt(off, out, len);
        fetched_ += n;
        return n;
    }

private:
    MemoryReader inner_;
};

Bytes camera() {
    return aviFile({aviMainHeader(33367, 300, 640, 480),
                    aviStreamList("vids", "XVID", 1001, 30000, 300, bitmapInfo(640, 480, "XVID")),
                    aviStreamList("auds", "", 1, 44100, 441000, waveFormat(1, 2, 44100, 176400, 16)),
                    riffList("odml", {riffChunk("dmlh", Bytes(248, 0))})},
                   {riffChunk("IDIT", bytesOf(std::string("Mon Jan 04 18:02:20 2027\n\0", 26))),
                    infoList({{"INAM", "Clip"}, {"IART", "Me"}, {"ISFT", "Lavf"}, {"IGNR", "Home"}})});
}

}  // namespace

TEST(Avi, HeaderListsStreamsInfoAndDate) {
    const Bytes b = camera();
    const Info expected = {
        {"Format", "AVI video"},
        {"Video Codec", "XVID"},
        {"Image Width", "640"},
        {"Image Height", "480"},
        {"Frame Rate", "29.97"},
        {"Duration", "10.01 s"},
        {"Audio Codec", "PCM"},
        {"Channels", "2"},
        {"Sample Rate", "44100"},
        {"Bits Per Sample", "16"},
        {"Audio Bitrate", "1411 kbps"},
        {"Create Date", "2027-01-04 18:02:20"},
        {"Title", "Clip"},
        {"Artist", "Me"},
        {"Software", "Lavf"},
        {"Genre", "Home"},
    };
    EXPECT_EQ(avi(b), expected);
    MemoryReader r(b);
    EXPECT_EQ(findReadableFormat(r)->parse, &parseAVI);
    // The exact reading stays the RIFF record: INFO's five entries and nothing else.
    Info exact;
    parseRIFF(r, exact);
    EXPECT_EQ(exact, (Info{{"Title", "Clip"}, {"Artist", "Me"}}));
}

TEST(Avi, CodecFallbacksAndOtherForms) {
    // No handler: the bitmap's compression; BI_RGB and a top-down height.
    Info got = avi(
        aviFile({aviMainHeader(40000, 25, 0, 0), aviStreamList("vids", "", 1, 25, 25, bitmapInfo(64, -48, ""))}, {}));
    EXPECT_EQ(got.at("Video Codec"), "RGB");
    EXPECT_EQ(got.at("Image Height"), "48");
    EXPECT_EQ(got.at("Duration"), "1.00 s");
    got = avi(aviFile({aviMainHeader(40000, 25, 8, 8), aviStreamList("vids", "", 1, 25, 0, bitmapInfo(8, 8, "MJPG")),
                       aviStreamList("auds", "", 1, 48000, 0, waveFormat(0x2000, 6, 48000, 48000, 0))},
                      {}));
    EXPECT_EQ(got.at("Video Codec"), "MJPG");
    EXPECT_EQ(got.at("Audio Codec"), "AC-3");
    EXPECT_EQ(got.at("Audio Bitrate"), "384 kbps");
    EXPECT_EQ(got.count("Bits Per Sample"), 0u);
    // The frame count of the main header when the stream gives none.
    EXPECT_EQ(got.at("Duration"), "1.00 s");
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {"Mon Jan  4 18:02:20 2027", "2027-01-04 18:02:20"},
             {"2005:08:17 11:42:43", "2005-08-17 11:42:43"},
             {"Thu Xyz 04 18:02:20 2027", "Thu Xyz 04 18:02:20 2027"},
             {std::string("  some day\0junk", 15), "some day"},
         })
        EXPECT_EQ(aviDateText(text), expected) << text;
    // A WAVE file, and RIFF forms other than AVI, are not this reader's.
    const Bytes wave = riffFile("WAVE", {});
    MemoryReader r(wave);
    EXPECT_FALSE(recognisesAVI(r, ByteView{wave.data(), wave.size()}));
}

TEST(Avi, MoviAndOpenDmlFormsAreSteppedOver) {
    // 8 MiB of samples and an AVIX form behind the headers: the reader costs
    // the headers, not the samples.
    Bytes b = aviFile(
        {aviMainHeader(40000, 200, 320, 240), aviStreamList("vids", "H264", 1, 25, 200, bitmapInfo(320, 240, "H264"))},
        {}, 8 << 20);
    append(b, riffFile("AVIX", {riffList("movi", {riffChunk("00dc", Bytes(1 << 20, 0))})}));
    CountingReader r(b);
    Info got;
    parseAVI(r, got);
    EXPECT_EQ(got.at("Duration"), "8.00 s");
    EXPECT_LT(r.bytesFetched(), 128u << 10);
}

TEST(Avi, HostileLists) {
    const auto start = std::chrono::steady_clock::now();
    // A stream list whose size runs past hdrl: the walk of hdrl ends there,
    // and what came before stands.
    Bytes past = aviFile({aviMainHeader(40000, 25, 16, 16), riffChunk("LIST", bytesOf("strl"), 0x7FFFFFF0)}, {});
    EXPECT_EQ(avi(past).at("Image Width"), "16");
    // 10^5 stream lists, and lists nested 10^4 deep inside one: bounded counts,
    // no descent into what the reader does not know.
    std::vector<Bytes> many(100000, aviStreamList("vids", "DIVX", 1, 25, 25, bitmapInfo(8, 8, "DIVX")));
    many.insert(many.begin(), aviMainHeader(40000, 25, 8, 8));
    EXPECT_EQ(avi(aviFile(many, {})).at("Video Codec"), "DIVX");
    Bytes nested = riffChunk("JUNK", {});
    for (int i = 0; i < 10000; ++i) nested = riffList("strl", {nested});
    EXPECT_EQ(avi(aviFile({aviMainHeader(40000, 25, 8, 8), nested}, {})).at("Image Width"), "8");
    // A size with the top bit set, a short avih and strh, and the file cut at every length.
    Bytes top = camera();
    top[4] = 0xFF, top[5] = 0xFF, top[6] = 0xFF, top[7] = 0xFF;
    EXPECT_EQ(avi(top).at("Title"), "Clip");
    const Info shortHeaders =
        avi(aviFile({riffChunk("avih", Bytes(20, 1)), riffList("strl", {riffChunk("strh", Bytes(20, 1))})}, {}));
    EXPECT_EQ(shortHeaders, (Info{{"Format", "AVI video"}}));
    // Formats too short for a WAVEFORMATEX or a BITMAPINFOHEADER give none of their keys.
    const Info shortFormats = avi(aviFile(
        {aviStreamList("auds", "", 1, 8000, 0, Bytes(10, 1)), aviStreamList("vids", "", 1, 25, 25, Bytes(12, 1))}, {}));
    EXPECT_EQ(shortFormats, (Info{{"Format", "AVI video"}, {"Frame Rate", "25"}, {"Duration", "1.00 s"}}));
    const Bytes whole = camera();
    for (size_t n = 0; n < whole.size(); ++n) avi(Bytes(whole.begin(), whole.begin() + n));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
}
