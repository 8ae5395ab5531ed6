/*
 * Builds BMP, icon and cursor files in memory and checks what their recognisers accept and what
 * their parsers report. Bytes go through a MemoryReader into an empty Info, and the whole map is
 * compared in most cases, so an extra key fails as surely as a missing one. Recognition is tested
 * apart from parsing because it sees just the head of the file. The picture taken out of an icon
 * has tests of its own.
 */
#include <gtest/gtest.h>

#include "extractors/bmp/bmp.h"
#include "extractors/ico/ico.h"
#include "support/image_fixtures.h"
#include "support/picture_fixtures.h"

using namespace fixtures;

namespace {

// The parser is a template argument, so a call names it as readWith<parseBMP>(b). Info starts
// empty each time, which is what makes comparing whole maps meaningful.
template <void (*Parse)(Reader&, Info&)>
Info readWith(const Bytes& b) {
    MemoryReader r(b);
    Info info;
    Parse(r, info);
    return info;
}

// The view ends at the file's own size when that is below readableHeadBytes, so a two-byte file
// gives a two-byte head.
bool recognised(bool (*recognises)(Reader&, ByteView), const Bytes& b) {
    MemoryReader r(b);
    return recognises(r, ByteView{b.data(), std::min<size_t>(b.size(), readableHeadBytes)});
}

}  // namespace

TEST(Bmp, EachHeaderVersion) {
    // The core header row expects no Compression key at all. For INT32_MIN the rows number
    // 2147483648, one more than int32_t can hold, so the sign must be dropped in a wider type.
    const struct {
        const char* Name;
        Bytes File;
        Info Expected;
    } cases[] = {
        {"OS/2 core header",
         bmpOf(12, 64, 32, 8),
         {{"BMP Version", "OS/2 V1"}, {"Image Width", "64"}, {"Image Height", "32"}, {"Bit Depth", "8"}}},
        {"info header",
         bmpOf(40, 320, 200, 24),
         {{"BMP Version", "Windows V3"},
          {"Image Width", "320"},
          {"Image Height", "200"},
          {"Bit Depth", "24"},
          {"Compression", "None"}}},
        // A negative height is a top-down bitmap of that many rows.
        {"V5 top-down with bitfields",
         bmpOf(124, 320, -200, 32, 3),
         {{"BMP Version", "Windows V5"},
          {"Image Width", "320"},
          {"Image Height", "200"},
          {"Bit Depth", "32"},
          {"Compression", "Bitfields"}}},
        {"the most negative height",
         bmpOf(40, 1, INT32_MIN, 1, 1),
         {{"BMP Version", "Windows V3"},
          {"Image Width", "1"},
          {"Image Height", "2147483648"},
          {"Bit Depth", "1"},
          {"Compression", "8-Bit RLE"}}},
    };
    for (const auto& c : cases) {
        Info expected = c.Expected;
        expected["Format"] = "BMP image";
        EXPECT_TRUE(recognised(recognisesBMP, c.File)) << c.Name;
        EXPECT_EQ(readWith<parseBMP>(c.File), expected) << c.Name;
    }
    // "BM" with a header size no writer uses is some other file.
    EXPECT_FALSE(recognised(recognisesBMP, bmpOf(41, 1, 1, 1)));
    EXPECT_FALSE(recognised(recognisesBMP, bytesOf("BM")));
}

TEST(Ico, LargestImageAndCount) {
    // The 256-pixel entry stands in the middle, so taking the first or the last entry would fail.
    const Bytes icon = icoOf(1, {{16, 16, 32, {}}, {256, 256, 32, {}}, {48, 48, 8, {}}});
    EXPECT_TRUE(recognised(recognisesICO, icon));
    EXPECT_EQ(readWith<parseICO>(icon), (Info{{"Format", "Windows icon"},
                                              {"Image Count", "3"},
                                              {"Image Width", "256"},
                                              {"Image Height", "256"},
                                              {"Bit Depth", "32"}}));
    // A cursor's planes and bit count hold its hot spot.
    const Bytes cursor = icoOf(2, {{32, 32, 5, {}}});
    EXPECT_EQ(
        readWith<parseICO>(cursor),
        (Info{{"Format", "Windows cursor"}, {"Image Count", "1"}, {"Image Width", "32"}, {"Image Height", "32"}}));
    // Mostly zeros: a table whose image lies inside it is no icon.
    Bytes zeros(64, 0);
    // Type 1 and count 1, little-endian. The entry's image offset stays 0, inside the 22 bytes of
    // header and table.
    zeros[2] = 1;
    zeros[4] = 1;
    EXPECT_FALSE(recognised(recognisesICO, zeros));
}

TEST(Ico, PictureIsTheLargestPng) {
    const Bytes small = decodablePng(16, 16);
    const Bytes large = decodablePng(64, 64);
    // The 256-pixel entry is the largest but holds no data, so the choice has to fall on the
    // largest entry that carries a PNG.
    const Bytes icon = icoOf(1, {{16, 16, 32, small}, {256, 256, 32, {}}, {64, 64, 32, large}});
    MemoryReader r(icon);
    EmbeddedPicture picture;
    ASSERT_TRUE(icoPicture(r, picture));
    EXPECT_EQ(picture.Bytes, std::string(large.begin(), large.end()));
}

TEST(Ico, AllEntriesDeclaredOutsideTheFile) {
    // 65,535 entries declared, the table cut short: the walk ends at the data's end.
    Bytes icon = icoOf(1, {{16, 16, 32, {}}});
    // Bytes 4 and 5 are the little-endian count: 0xFFFF is 65535. Image Count repeats what is
    // declared, not what was found.
    icon[4] = 0xFF;
    icon[5] = 0xFF;
    EXPECT_EQ(readWith<parseICO>(icon).at("Image Count"), "65535");
    MemoryReader r(icon);
    EmbeddedPicture picture;
    EXPECT_FALSE(icoPicture(r, picture));
}
