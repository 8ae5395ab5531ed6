/*
 * Checks the JPEG parser on files assembled from segments in memory, and once on a file on disk.
 * The in-memory tests compare the whole result map, so an unexpected key fails as well as a
 * missing one. The last test counts the bytes fetched, which needs a reader over a real file.
 */
#include <gtest/gtest.h>

#include "extractors/extractors.h"
#include "platform/file.h"
#include "support/jpeg_fixtures.h"
#include "support/parse.h"

using namespace fixtures;

namespace {

Info parseJpegBytes(const Bytes& b) { return parseBytes(parseJPEG, b); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) append(b, p);
    return b;
}

const Bytes soi{0xFF, 0xD8};
const Info size640x480{{"Image Width", "640"}, {"Image Height", "480"}};

// Takes the width first, while the segment itself stores the height first.
Bytes sof(uint8_t marker, uint16_t w, uint16_t h) { return jpegSegment(marker, frameHeader(w, h)); }

// One directory with one entry: the value of the Camera Make key then shows which of two segments
// was taken.
Bytes makeExif(const std::string& make) {
    TiffBuilder t(true);
    t.ascii(t.addIfd(), tiffMake, make);
    return exifSegment(t.build());
}

}  // namespace

TEST(JpegCamera, EveryKeyInBothByteOrders) {
    for (bool le : {true, false}) {
        // Coordinates come out as decimal degrees with six places. The longitude stays positive
        // for W, since the direction is a key of its own.
        const Info expected{
            {"Image Width", "640"},
            {"Image Height", "480"},
            {"Camera Make", "Canon"},
            {"Camera Model", "Canon EOS 5D Mark IV"},
            {"Orientation", "6"},  // IFD1's replaces IFD0's 1
            {"Software", "Firmware Version 1.0.4"},
            {"Date Modified", "2024:05:01 10:00:00"},
            {"DateTime Original", "2024:05:01 09:59:58"},
            {"GPS Latitude Ref", "N"},
            {"GPS Latitude", "51.505000"},
            {"GPS Longitude Ref", "W"},
            {"GPS Longitude", "0.127500"},
        };
        EXPECT_EQ(parseJpegBytes(buildCameraJpeg(le)), expected) << (le ? "II" : "MM");
    }
}

TEST(JpegScan, SegmentsFramesAndStoppingRules) {
    // The length 41 keeps the NUL inside the text: 28 characters of identifier, the NUL and 12 of
    // XML.
    const Bytes xmp = jpegSegment(0xE1, bytesOf(std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41)));
    // A segment length counts its own two bytes, so six bytes of body give L = 8 and seven give L
    // = 9. The raw bodies hold precision 8, height 0x01E0 = 480, width 0x0280 = 640 and the count
    // 3; with L = 8 the size is complete and still not taken. Behind a length that ends the scan
    // stands a 1 by 1 frame: as a later frame wins, a scan that went on would report that size.
    const struct {
        const char* Name;
        Bytes File;
        Info Expected;
    } cases[] = {
        {"only FF D8 FF", {0xFF, 0xD8, 0xFF}, {}},
        {"baseline frame", concat({soi, sof(0xC0, 640, 480)}), size640x480},
        {"C1 and C3 give a size", concat({soi, sof(0xC1, 1, 2), sof(0xC3, 640, 480)}), size640x480},
        {"later frame wins", concat({soi, sof(0xC0, 10, 20), sof(0xC2, 640, 480)}), size640x480},
        {"C5 gives no size", concat({soi, sof(0xC5, 640, 480)}), {}},
        {"C4 is no frame", concat({soi, jpegSegment(0xC4, frameHeader(640, 480))}), {}},
        {"frame with L = 8", concat({soi, jpegSegment(0xC0, Bytes{8, 1, 0xE0, 2, 0x80, 3})}), {}},
        {"frame with L = 9 that ends the file", concat({soi, jpegSegment(0xC0, Bytes{8, 1, 0xE0, 2, 0x80, 3, 1})}),
         size640x480},
        {"length 0 ends the scan", concat({soi, sof(0xC0, 640, 480), Bytes{0xFF, 0xFE, 0, 0}, sof(0xC0, 1, 1)}),
         size640x480},
        {"length 1 ends the scan", concat({soi, sof(0xC0, 640, 480), Bytes{0xFF, 0xFE, 0, 1}, sof(0xC0, 1, 1)}),
         size640x480},
        {"COM past the end ends the scan",
         concat({soi, sof(0xC0, 640, 480), Bytes{0xFF, 0xFE, 0x01, 0x00, 'x'}, sof(0xC0, 1, 1)}), size640x480},
        {"nothing after SOS", concat({jpegOf({}), sof(0xC0, 640, 480), makeExif("Late")}), {}},
        {"nothing after EOI", concat({soi, Bytes{0xFF, 0xD9}, sof(0xC0, 640, 480)}), {}},
        {"fill bytes before a marker", concat({soi, Bytes{0xFF, 0xFF, 0xFF}, sof(0xC0, 640, 480)}), size640x480},
        {"FF FF E1 is a fill byte, then APP1", concat({soi, Bytes{0xFF}, makeExif("Fill")}), {{"Camera Make", "Fill"}}},
        {"markers without a length",
         concat({soi, Bytes{0xFF, 0xD0, 0xFF, 0xD7, 0xFF, 0x01, 0xFF, 0xD8}, sof(0xC0, 640, 480)}), size640x480},
        {"bytes between segments", concat({soi, Bytes{0x00, 0x12, 0x34}, sof(0xC0, 640, 480)}), size640x480},
        {"XMP in APP1 is skipped", concat({soi, xmp, sof(0xC0, 640, 480)}), size640x480},
        {"Exif APP1 with L = 8", concat({soi, exifSegment({}), sof(0xC0, 640, 480)}), size640x480},
        {"later Exif segment wins", concat({soi, makeExif("First"), makeExif("Second")}), {{"Camera Make", "Second"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseJpegBytes(c.File), c.Expected) << c.Name;
}

TEST(JpegScan, OnlyTheFirstEightMiBAreRead) {
    // COM segments up to the bound, then a frame that ends exactly at it or one byte past.
    constexpr size_t bound = 8u << 20;
    for (const size_t frameEnd : {bound, bound + 1}) {
        Bytes b = soi;
        const size_t frameSize = sof(0xC0, 640, 480).size();
        while (b.size() + 4 + 65533 + frameSize <= frameEnd) append(b, jpegSegment(0xFE, Bytes(65533, 'c')));
        // After FF D8 and 127 full segments of 65537 bytes about 65 KB remain. The 4 is the marker
        // and length of the padding segment; the subtraction is unsigned, so the rest must not
        // fall below 4.
        const size_t pad = frameEnd - frameSize - b.size() - 4;
        append(b, jpegSegment(0xFE, Bytes(pad, 'c')));
        append(b, sof(0xC0, 640, 480));
        ASSERT_EQ(b.size(), frameEnd);
        // With these bytes the file goes on past the bound in both rounds, so a missed frame is
        // due to the bound and not to the end of the file.
        append(b, Bytes(100, 0));
        EXPECT_EQ(parseJpegBytes(b), frameEnd == bound ? size640x480 : Info{}) << frameEnd;
    }
}

TEST(JpegBytesRead, LargePhotoCostsOnlyItsHeader) {
    // A 30 KiB header (Exif, a padding APP2, the frame) before 6 MiB of scan data.
    Bytes header = soi;
    append(header, exifSegment(cameraTiff(true)));
    // Fills the header to exactly 30720 bytes, marker and length being the 4, so that the frame
    // lies behind the opening 16 KiB.
    append(header, jpegSegment(0xE2, Bytes(30 * 1024 - header.size() - 4, 'p')));
    append(header, sof(0xC0, 640, 480));
    Bytes file = header;
    append(file, jpegSegment(0xDA, Bytes{1, 1, 0x00, 0x00, 0x3F, 0x00}));
    // A remainder of 255 is at most 254, so no byte here can be taken for the start of a marker.
    for (size_t k = 0; k < (6u << 20); ++k) file.push_back(uint8_t(k * 7 % 255));  // never FF
    append(file, Bytes{0xFF, 0xD9});

    TempDir dir;
    writeFile(dir.path("big.jpg"), file);
    platform::InputFile in;
    ASSERT_TRUE(in.open(dir.path("big.jpg")));
    FileReader r(in);
    Info info;
    parseJPEG(r, info);
    EXPECT_EQ(info.at("Camera Make"), "Canon");
    EXPECT_EQ(info.at("GPS Longitude"), "0.127500");
    EXPECT_EQ(info.at("Image Width"), "640");
    // The limit leaves room to read the 30 KiB header in whole pages, but not the 6 MiB of scan
    // data.
    EXPECT_LT(r.bytesFetched(), 128u * 1024) << "fetched " << r.bytesFetched();
    std::printf("6 MiB JPEG with a 30 KiB header: %llu bytes fetched\n",
                static_cast<unsigned long long>(r.bytesFetched()));
}
