/*
 * Assembles WebP files chunk by chunk and checks what the parser and the picture reader take from
 * them. readWebP() parses straight from memory with no recognition step. The tests follow the
 * chunk walk: which chunk supplies the size, how EXIF and XMP add their fields, what survives when
 * a chunk is cut off, and where the embedded picture comes from.
 */
#include <gtest/gtest.h>

#include "extractors/webp/webp.h"
#include "support/image_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/picture_fixtures.h"
#include "support/xmp_fixtures.h"

using namespace fixtures;

namespace {

Info readWebP(const Bytes& b) {
    MemoryReader r(b);
    Info info;
    parseWebP(r, info);
    return info;
}

}  // namespace

TEST(WebP, TheThreeFormsGiveTheirSize) {
    // 16384 is the lossless maximum because the 14-bit field stores the size minus one. In the
    // animated case the first ANMF has 17 bytes, so counting two frames also depends on stepping
    // over its pad byte. The inter frame's first byte, 0x51, has its lowest bit set, which marks
    // it as no key frame; the start code and a 1 by 1 size follow, yet no size may be reported.
    const struct {
        const char* Name;
        Bytes File;
        Info Expected;
    } cases[] = {
        {"lossy",
         webpOf({vp8Chunk(320, 200)}),
         {{"Format", "WebP image"}, {"Compression", "Lossy"}, {"Image Width", "320"}, {"Image Height", "200"}}},
        {"lossless at the 14-bit maximum",
         webpOf({vp8lChunk(16384, 1)}),
         {{"Format", "WebP image"}, {"Compression", "Lossless"}, {"Image Width", "16384"}, {"Image Height", "1"}}},
        // The canvas of VP8X is the image's size, whatever its bitstream says.
        {"extended",
         webpOf({vp8xChunk(0x10, 5000, 3000), vp8Chunk(10, 10)}),
         {{"Format", "WebP image"}, {"Compression", "Lossy"}, {"Image Width", "5000"}, {"Image Height", "3000"}}},
        {"animated",
         webpOf({vp8xChunk(0x02, 64, 48), riffChunk("ANIM", Bytes(6, 0)), riffChunk("ANMF", Bytes(17, 1)),
                 riffChunk("ANMF", Bytes(16, 1))}),
         {{"Format", "WebP image"}, {"Image Width", "64"}, {"Image Height", "48"}, {"Frame Count", "2"}}},
        // An odd chunk is padded: the chunk behind it is still found.
        {"odd chunk before the image",
         webpOf({riffChunk("ICCP", Bytes(3, 7)), vp8lChunk(9, 7)}),
         {{"Format", "WebP image"}, {"Compression", "Lossless"}, {"Image Width", "9"}, {"Image Height", "7"}}},
        // A VP8 chunk that is not a key frame gives no size.
        {"inter frame",
         webpOf({riffChunk("VP8 ", Bytes{0x51, 0, 0, 0x9D, 1, 0x2A, 1, 0, 1, 0})}),
         {{"Format", "WebP image"}, {"Compression", "Lossy"}}},
    };
    // Whole maps are compared, so the inter frame case also proves that no width or height was
    // added.
    for (const auto& c : cases) EXPECT_EQ(readWebP(c.File), c.Expected) << c.Name;
}

TEST(WebP, ExifChunkWithOrWithoutJpegsPrefix) {
    const Bytes tiff = cameraTiff(true);
    Bytes prefixed;
    // The length 6 is given explicitly because a plain C string would stop before the two NULs.
    append(prefixed, std::string("Exif\0\0", 6));
    append(prefixed, tiff);
    // Both payloads must give the same fields, so the prefix has to be skipped before the TIFF
    // header is read.
    for (const Bytes& payload : {tiff, prefixed}) {
        const Info info = readWebP(webpOf({vp8xChunk(0x08, 640, 480), vp8Chunk(640, 480), riffChunk("EXIF", payload)}));
        EXPECT_EQ(info.at("Camera Make"), "Canon");
        EXPECT_EQ(info.at("Image Width"), "640");
        EXPECT_TRUE(info.count("GPS Position"));
    }
}

TEST(WebP, XmpChunkFillsWhatExifLeavesEmpty) {
    const std::string packet = xmpPacket("xmp:Rating=\"5\" tiff:Make=\"Nikon\"",
                                         "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour</rdf:li>"
                                         "</rdf:Alt></dc:title>");
    // The XMP chunk comes first here: EXIF's make still stands.
    const Info info = readWebP(webpOf({vp8xChunk(0x0C, 640, 480), vp8Chunk(640, 480),
                                       riffChunk("XMP ", bytesOf(packet)), riffChunk("EXIF", cameraTiff(true))}));
    // Rating and Title come from XMP alone and take the plain names. Both sources have a make, so
    // EXIF's Canon keeps "Camera Make" and XMP's goes under its prefixed name, although its chunk
    // was read first.
    EXPECT_EQ(info.at("Rating"), "5");
    EXPECT_EQ(info.at("Title"), "Harbour");
    EXPECT_EQ(info.at("Camera Make"), "Canon");
    EXPECT_EQ(info.at("XMP Camera Make"), "Nikon");
    // A chunk that is not XMP at all gives nothing and breaks nothing.
    const Info junk = readWebP(webpOf({vp8lChunk(4, 4), riffChunk("XMP ", Bytes(40, 0x3C))}));
    EXPECT_EQ(junk.at("Image Width"), "4");
    EXPECT_EQ(junk.count("Rating"), 0u);
}

TEST(WebP, EndsQuietlyOnDamagedChunks) {
    // A chunk claiming more than the form holds, a RIFF size past the file,
    // a form cut inside a chunk header: what came before stays.
    Bytes huge = webpOf({vp8lChunk(4, 4)});
    append(huge, riffChunk("EXIF", {}));
    huge[huge.size() - 4] = 0xFF;
    huge[huge.size() - 3] = 0xFF;
    huge[huge.size() - 2] = 0xFF;
    huge[huge.size() - 1] = 0xFF;
    const Info sized{
        {"Format", "WebP image"}, {"Compression", "Lossless"}, {"Image Width", "4"}, {"Image Height", "4"}};
    // The form claims 4,294,967,295 bytes, far past the end of the data, and the width must still
    // be read.
    EXPECT_EQ(readWebP(webpOf({vp8lChunk(4, 4), riffChunk("EXIF", Bytes(100, 0))}, 0xFFFFFFFF)).at("Image Width"), "4");
    Bytes cut = webpOf({vp8lChunk(4, 4), riffChunk("EXIF", Bytes(100, 0))});
    // The EXIF chunk takes 8 + 100 = 108 bytes, so removing 104 leaves only its four-letter name
    // without a size. The result must equal that of the image chunk alone.
    cut.resize(cut.size() - 104);
    EXPECT_EQ(readWebP(cut), sized);
    // A form without chunks is still reported as WebP, with no other field.
    EXPECT_EQ(readWebP(webpOf({})), (Info{{"Format", "WebP image"}}));
}

TEST(WebP, PictureIsTheExifThumbnail) {
    const Bytes thumb = photoThumbnail();
    const Bytes file = webpOf({vp8xChunk(0x08, 640, 480), vp8Chunk(640, 480), riffChunk("EXIF", photoTiff(false))});
    MemoryReader r(file);
    EmbeddedPicture picture;
    ASSERT_TRUE(webpPicture(r, picture));
    // The thumbnail must come back byte for byte, not merely be found.
    EXPECT_EQ(picture.Bytes, std::string(thumb.begin(), thumb.end()));
    const Bytes none = webpOf({vp8lChunk(4, 4)});
    MemoryReader r2(none);
    // picture still holds the first file's thumbnail here, so only the return value tells that
    // this file has none.
    EXPECT_FALSE(webpPicture(r2, picture));
}
