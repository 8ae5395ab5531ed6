#include <gtest/gtest.h>

#include "extractors/psd/psd.h"
#include "support/image_fixtures.h"
#include "support/iptc_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/picture_fixtures.h"
#include "support/xmp_fixtures.h"

using namespace fixtures;

namespace {

Info readPsd(const Bytes& b) {
    MemoryReader r(b);
    Info info;
    parsePSD(r, info);
    return info;
}

}  // namespace

TEST(Psd, HeaderAndExifResource) {
    const Info info = readPsd(psdOf(1, 6000, 4000, 16, 4, {{1005, Bytes(16, 0)}, {1058, cameraTiff(false)}}));
    EXPECT_EQ(info.at("Format"), "Photoshop PSD image");
    EXPECT_EQ(info.at("Image Width"), "6000");
    EXPECT_EQ(info.at("Image Height"), "4000");
    EXPECT_EQ(info.at("Bit Depth"), "16");
    EXPECT_EQ(info.at("Color Mode"), "CMYK");
    EXPECT_EQ(info.at("Channels"), "3");
    EXPECT_EQ(info.at("Camera Make"), "Canon");
    EXPECT_EQ(readPsd(psdOf(2, 1, 1, 8, 3, {})).at("Format"), "Photoshop PSB image");
}

TEST(Psd, XmpAndIptcResources) {
    Bytes iim = iimDataset(2, 5, "Quay");
    append(iim, iimDataset(2, 80, "Ann Lee"));
    append(iim, iimDataset(2, 90, "Lyon"));
    const std::string packet = xmpPacket(
        "xmp:Rating=\"2\" photoshop:City=\"Paris\"",
        "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Morning</rdf:li></rdf:Alt></dc:description>");
    // Resources in an order a writer may use: XMP before IPTC before EXIF.
    const Info info =
        readPsd(psdOf(1, 10, 10, 8, 3, {{1060, bytesOf(packet)}, {1028, iim}, {1058, cameraTiff(false)}}));
    EXPECT_EQ(info.at("Rating"), "2");
    EXPECT_EQ(info.at("Description"), "Morning");
    EXPECT_EQ(info.at("Title"), "Quay");
    EXPECT_EQ(info.at("Artist"), "Ann Lee");
    EXPECT_EQ(info.at("Camera Make"), "Canon");
    // IPTC is read before XMP: its city stands, XMP's is kept beside it.
    EXPECT_EQ(info.at("City"), "Lyon");
    EXPECT_EQ(info.at("XMP City"), "Paris");
}

TEST(Psd, ResourcesWithOddSizesAndNames) {
    // An odd resource is padded; a resource claiming past the section ends the walk.
    Bytes file = psdOf(1, 10, 10, 8, 3, {{1000, Bytes(3, 1)}, {1058, cameraTiff(true)}});
    EXPECT_EQ(readPsd(file).at("Camera Make"), "Canon");
    Bytes past = psdOf(1, 10, 10, 8, 3, {{1058, cameraTiff(true)}});
    // The resource's size field: header (26), colour mode length (4),
    // section length (4), "8BIM", id, name.
    const size_t sizeAt = 26 + 4 + 4 + 4 + 2 + 2;
    past[sizeAt] = 0x7F;
    EXPECT_EQ(readPsd(past).count("Camera Make"), 0u);
    EXPECT_EQ(readPsd(past).at("Image Width"), "10");
}

TEST(Psd, PictureIsTheJpegThumbnail) {
    const Bytes jpeg = decodableJpeg(16, 16);
    const Bytes file = psdOf(1, 100, 100, 8, 3, {{1036, psdThumbnail(jpeg)}});
    MemoryReader r(file);
    EmbeddedPicture picture;
    ASSERT_TRUE(psdPicture(r, picture));
    EXPECT_EQ(picture.Bytes, std::string(jpeg.begin(), jpeg.end()));
    // Resource 1033, the older BGR thumbnail, is not a JPEG a viewer takes.
    const Bytes old = psdOf(1, 100, 100, 8, 3, {{1033, psdThumbnail(jpeg)}});
    MemoryReader r2(old);
    EXPECT_FALSE(psdPicture(r2, picture));
}
