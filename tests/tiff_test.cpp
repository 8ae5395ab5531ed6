/*
 * Builds TIFF-based files in memory, camera raws among them, and checks the fields and the
 * embedded picture read from them. readTiff() goes through recognition and then parsing, while
 * picture() asks for the preview directly, each with a reader of its own. Beyond plain fields, the
 * tests cover how EXIF, IPTC and XMP share field names, directories that point back at each other,
 * and how many bytes a large file may cost.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "extractors/readable.h"
#include "extractors/tiff/tiff.h"
#include "support/image_fixtures.h"
#include "support/iptc_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/tiff_fixtures.h"
#include "support/xmp_fixtures.h"

using namespace fixtures;

namespace {

// An unrecognised file gives an empty Info, so a later at("Format") throws and fails the test
// rather than passing unnoticed.
Info readTiff(const Bytes& file) {
    MemoryReader r(file);
    Info readable;
    if (recognisesTiff(r, ByteView{file.data(), std::min<size_t>(file.size(), readableHeadBytes)}))
        parseTiff(r, readable);
    return readable;
}

bool picture(const Bytes& file, EmbeddedPicture& out) {
    MemoryReader r(file);
    return tiffPicture(r, out);
}

}  // namespace

TEST(TiffRaw, EachMakersMark) {
    const struct {
        RawKind Kind;
        const char* Format;
        const char* Width;
        const char* Height;
        const char* Make;
        bool Preview;
    } cases[] = {
        {RawKind::Tiff, "TIFF image", "640", "480", nullptr, false},
        {RawKind::BigTiff, "BigTIFF image", "640", "480", nullptr, false},
        {RawKind::Dng, "Adobe DNG raw", "4080", "3072", "Google", true},
        {RawKind::Cr2, "Canon CR2 raw", "6720", "4480", "Canon", true},
        {RawKind::Nef, "Nikon NEF raw", "6048", "4024", "NIKON CORPORATION", true},
        {RawKind::Arw, "Sony ARW raw", "6048", "4024", "SONY", true},
        {RawKind::Pef, "Pentax PEF raw", "6048", "4024", "PENTAX", true},
        {RawKind::Rw2, "Panasonic RW2 raw", nullptr, nullptr, "Panasonic", true},
        {RawKind::Orf, "Olympus ORF raw", "5240", "3912", "OLYMPUS CORPORATION", false},
        {RawKind::Raf, "Fujifilm RAF raw", nullptr, nullptr, "FUJIFILM", true},
    };
    // A null Width or Height means the field must be missing or empty, since the lookup falls back
    // to "". A null Make is not checked at all.
    for (const auto& c : cases) {
        for (const bool le : {true, false}) {
            if (!le && (c.Kind == RawKind::Rw2 || c.Kind == RawKind::Raf)) continue;  // one byte order each
            const Bytes file = rawFile(c.Kind, le);
            const Info readable = readTiff(file);
            const std::string name = std::string(c.Format) + (le ? " II" : " MM");
            // count() guards at(), which would throw on a missing key and end the test before the
            // remaining makers ran.
            EXPECT_EQ(readable.count("Format") ? readable.at("Format") : "", c.Format) << name;
            EXPECT_EQ(readable.count("Image Width") ? readable.at("Image Width") : "", c.Width ? c.Width : "") << name;
            EXPECT_EQ(readable.count("Image Height") ? readable.at("Image Height") : "", c.Height ? c.Height : "")
                << name;
            if (c.Make) {
                EXPECT_EQ(readable.count("Camera Make") ? readable.at("Camera Make") : "", c.Make) << name;
            }
            EmbeddedPicture p;
            EXPECT_EQ(picture(file, p), c.Preview) << name;
            // RAF is left out of the byte comparison: its preview carries EXIF of its own, which
            // is checked after the loop.
            if (c.Preview && c.Kind != RawKind::Raf) {
                EXPECT_EQ(Bytes(p.Bytes.begin(), p.Bytes.end()), rawPreview()) << name;
            }
        }
    }
    EmbeddedPicture raf;
    ASSERT_TRUE(picture(rawFile(RawKind::Raf), raf));
    EXPECT_EQ(raf.Orientation, 8) << "the preview's own EXIF orientation";
    EXPECT_EQ(readTiff(rawFile(RawKind::Raf)).at("Camera Model"), "X-T5");
}

TEST(TiffRaw, MakeAloneIsNoRaw) {
    // A Nikon scanner's TIFF: the maker's Make, but no raw image data.
    TiffFileBuilder t(true);
    const int ifd0 = t.addIfd();
    t.ascii(ifd0, 0x010F, "Nikon");
    t.shortValue(ifd0, tagImageWidth, 100);
    t.shortValue(ifd0, tagImageLength, 80);
    // Photometric 2 is RGB in TIFF, so these are finished pixels and the Make must not turn the
    // file into a Nikon raw.
    t.shortValue(ifd0, tagPhotometric, 2);
    EXPECT_EQ(readTiff(t.build()).at("Format"), "TIFF image");
}

TEST(TiffRaw, XmpIptcAndExifInOneFile) {
    TiffFileBuilder t(false);
    // The EXIF directory is created here but is reached only through the 0x8769 pointer set in
    // ifd0 below.
    const int ifd0 = t.addIfd(), exif = t.addIfd();
    t.ascii(ifd0, 0x013B, "EXIF Artist");
    t.shortValue(ifd0, tagImageWidth, 10);
    t.shortValue(ifd0, tagImageLength, 10);
    t.ifdOffsets(ifd0, 0x8769, {exif});
    t.ascii(exif, 0x9003, "2024:01:01 00:00:00");
    t.blobValue(ifd0, tagXmp, 1, t.addBlob(bytesOf(photoXmp())));
    Bytes iim = iimDataset(2, 90, "Bergen");
    append(iim, iimDataset(2, 80, "IPTC By-line"));
    t.blobValue(ifd0, tagIptc, 7, t.addBlob(iim));
    const Info readable = readTiff(t.build());
    // Where sources disagree, EXIF keeps the plain name and the others get a prefixed one. City
    // has no EXIF value, so IPTC takes the plain name and XMP's Lyon moves to "XMP City"; Rating
    // comes from XMP alone and needs no prefix.
    EXPECT_EQ(readable.at("Artist"), "EXIF Artist");
    EXPECT_EQ(readable.at("IPTC Artist"), "IPTC By-line");
    EXPECT_EQ(readable.at("XMP Artist"), "Ann Lee; Bo Kim");
    EXPECT_EQ(readable.at("City"), "Bergen");
    EXPECT_EQ(readable.at("XMP City"), "Lyon");
    EXPECT_EQ(readable.at("Rating"), "4");
    EXPECT_EQ(readable.at("DateTime Original"), "2024:01:01 00:00:00");
}

TEST(TiffRaw, RecognisedOnlyByItsMarks) {
    const struct {
        const char* Name;
        std::string Head;
        bool Taken;
    } cases[] = {
        {"classic II", std::string("II*\0\x08\0\0\0", 8), true},
        {"classic MM", std::string("MM\0*\0\0\0\x08", 8), true},
        {"BigTIFF", std::string("II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0", 16), true},
        {"BigTIFF of offset size 4", std::string("II+\0\x04\0\0\0\x10\0\0\0\0\0\0\0", 16), false},
        {"RW2", std::string("IIU\0\x08\0\0\0", 8), true},
        {"ORF", std::string("IIRO\x08\0\0\0", 8), true},
        {"ORF big-endian", std::string("MMOR\0\0\0\x08", 8), true},
        {"mixed marks", std::string("IM*\0\x08\0\0\0", 8), false},
        {"wrong magic", std::string("II\x2B\x01\x08\0\0\0", 8), false},
        {"too short", "II*", false},
    };
    for (const auto& c : cases) {
        Bytes b = bytesOf(c.Head);
        // Padding to 32 bytes keeps length from deciding the marks' cases. A head under 8 bytes is
        // put back unpadded, so "II*" is tested at its real 3 bytes.
        b.resize(std::max<size_t>(b.size(), 32), 0);
        if (c.Head.size() < 8) b = bytesOf(c.Head);
        MemoryReader r(b);
        EXPECT_EQ(recognisesTiff(r, ByteView{b.data(), b.size()}), c.Taken) << c.Name;
    }
}

TEST(TiffHostile, LoopsAcrossSubIfdsAndChains) {
    TiffFileBuilder t(true);
    const int ifd0 = t.addIfd(), a = t.addIfd(), b = t.addIfd();
    t.ascii(ifd0, 0x010F, "Loop");
    // The list names a twice and ifd0 itself. With b's EXIF pointer back to ifd0 and the links a
    // to b, b to a and ifd0 to itself, every route through these directories returns to one
    // already seen.
    t.ifdOffsets(ifd0, tagSubIfds, {a, b, ifd0, a});
    t.ifdOffsets(a, tagSubIfds, {ifd0, b});
    t.ifdOffsets(b, 0x8769, {ifd0});
    t.link(a, b);
    t.link(b, a);
    t.link(ifd0, ifd0);
    const auto start = std::chrono::steady_clock::now();
    const Info readable = readTiff(t.build());
    EXPECT_EQ(readable.at("Camera Make"), "Loop");
    EmbeddedPicture p;
    EXPECT_FALSE(picture(t.build(), p));
    // The limit covers both the parse and the picture search above; a walk that never ended would
    // hang instead of reaching this line.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // A directory claiming 65,535 entries over and over: the entry budget ends the walk.
    Bytes dense = bytesOf(std::string("II*\0\x08\0\0\0", 8));
    // Each block is 2 + 12 * 100 = 1,202 bytes: a count of 65,535 but only 100 entries, each
    // pointing at the next block. Block 0 starts at 8 and points to 1,210, where block 1 starts.
    // The claimed entries run on into the following blocks, so without a limit the same bytes
    // would be walked again and again.
    for (int k = 0; k < 300; ++k) {
        putU16le(dense, 0xFFFF);
        for (int e = 0; e < 100; ++e) {
            putU16le(dense, tagSubIfds), putU16le(dense, 4), putU32le(dense, 1);
            putU32le(dense, static_cast<uint32_t>(8 + (k + 1) * (2 + 12 * 100)));
        }
    }
    EXPECT_EQ(readTiff(dense).at("Format"), "TIFF image");

    // Offsets and counts past the file, and a huge BigTIFF count.
    Bytes big = bytesOf(std::string("II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0", 16));
    // Eight 0xFF bytes at offset 16, where the header points, form an entry count of 2^64 - 1 with
    // no entry behind it. The format is still reported.
    for (int k = 0; k < 8; ++k) big.push_back(0xFF);
    EXPECT_EQ(readTiff(big).at("Format"), "BigTIFF image");
}

TEST(TiffCost, LargeRawCostsItsDirectories) {
    const Bytes file = rawFile(RawKind::Nef, true, 50u << 20);
    MemoryReader r(file);
    Info readable;
    // parseTiff is called directly, so bytes read for recognition do not enter the count.
    parseTiff(r, readable);
    EXPECT_EQ(readable.at("Format"), "Nikon NEF raw");
    EXPECT_LT(r.bytesFetched(), 256u << 10) << "of " << file.size();
    // A fresh reader starts its own count. The picture may cost up to 524,288 bytes, twice the
    // 262,144 allowed for the fields.
    MemoryReader again(file);
    EmbeddedPicture p;
    EXPECT_TRUE(tiffPicture(again, p));
    EXPECT_LT(again.bytesFetched(), 512u << 10);
}

TEST(TiffBlock, StreamInMemory) {
    Info readable;
    const Bytes file = rawFile(RawKind::Dng);
    parseTiffBlock(ByteView{file.data(), file.size()}, readable);
    EXPECT_EQ(readable.at("Camera Model"), "Pixel 8");
    // Parsing a block in memory fills the camera fields but sets no Format, unlike parseTiff.
    EXPECT_EQ(readable.count("Format"), 0u);
}
