#include <gtest/gtest.h>

#include <chrono>

#include "extractors/gif/gif.h"
#include "support/picture_fixtures.h"
#include "support/xmp_fixtures.h"

using namespace fixtures;

namespace {

Info readGif(const Bytes& b) {
    MemoryReader r(b);
    Info info;
    parseGIF(r, info);
    return info;
}

Info screen(Info more) {
    more["Format"] = "GIF image";
    more["Image Width"] = "320";
    more["Image Height"] = "200";
    more["Bit Depth"] = "1";
    return more;
}

Bytes frames(int n, int delay) {
    Bytes b;
    for (int i = 0; i < n; ++i) append(b, gifFrame(delay));
    return b;
}

}  // namespace

TEST(Gif, FramesDurationAndComment) {
    Bytes withComment = gifExtension(0xFE, "made by hand");
    append(withComment, gifFrame());
    Bytes longComment = gifExtension(0xFE, std::string(600, 'c'));
    append(longComment, gifFrame());
    const struct {
        const char* Name;
        Bytes File;
        Info Expected;
    } cases[] = {
        {"one frame", gifOf(320, 200, frames(1, -1)), screen({{"Frame Count", "1"}})},
        // A still picture's delay is no play time.
        {"one frame with a delay", gifOf(320, 200, frames(1, 50)), screen({{"Frame Count", "1"}})},
        {"animation", gifOf(320, 200, frames(3, 10)), screen({{"Frame Count", "3"}, {"Duration", "0.30 s"}})},
        {"comment", gifOf(320, 200, withComment), screen({{"Frame Count", "1"}, {"Comment", "made by hand"}})},
        // Sub-blocks of a comment are joined.
        {"comment over sub-blocks", gifOf(320, 200, longComment),
         screen({{"Frame Count", "1"}, {"Comment", std::string(600, 'c')}})},
        {"unknown extension skipped",
         gifOf(320, 200,
               [] {
                   Bytes b = gifExtension(0x01, std::string(300, 'x'));
                   append(b, gifFrame());
                   return b;
               }()),
         screen({{"Frame Count", "1"}})},
        // A count that never reached the trailer would understate the frames.
        {"cut before the trailer", gifOf(320, 200, frames(2, 10), false), screen({})},
        {"bad introducer", gifOf(320, 200, Bytes{0x99}), screen({})},
    };
    for (const auto& c : cases) EXPECT_EQ(readGif(c.File), c.Expected) << c.Name;
}

TEST(Gif, XmpExtensionIsReadAndWalkedOver) {
    // The magic trailer makes the packet's raw bytes a chain of sub-blocks
    // that ends where the packet does: the frame behind it is counted.
    Bytes b = gifXmp(xmpPacket("xmp:Rating=\"3\"",
                               "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Dusk</rdf:li>"
                               "</rdf:Alt></dc:title>"));
    append(b, gifFrame());
    // A second packet is not read: the first one's values stand.
    append(b, gifXmp(xmpPacket("xmp:Rating=\"1\"")));
    EXPECT_EQ(readGif(gifOf(320, 200, b)), screen({{"Frame Count", "1"}, {"Rating", "3"}, {"Title", "Dusk"}}));
    // A packet whose magic trailer is missing is not taken.
    Bytes cut = gifXmp(xmpPacket("xmp:Rating=\"5\""));
    cut.resize(cut.size() - 258);
    EXPECT_EQ(readGif(gifOf(320, 200, cut)).count("Rating"), 0u);
}

TEST(Gif, MillionsOfBlocksStayBounded) {
    // 10^6 empty extensions: the walk ends at its block bound or the trailer,
    // in well under the generous limit below.
    Bytes blocks;
    blocks.reserve(4'000'000);
    for (int i = 0; i < 1'000'000; ++i) blocks.insert(blocks.end(), {0x21, 0x01, 1, 0x20, 0});
    const auto start = std::chrono::steady_clock::now();
    const Info info = readGif(gifOf(320, 200, blocks));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(info.at("Image Width"), "320");
}
