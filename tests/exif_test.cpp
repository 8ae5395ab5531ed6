/*
 * Checks parseEXIF against TIFF blocks assembled in memory, mostly by comparing the whole key map,
 * so that an extra key fails a test just as a missing one does. A test describes directories
 * through a TiffBuilder, turns them into bytes with build, and passes them to parseTiff for the
 * exact reading or to readingsOf for the exact and the decoded reading side by side. The two
 * readings treat bad values differently: a GPS coordinate that cannot be computed stays as an
 * empty text in the exact one, while the decoded one leaves out a setting it cannot compute. Calls
 * share nothing unless they are given the same Info or ExifBudget, which the budget test does on
 * purpose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "extractors/exif/exif.h"
#include "extractors/extractors.h"
#include "support/jpeg_fixtures.h"

using namespace fixtures;

namespace {

// Starts from an empty Info each time, so the result holds just what this block produced and can
// be compared as a whole. It uses the overload without a budget argument.
Info parseTiff(const Bytes& tiff) {
    Info info;
    parseEXIF(ByteView{tiff.data(), tiff.size()}, info);
    return info;
}

// IFD0 with one entry, in either byte order.
Bytes oneEntry(bool le, uint16_t tag, uint16_t type, uint32_t count, const Bytes& data) {
    // The count is passed apart from the data, so a case can state a count that does not match the
    // bytes given, such as a SHORT with count 0 and no data.
    TiffBuilder t(le);
    t.raw(t.addIfd(), tag, type, count, data);
    return t.build();
}

// These two helpers give value bytes in little-endian order whatever the block's order is, so
// their results belong in blocks built with le set to true.
Bytes le16(uint16_t v) {
    Bytes b;
    putU16le(b, v);
    return b;
}
Bytes le32(uint32_t v) {
    Bytes b;
    putU32le(b, v);
    return b;
}

}  // namespace

TEST(ExifHeader, ByteOrderMarkAndMagic) {
    // Eighteen bytes make a whole directory: a two-byte entry count of 1, one twelve-byte entry,
    // and a four-byte link of 0 that ends the chain. The text "A" with its NUL is two bytes long,
    // so it sits in the entry's value field and needs no offset.
    const Bytes ifd{1, 0, 0x0F, 0x01, 2, 0, 2, 0, 0, 0, 'A', 0, 0, 0, 0, 0, 0, 0};  // Make "A", little-endian
    const Bytes ifdBe{0, 1, 0x01, 0x0F, 0, 2, 0, 0, 0, 2, 'A', 0, 0, 0, 0, 0, 0, 0};
    // In each rejected row the first-directory offset is still written in the order its mark calls
    // for, so the 42 in the wrong order is the one thing that can cause the rejection. The last
    // two rows show that the marks XX and ii are taken as big-endian instead of being refused.
    const struct {
        const char* Name;
        Bytes Header;
        const Bytes* Ifd;
        bool Accepted;
    } cases[] = {
        {"II with 42 little-endian", {'I', 'I', 42, 0, 8, 0, 0, 0}, &ifd, true},
        {"II with 42 big-endian", {'I', 'I', 0, 42, 8, 0, 0, 0}, &ifd, false},
        {"MM with 42 big-endian", {'M', 'M', 0, 42, 0, 0, 0, 8}, &ifdBe, true},
        {"MM with 42 little-endian", {'M', 'M', 42, 0, 0, 0, 0, 8}, &ifdBe, false},
        {"XX is big-endian", {'X', 'X', 0, 42, 0, 0, 0, 8}, &ifdBe, true},
        {"ii is big-endian", {'i', 'i', 0, 42, 0, 0, 0, 8}, &ifdBe, true},
    };
    for (const auto& c : cases) {
        // The header's offset is 8 in its own byte order, which is exactly where the directory
        // lands once it is appended to the eight header bytes.
        Bytes tiff = c.Header;
        append(tiff, *c.Ifd);
        EXPECT_EQ(parseTiff(tiff), (c.Accepted ? Info{{"Camera Make", "A"}} : Info{})) << c.Name;
    }
}

TEST(ExifHeader, ShortBlocksAndFirstOffsetsOutsideGiveNothing) {
    const Bytes full = cameraTiff(true);
    EXPECT_EQ(parseTiff({}), Info{});
    // Seven bytes are one short of the header. The eight bytes of the next check are a complete
    // header, but the directory its offset names is no longer there.
    EXPECT_EQ(parseTiff(Bytes(full.begin(), full.begin() + 7)), Info{});
    EXPECT_EQ(parseTiff(Bytes(full.begin(), full.begin() + 8)), Info{});
    // The first offset points just past the block. The second leaves a single byte, too little for
    // the two-byte entry count. With the third, adding 2 in 32 bits would wrap to 1 and look like
    // a place inside the block, so the bounds check has to survive that sum.
    for (const uint32_t first : {uint32_t(full.size()), uint32_t(full.size() - 1), 0xFFFFFFFFu}) {
        Bytes tiff = full;
        // Bytes 4 to 7 of the header hold the first directory's offset, here overwritten lowest
        // byte first to suit the little-endian block.
        tiff[4] = uint8_t(first), tiff[5] = uint8_t(first >> 8), tiff[6] = uint8_t(first >> 16),
        tiff[7] = uint8_t(first >> 24);
        EXPECT_EQ(parseTiff(tiff), Info{}) << first;
    }
}

// NULs and spaces are dropped from the end in any mixture, while leading spaces and a NUL between
// other characters stay. A text of nothing but padding still yields its key, with an empty value.
TEST(ExifValues, TextIsTrimmedOnlyAtTheEnd) {
    const struct {
        const char* Name;
        uint16_t Type;
        // Texts with NULs are built with an explicit length, because a plain literal would be cut
        // at its first NUL and the case would no longer test anything.
        std::string Stored;
        std::string Expected;
    } cases[] = {
        {"NULs and a space", 2, std::string("ABC\0\0 ", 6), "ABC"},
        {"leading spaces stay", 2, std::string("  Lead\0", 7), "  Lead"},
        {"embedded NUL stays", 2, std::string("A\0B\0", 4), std::string("A\0B", 3)},
        {"only padding", 2, std::string(" \0 \0 ", 5), ""},
        {"inline, no NUL", 2, "Abc", "Abc"},
        {"type ignored", 7, "Undefined text", "Undefined text"},
        {"bytes as they are", 2, "Caf\xC3\xA9\xFF", "Caf\xC3\xA9\xFF"},
    };
    for (bool le : {true, false})
        for (const auto& c : cases) {
            // The entry's count is the exact byte length, so it alone bounds the text. "Abc" has
            // count 3 and sits in a four-byte value field without a NUL; the fourth byte must not
            // end up in the result.
            const Info info = parseTiff(oneEntry(le, tiffModel, c.Type, uint32_t(c.Stored.size()), bytesOf(c.Stored)));
            EXPECT_EQ(info, (Info{{"Camera Model", c.Expected}})) << c.Name << (le ? " II" : " MM");
        }
}

TEST(ExifValues, OutOfLineValuePastTheBlockIsEmpty) {
    // Offsets near 2^32 must not wrap around to a small sum.
    for (const uint32_t at : {0x100u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        // The header, a directory of three entries and its link take 8 + 2 + 36 + 4 = 50 bytes, so
        // 0x100 is already outside. For the larger offsets a 32-bit sum would mislead: 0xFFFFFFF0
        // + 0x20 becomes 0x10, which lies inside the block.
        TiffBuilder t(true);
        const int ifd0 = t.addIfd();
        t.field(ifd0, tiffMake, 2, 0x20, at);
        // Four SHORTs need eight bytes, more than the value field holds, so the field is taken as
        // an offset. The unreadable value gives "0", whereas the unreadable text above gives an
        // empty string.
        t.field(ifd0, tiffOrientation, 3, 4, at);
        // A count of 2 makes this pointer eight bytes long and so out of line as well. Its target
        // cannot be read, and the expected map shows that it adds no key.
        t.field(ifd0, tiffGpsPointer, 4, 2, at);
        EXPECT_EQ(parseTiff(t.build()), (Info{{"Camera Make", ""}, {"Orientation", "0"}})) << at;
    }
    // A value that ends exactly at the block's end is taken.
    TiffBuilder t(false);
    t.raw(t.addIfd(), tiffMake, 2, 6, bytesOf(std::string("Nikon\0", 6)));
    EXPECT_EQ(parseTiff(t.build()), (Info{{"Camera Make", "Nikon"}}));
}

// The number is written out as read, without a check that it is one of the orientations 1 to 8:
// 0x00010006 comes out as 65536 + 6 = 65542. A value too short for its reading, or with no data,
// gives "0". Where more than one value is stored the first is used, so the bytes 8, 0, 1, 0 as two
// SHORTs give 8, and a RATIONAL gives its numerator.
TEST(ExifValues, OrientationByType) {
    const struct {
        uint16_t Type;
        uint32_t Count;
        Bytes Data;
        const char* Expected;
    } cases[] = {
        {3, 1, le16(6), "6"},
        {1, 1, {6}, "0"},  // one byte is shorter than a LONG
        {4, 1, le32(6), "6"},
        {4, 1, le32(0x00010006), "65542"},
        {9, 1, le32(0xFFFFFFFF), "4294967295"},  // no sign
        {3, 0, {}, "0"},
        {3, 2, {8, 0, 1, 0}, "8"},
        {7, 4, {6, 0, 0, 0}, "6"},  // any type but SHORT is read as a LONG
        {5, 1, {6, 0, 0, 0, 1, 0, 0, 0}, "6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTiff(oneEntry(true, tiffOrientation, c.Type, c.Count, c.Data)),
                  (Info{{"Orientation", c.Expected}}))
            << "type " << c.Type;
    // Big-endian: the short is in the first two bytes of the value field.
    EXPECT_EQ(parseTiff(oneEntry(false, tiffOrientation, 3, 1, {0, 6})), (Info{{"Orientation", "6"}}));
    // A big-endian LONG fills the whole value field, so the 6 moves to the last byte, while the
    // SHORT above has it in the second.
    EXPECT_EQ(parseTiff(oneEntry(false, tiffOrientation, 4, 1, {0, 0, 0, 6})), (Info{{"Orientation", "6"}}));
}

// The value is degrees + minutes / 60 + seconds / 3600, printed with six decimals. For London that
// is 51 + 0.5 + 0.005 = 51.505000, and for the fractional case 7 / 60 + 39 / 3600 = 0.127500. A
// zero denominator among the first three rationals, or fewer than three of them, leaves the key in
// place with an empty value. A fourth rational is not looked at, even with a zero denominator.
TEST(ExifGps, CoordinatesInDecimalDegrees) {
    using R = std::vector<std::pair<uint32_t, uint32_t>>;
    const struct {
        const char* Name;
        R Parts;
        const char* Expected;
    } cases[] = {
        {"London", {{51, 1}, {30, 1}, {18, 1}}, "51.505000"},
        {"San Francisco", {{37, 1}, {46, 1}, {30, 1}}, "37.775000"},
        {"fractional seconds", {{0, 1}, {7, 1}, {3900, 100}}, "0.127500"},
        {"rounded to six decimals", {{0, 1}, {20, 1}, {0, 1}}, "0.333333"},
        {"largest unsigned parts", {{0xFFFFFFFF, 1}, {0xFFFFFFFF, 1}, {0xFFFFFFFF, 1}}, "4367743129.720834"},
        {"fourth rational ignored", {{1, 1}, {0, 1}, {0, 1}, {0, 0}}, "1.000000"},
        {"zero degrees denominator", {{51, 0}, {30, 1}, {18, 1}}, ""},
        {"zero seconds denominator", {{51, 1}, {30, 1}, {18, 0}}, ""},
        {"two rationals only", {{51, 1}, {30, 1}}, ""},
    };
    for (bool le : {true, false})
        for (const auto& c : cases) {
            TiffBuilder t(le);
            const int ifd0 = t.addIfd(), gps = t.addIfd();
            t.pointer(ifd0, tiffGpsPointer, gps);
            // Both coordinates get the same parts, so one expected text checks the two tags. No
            // reference entries are written, which shows that the coordinates appear without them
            // and carry no sign.
            t.rationals(gps, gpsLatitude, c.Parts);
            t.rationals(gps, gpsLongitude, c.Parts);
            const Info info = parseTiff(t.build());
            EXPECT_EQ(info, (Info{{"GPS Latitude", c.Expected}, {"GPS Longitude", c.Expected}}))
                << c.Name << (le ? " II" : " MM");
        }
}

// Type 10 is the signed rational, but this reading takes its parts as unsigned, so the bits of -1
// over 1 become 4294967295 degrees rather than -1.
TEST(ExifGps, SignedRationalsReadUnsignedAndHugeCountsGiveEmpty) {
    TiffBuilder t(true);
    const int ifd0 = t.addIfd(), gps = t.addIfd();
    t.pointer(ifd0, tiffGpsPointer, gps);
    Bytes neg;
    for (uint32_t v : {0xFFFFFFFFu, 1u, 0u, 1u, 0u, 1u}) putU32le(neg, v);
    t.raw(gps, gpsLatitude, 10, 3, neg);
    // Eight bytes times this count is 0xFFFFFFF8 in 32 bits, and adding the offset 8 then gives 0.
    // A check done in that width would accept the entry, so size and end have to be computed in a
    // wider type.
    t.field(gps, gpsLongitude, 5, 0xFFFFFFFF, 8);  // 32 GiB of rationals
    EXPECT_EQ(parseTiff(t.build()), (Info{{"GPS Latitude", "4294967295.000000"}, {"GPS Longitude", ""}}));
}

TEST(ExifWalk, GpsTagsCountOnlyInTheGpsDirectory) {
    TiffBuilder t(true);
    const int ifd0 = t.addIfd(), exif = t.addIfd(), gps = t.addIfd();
    // The same four GPS entries go into IFD0 and the Exif directory. The tag numbers alone must
    // not be enough: what decides is whether the directory was reached as a GPS directory.
    for (int d : {ifd0, exif}) {
        t.ascii(d, gpsLatitudeRef, "S");
        t.rationals(d, gpsLatitude, {{1, 1}, {0, 1}, {0, 1}});
        t.ascii(d, gpsLongitudeRef, "E");
        t.rationals(d, gpsLongitude, {{2, 1}, {0, 1}, {0, 1}});
    }
    t.pointer(ifd0, tiffExifPointer, exif);
    EXPECT_EQ(parseTiff(t.build()), Info{});
    // A GPS directory's link keeps the GPS flag.
    const int gps2 = t.addIfd();
    // The builder is extended and built a second time. The GPS directory itself is empty, so the
    // one expected key can only come from the directory linked behind it, and the entries still
    // present in IFD0 and the Exif directory go on giving nothing.
    t.pointer(ifd0, tiffGpsPointer, gps);
    t.link(gps, gps2);
    t.ascii(gps2, gpsLatitudeRef, "S");
    EXPECT_EQ(parseTiff(t.build()), (Info{{"GPS Latitude Ref", "S"}}));
}

// A later write to a key replaces the earlier one, so the surviving value reveals the order of the
// walk. The pointer is followed on the spot: the GPS directory's Make replaces the one before the
// pointer, and IFD0's Software after the pointer replaces the GPS one. The Exif directory comes
// later still and wins Model. The link is followed after IFD0's entries, so IFD1's Orientation 8
// replaces 1.
TEST(ExifWalk, SubDirectoriesAreWalkedWhereTheirPointerStands) {
    TiffBuilder t(false);
    const int ifd0 = t.addIfd(), gps = t.addIfd(), exif = t.addIfd(), ifd1 = t.addIfd();
    t.ascii(ifd0, tiffMake, "IFD0 before");
    t.pointer(ifd0, tiffGpsPointer, gps);
    t.ascii(ifd0, tiffSoftware, "IFD0 after");
    t.pointer(ifd0, tiffExifPointer, exif);
    t.link(ifd0, ifd1);
    // Ordinary tags such as Make are accepted in a GPS directory too, which is what lets these
    // texts mark when it was walked.
    t.ascii(gps, tiffMake, "GPS");
    t.ascii(gps, tiffSoftware, "GPS");
    t.ascii(gps, tiffModel, "GPS");
    t.ascii(exif, tiffModel, "Exif");
    t.ascii(exif, tiffDateTimeOriginal, "2020:01:01 00:00:00");
    t.shortValue(ifd0, tiffOrientation, 1);
    t.shortValue(ifd1, tiffOrientation, 8);
    EXPECT_EQ(parseTiff(t.build()), (Info{{"Camera Make", "GPS"},
                                          {"Software", "IFD0 after"},
                                          {"Camera Model", "Exif"},
                                          {"DateTime Original", "2020:01:01 00:00:00"},
                                          {"Orientation", "8"}}));
}

TEST(ExifWalk, LoopsEndAndKeepTheirKeys) {
    const struct {
        const char* Name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one
        // receives the two directory handles and adds the links or pointers that close its loop.
        void (*Shape)(TiffBuilder&, int, int);
    } cases[] = {
        {"IFD0 links to itself", [](TiffBuilder& t, int ifd0, int) { t.link(ifd0, ifd0); }},
        {"IFD1 links back to IFD0", [](TiffBuilder& t, int ifd0, int ifd1) { t.link(ifd0, ifd1), t.link(ifd1, ifd0); }},
        {"GPS pointer to IFD0", [](TiffBuilder& t, int ifd0, int) { t.pointer(ifd0, tiffGpsPointer, ifd0); }},
        {"Exif pointer to itself",
         [](TiffBuilder& t, int ifd0, int ifd1) {
             t.pointer(ifd0, tiffExifPointer, ifd1), t.pointer(ifd1, tiffExifPointer, ifd1);
         }},
        {"GPS and Exif pointers to each other",
         [](TiffBuilder& t, int ifd0, int ifd1) {
             t.pointer(ifd0, tiffGpsPointer, ifd1), t.pointer(ifd1, tiffExifPointer, ifd0);
         }},
    };
    for (const auto& c : cases) {
        TiffBuilder t(true);
        const int ifd0 = t.addIfd(), ifd1 = t.addIfd();
        t.ascii(ifd0, tiffMake, "Make");
        // GPS tags in IFD0: re-entering it as a GPS directory would write them.
        t.ascii(ifd0, gpsLatitudeRef, "N");
        // IFD1's text is not checked below, since two of the shapes, the self-link and the GPS
        // pointer to IFD0, do not lead to IFD1 at all.
        t.ascii(ifd1, tiffModel, "Model");
        c.Shape(t, ifd0, ifd1);
        const Info info = parseTiff(t.build());
        EXPECT_EQ(info.at("Camera Make"), "Make") << c.Name;
        // Re-entry has to be judged by the directory's position alone. If a GPS pointer to IFD0
        // counted as a different visit because the GPS flag changed, the "N" would turn up here.
        EXPECT_EQ(info.count("GPS Latitude Ref"), 0u) << c.Name;
    }
}

// The cap on directories is checked from both sides without fixing its exact value: the directory
// at index 10 must still be read, and the one at index 999 must not. The chain contains no loop,
// so remembering visited directories would not stop it.
TEST(ExifWalk, LongChainsStopAfterAFewHundredDirectories) {
    TiffBuilder t(true);
    std::vector<int> chain;
    for (int k = 0; k < 1000; ++k) chain.push_back(t.addIfd());
    for (int k = 0; k + 1 < 1000; ++k) t.link(chain[k], chain[k + 1]);
    t.ascii(chain[10], tiffMake, "near");
    t.ascii(chain[999], tiffModel, "far");
    EXPECT_EQ(parseTiff(t.build()), (Info{{"Camera Make", "near"}}));
}

TEST(ExifWalk, DirectoryCountBeyondTheBlock) {
    // IFD1 claims 40 entries and the block ends after its first: the entry is
    // taken, the walk of IFD1 ends, IFD0's keys stay.
    TiffBuilder t(true);
    const int ifd0 = t.addIfd(), ifd1 = t.addIfd();
    t.ascii(ifd0, tiffMake, "Make");
    t.link(ifd0, ifd1);
    t.shortValue(ifd1, tiffOrientation, 3);
    // Forty entries would take 480 bytes. The expected Orientation means the count cannot be
    // checked once up front and the directory refused; each entry has to be tested against the
    // block's end as it is reached.
    t.claimCount(ifd1, 40);
    EXPECT_EQ(parseTiff(t.build()), (Info{{"Camera Make", "Make"}, {"Orientation", "3"}}));
}

namespace {

// The largest block an APP1 segment holds, of 255 directories at 12-byte
// steps over one array of entries, IFD0 claiming 65,535 of them. Every entry
// is a GPS pointer at the next directory, already entered or soon to be:
// each directory walks thousands of entries, each looked up in the visited set.
Bytes overlappingDirectories() {
    // The directories start at 8, 20, 32 and so on up to 8 + 12 * 254 = 3056. These offsets fit in
    // 16 bits, which is why the entries below fill just the two low bytes of their target.
    constexpr uint32_t base = 8;
    constexpr uint32_t dirs = 255;
    Bytes b{'M', 'M', 0, 42, 0, 0, 0, base};
    // A segment's length field counts at most 65535 bytes, of which 2 are the field itself and 6
    // the "Exif" signature with its two NULs, leaving 65527 for the block.
    b.resize(65535 - 2 - 6);
    b[base] = b[base + 1] = 0xFF;
    // Entry 0 points at 20, entry 1 at 32, and from entry 253 on the target stays at 3056. A
    // directory after the first begins on the last two bytes of an entry and reads them as its
    // count: the one at 20 finds the low half of entry 0's target, which is 20. So entries serve
    // as pointers and as counts at once, and moving the step or the base would break that overlap.
    for (size_t p = base + 2, j = 0; p + 12 <= b.size(); p += 12, ++j) {
        const uint32_t target = base + 12 * static_cast<uint32_t>(std::min<size_t>(j + 1, dirs - 1));
        // A big-endian entry: tag 0x8825 for the GPS pointer, type 4 for LONG, count 1, then the
        // target offset.
        const uint8_t e[12] = {0x88, 0x25, 0, 4, 0, 0, 0, 1, 0, 0, uint8_t(target >> 8), uint8_t(target)};
        std::copy(e, e + 12, b.begin() + static_cast<std::ptrdiff_t>(p));
    }
    return b;
}

}  // namespace

TEST(ExifWalk, EntriesWalkedAreChargedToTheFilesBudget) {
    // One block of overlapping directories spends the whole budget, and the
    // next block of the same file gets no entry walked.
    const Bytes overlap = overlappingDirectories();
    const Bytes camera = cameraTiff(true);
    Info info;
    // One budget object is handed to both calls below. What the first block uses up is therefore
    // missing for the second, as it would be for two EXIF segments in a single file.
    ExifBudget budget;
    parseEXIF(ByteView{overlap.data(), overlap.size()}, info, budget);
    EXPECT_EQ(budget.EntriesLeft, 0u);
    parseEXIF(ByteView{camera.data(), camera.size()}, info, budget);
    EXPECT_EQ(info, Info{});

    // Whatever a file's blocks are, a budget of one entry walks one.
    TiffBuilder t(true);
    t.ascii(t.addIfd(), tiffMake, "Make");
    // The 0 is the handle of the directory added in the line before, so both texts are entries of
    // one directory and the budget runs out between them.
    t.ascii(0, tiffModel, "Model");
    const Bytes two = t.build();
    ExifBudget one{1};
    Info first;
    parseEXIF(ByteView{two.data(), two.size()}, first, one);
    EXPECT_EQ(first, (Info{{"Camera Make", "Make"}}));
    // A camera's block spends a handful of entries and keeps every key.
    ExifBudget fresh;
    Info keys;
    parseEXIF(ByteView{camera.data(), camera.size()}, keys, fresh);
    EXPECT_EQ(keys, parseTiff(camera));
    // The bound leaves room for the fixture to grow: the block may spend up to 99 entries before
    // this fails.
    EXPECT_GT(fresh.EntriesLeft, maxExifEntriesPerFile - 100);
}

namespace {

// Raw is the exact reading and Decoded the one meant for display. One call fills both, so they
// come from the same block.
struct Readings {
    Info Raw, Decoded;
};

Readings readingsOf(const Bytes& tiff) {
    Readings r;
    parseEXIF(ByteView{tiff.data(), tiff.size()}, r.Raw, r.Decoded);
    return r;
}

// Tags read for the decoded reading alone.
enum : uint16_t {
    tiffArtist = 0x013B,
    tiffCopyright = 0x8298,
    exifExposureTime = 0x829A,
    exifFNumber = 0x829D,
    exifIso = 0x8827,
    exifFocalLength = 0x920A,
    exifLensModel = 0xA434,
    gpsAltitudeRef = 5,
    gpsAltitude = 6,
};

enum class In { Ifd0, Exif, Gps };

}  // namespace

TEST(ExifDecoded, CameraSettingsAndTexts) {
    using R = std::pair<uint32_t, uint32_t>;
    // The inner lambda copies r because it runs long after this call has returned. That capture is
    // also why the Write field below is a std::function and not a function pointer.
    const auto rational = [](R r) { return [r](TiffBuilder& t, int d, uint16_t tag) { t.rationals(d, tag, {r}); }; };
    // Exposures above zero and up to a quarter of a second are written as 1 over the rounded
    // reciprocal: 10/1250 gives 1/125 and 1/4 stays 1/4. Longer ones get one decimal with a
    // trailing .0 removed, so 10/3 gives 3.3 and 2/1 gives 2. F numbers keep their .0, and 0.95
    // shows two decimals. Texts stop at the first NUL, unlike in the exact reading, and the byte
    // E9 becomes the UTF-8 pair C3 A9.
    const struct {
        const char* What;
        In Where;
        uint16_t Tag;
        std::function<void(TiffBuilder&, int, uint16_t)> Write;
        const char* Key;
        const char* Value;  // null: no key
    } cases[] = {
        {"exposure 1/125", In::Exif, exifExposureTime, rational({1, 125}), "Exposure Time", "1/125"},
        {"exposure 10/1250", In::Exif, exifExposureTime, rational({10, 1250}), "Exposure Time", "1/125"},
        {"exposure 1/4000", In::Exif, exifExposureTime, rational({1, 4000}), "Exposure Time", "1/4000"},
        {"exposure 1/5", In::Exif, exifExposureTime, rational({1, 5}), "Exposure Time", "1/5"},
        {"exposure 1/3 is above a quarter", In::Exif, exifExposureTime, rational({1, 3}), "Exposure Time", "0.3"},
        {"exposure 0.25 is a fraction", In::Exif, exifExposureTime, rational({1, 4}), "Exposure Time", "1/4"},
        {"exposure 0.3 s", In::Exif, exifExposureTime, rational({3, 10}), "Exposure Time", "0.3"},
        {"exposure 0.5 s", In::Exif, exifExposureTime, rational({1, 2}), "Exposure Time", "0.5"},
        {"exposure 2 s drops .0", In::Exif, exifExposureTime, rational({2, 1}), "Exposure Time", "2"},
        {"exposure 10/3 s", In::Exif, exifExposureTime, rational({10, 3}), "Exposure Time", "3.3"},
        {"exposure 0 s", In::Exif, exifExposureTime, rational({0, 1}), "Exposure Time", "0"},
        {"exposure, zero denominator", In::Exif, exifExposureTime, rational({1, 0}), "Exposure Time", nullptr},
        {"exposure as a SHORT", In::Exif, exifExposureTime,
         [](TiffBuilder& t, int d, uint16_t tag) { t.shortValue(d, tag, 125); }, "Exposure Time", nullptr},
        {"f/2.8", In::Exif, exifFNumber, rational({28, 10}), "F Number", "2.8"},
        {"f/2", In::Exif, exifFNumber, rational({2, 1}), "F Number", "2.0"},
        {"f/9.45 lies just below 9.45 in binary", In::Exif, exifFNumber, rational({945, 100}), "F Number", "9.4"},
        {"f/0.95", In::Exif, exifFNumber, rational({95, 100}), "F Number", "0.95"},
        {"f number, zero denominator", In::Exif, exifFNumber, rational({0, 0}), "F Number", nullptr},
        {"ISO SHORT", In::Exif, exifIso, [](TiffBuilder& t, int d, uint16_t tag) { t.shortValue(d, tag, 100); }, "ISO",
         "100"},
        {"ISO LONG", In::Exif, exifIso, [](TiffBuilder& t, int d, uint16_t tag) { t.longValue(d, tag, 409600); }, "ISO",
         "409600"},
        {"ISO, two values: the first", In::Exif, exifIso,
         [](TiffBuilder& t, int d, uint16_t tag) {
             t.shorts(d, tag, {400, 800});
         },
         "ISO", "400"},
        {"ISO, no value", In::Exif, exifIso, [](TiffBuilder& t, int d, uint16_t tag) { t.raw(d, tag, 3, 0, {}); },
         "ISO", nullptr},
        {"ISO as ASCII", In::Exif, exifIso, [](TiffBuilder& t, int d, uint16_t tag) { t.ascii(d, tag, "100"); }, "ISO",
         nullptr},
        {"focal length 8.6", In::Exif, exifFocalLength, rational({86, 10}), "Focal Length", "8.6 mm"},
        {"focal length 50", In::Exif, exifFocalLength, rational({50, 1}), "Focal Length", "50.0 mm"},
        {"focal length, zero denominator", In::Exif, exifFocalLength, rational({50, 0}), "Focal Length", nullptr},
        {"lens model", In::Exif, exifLensModel,
         [](TiffBuilder& t, int d, uint16_t tag) { t.ascii(d, tag, "EF24-70mm f/2.8L II USM"); }, "Lens Model",
         "EF24-70mm f/2.8L II USM"},
        {"artist in Windows-1252", In::Ifd0, tiffArtist,
         [](TiffBuilder& t, int d, uint16_t tag) { t.ascii(d, tag, "Ren\xE9 "); }, "Artist", "Ren\xC3\xA9"},
        {"copyright up to its first NUL", In::Ifd0, tiffCopyright,
         [](TiffBuilder& t, int d, uint16_t tag) { t.ascii(d, tag, std::string("(c) Photographer\0Editor", 23)); },
         "Copyright", "(c) Photographer"},
        {"altitude", In::Gps, gpsAltitude, rational({1234, 10}), "GPS Altitude", "123.4 m"},
        {"altitude in whole metres", In::Gps, gpsAltitude, rational({35, 1}), "GPS Altitude", "35.0 m"},
        {"altitude, zero denominator", In::Gps, gpsAltitude, rational({35, 0}), "GPS Altitude", nullptr},
        {"altitude outside the GPS directory", In::Exif, gpsAltitude, rational({35, 1}), "GPS Altitude", nullptr},
        {"above sea level", In::Gps, gpsAltitudeRef,
         [](TiffBuilder& t, int d, uint16_t tag) { t.raw(d, tag, 1, 1, {0}); }, "GPS Altitude Ref", "Above Sea Level"},
        {"below sea level", In::Gps, gpsAltitudeRef,
         [](TiffBuilder& t, int d, uint16_t tag) { t.raw(d, tag, 1, 1, {1}); }, "GPS Altitude Ref", "Below Sea Level"},
        {"altitude ref as a SHORT", In::Gps, gpsAltitudeRef,
         [](TiffBuilder& t, int d, uint16_t tag) { t.shortValue(d, tag, 1); }, "GPS Altitude Ref", "Below Sea Level"},
        {"undefined altitude ref", In::Gps, gpsAltitudeRef,
         [](TiffBuilder& t, int d, uint16_t tag) { t.raw(d, tag, 1, 1, {2}); }, "GPS Altitude Ref", "2"},
        {"altitude ref without a value", In::Gps, gpsAltitudeRef,
         [](TiffBuilder& t, int d, uint16_t tag) { t.raw(d, tag, 1, 0, {}); }, "GPS Altitude Ref", nullptr},
        {"altitude ref outside the GPS directory", In::Ifd0, gpsAltitudeRef,
         [](TiffBuilder& t, int d, uint16_t tag) { t.raw(d, tag, 1, 1, {0}); }, "GPS Altitude Ref", nullptr},
    };
    for (bool le : {true, false})
        for (const auto& c : cases) {
            TiffBuilder t(le);
            // All three directories exist in each case, whichever one receives the entry, so a
            // missing key is due to the entry or its place and not to an absent directory.
            const int ifd0 = t.addIfd(), exif = t.addIfd(), gps = t.addIfd();
            t.pointer(ifd0, tiffExifPointer, exif);
            t.pointer(ifd0, tiffGpsPointer, gps);
            c.Write(t, c.Where == In::Ifd0 ? ifd0 : c.Where == In::Exif ? exif : gps, c.Tag);
            const Readings r = readingsOf(t.build());
            const std::string what = std::string(c.What) + (le ? " II" : " MM");
            // Absence is checked by count, since an empty value under the key would also be wrong
            // here: a zero denominator must drop the key, not leave it blank.
            if (c.Value)
                EXPECT_EQ(r.Decoded.count(c.Key) ? r.Decoded.at(c.Key) : "(none)", c.Value) << what;
            else
                EXPECT_EQ(r.Decoded.count(c.Key), 0u) << what;
            // The exact reading gains nothing.
            EXPECT_EQ(r.Raw, Info{}) << what;
        }
}

TEST(ExifDecoded, SignedRationals) {
    // Builds a block whose Exif directory holds one entry of type 10 and returns its decoded
    // reading. The casts keep the two's complement bits, so -50 is stored as 0xFFFFFFCE.
    const auto srational = [](uint16_t tag, int32_t num, int32_t den) {
        Bytes b;
        putU32le(b, uint32_t(num));
        putU32le(b, uint32_t(den));
        TiffBuilder t(true);
        const int ifd0 = t.addIfd(), exif = t.addIfd();
        t.pointer(ifd0, tiffExifPointer, exif);
        t.raw(exif, tag, 10, 1, b);
        return readingsOf(t.build()).Decoded;
    };
    EXPECT_EQ(srational(exifFocalLength, 50, 1).at("Focal Length"), "50.0 mm");
    // The sign is honoured in both parts, so two negatives give 25.0. The exact reading of GPS
    // rationals takes the same type as unsigned.
    EXPECT_EQ(srational(exifFocalLength, -50, -2).at("Focal Length"), "25.0 mm");
    // This value is below a quarter and still comes out as a decimal, so the 1/n form must not be
    // chosen on the upper limit alone.
    EXPECT_EQ(srational(exifExposureTime, -1, 2).at("Exposure Time"), "-0.5");
    EXPECT_EQ(srational(exifExposureTime, 1, 0).count("Exposure Time"), 0u);
}

TEST(ExifDecoded, GpsPosition) {
    using R = std::vector<std::pair<uint32_t, uint32_t>>;
    // London is 51 + 30/60 + 15/3600 = 51.504167, and westminster is 7/60 + 39/3600 = 0.127500. S
    // and W turn the sign.
    const R london{{51, 1}, {30, 1}, {15, 1}}, westminster{{0, 1}, {7, 1}, {3900, 100}};
    // A position needs both coordinates and a fitting reference for each, in upper case; if one
    // part fails, the key is missing altogether. The limits 90 and 180 themselves are valid, while
    // one second more, about 90.000278, is not. Zero degrees west must print without a minus,
    // which negating a floating-point zero would otherwise produce.
    const struct {
        const char* What;
        R Lat;
        const char* LatRef;  // null: no entry
        R Lon;
        const char* LonRef;
        const char* Position;  // null: no key
    } cases[] = {
        {"north and west", london, "N", westminster, "W", "51.504167, -0.127500"},
        {"south and east", london, "S", westminster, "E", "-51.504167, 0.127500"},
        {"zero west is not negative", london, "N", {{0, 1}, {0, 1}, {0, 1}}, "W", "51.504167, 0.000000"},
        {"the poles and the date line",
         {{90, 1}, {0, 1}, {0, 1}},
         "S",
         {{180, 1}, {0, 1}, {0, 1}},
         "W",
         "-90.000000, -180.000000"},
        {"no longitude reference", london, "N", westminster, nullptr, nullptr},
        {"no latitude reference", london, nullptr, westminster, "E", nullptr},
        {"reference of another letter", london, "X", westminster, "W", nullptr},
        {"reference in lower case", london, "n", westminster, "W", nullptr},
        {"latitude reference on the longitude", london, "N", westminster, "N", nullptr},
        {"zero denominator", {{51, 1}, {30, 0}, {15, 1}}, "N", westminster, "W", nullptr},
        {"two rationals only", {{51, 1}, {30, 1}}, "N", westminster, "W", nullptr},
        {"latitude beyond 90", {{90, 1}, {0, 1}, {1, 1}}, "N", westminster, "W", nullptr},
        {"longitude beyond 180", london, "N", {{180, 1}, {0, 1}, {1, 1}}, "E", nullptr},
        {"no longitude", london, "N", {}, "W", nullptr},
    };
    for (bool le : {true, false})
        for (const auto& c : cases) {
            TiffBuilder t(le);
            const int ifd0 = t.addIfd(), gps = t.addIfd();
            t.pointer(ifd0, tiffGpsPointer, gps);
            if (c.LatRef) t.ascii(gps, gpsLatitudeRef, c.LatRef);
            t.rationals(gps, gpsLatitude, c.Lat);
            if (c.LonRef) t.ascii(gps, gpsLongitudeRef, c.LonRef);
            // An empty list stands for no longitude entry at all, which differs from an entry with
            // too few rationals.
            if (!c.Lon.empty()) t.rationals(gps, gpsLongitude, c.Lon);
            const Readings r = readingsOf(t.build());
            const std::string what = std::string(c.What) + (le ? " II" : " MM");
            if (c.Position)
                EXPECT_EQ(r.Decoded.count("GPS Position") ? r.Decoded.at("GPS Position") : "(none)", c.Position)
                    << what;
            else
                EXPECT_EQ(r.Decoded.count("GPS Position"), 0u) << what;
            EXPECT_EQ(r.Raw.count("GPS Position"), 0u) << what;
        }
}

TEST(ExifDecoded, CameraJpegGainsItsPositionInTheDecodedReadingOnly) {
    const Bytes jpeg = buildCameraJpeg(true);
    MemoryReader reader(jpeg);
    Info raw, decoded;
    parseJPEG(reader, raw, decoded);
    EXPECT_EQ(decoded.at("GPS Position"), "51.505000, -0.127500");
    // Parses the same bytes again, through a fresh reader, without asking for the decoded reading.
    // Requesting it must not change the exact one.
    Info rawOnly;
    MemoryReader again(jpeg);
    parseJPEG(again, rawOnly);
    EXPECT_EQ(raw, rawOnly);
    // Just the keys are compared, because a decoded value may be worded differently. Together with
    // the size check that follows, this shows that GPS Position is the sole addition.
    for (const auto& [key, value] : raw) EXPECT_TRUE(decoded.count(key)) << key;
    EXPECT_EQ(decoded.size(), raw.size() + 1);
}

TEST(ExifDecoded, PhotographWithItsSettings) {
    for (bool le : {true, false}) {
        const Readings r = readingsOf(photoTiff(le));
        const Info expected = {
            {"Camera Make", "Nikon"},
            {"Artist", "Ren\xC3\xA9 Doe"},
            {"Copyright", "(c) 2024 R. Doe"},
            {"Exposure Time", "1/250"},
            {"F Number", "5.6"},
            {"ISO", "200"},
            {"Focal Length", "35.0 mm"},
            {"Lens Model", "NIKKOR Z 35mm f/1.8 S"},
            {"GPS Latitude Ref", "N"},
            {"GPS Latitude", "48.858222"},
            {"GPS Longitude Ref", "E"},
            {"GPS Longitude", "2.294500"},
            {"GPS Position", "48.858222, 2.294500"},
            {"GPS Altitude", "35.5 m"},
            {"GPS Altitude Ref", "Above Sea Level"},
        };
        // The whole map is compared, so a setting decoded under an unexpected key fails as well.
        // Position and altitude stay unsigned text here because the references are N, E and above
        // sea level.
        EXPECT_EQ(r.Decoded, expected) << (le ? "II" : "MM");
        EXPECT_EQ(r.Raw, (Info{{"Camera Make", "Nikon"},
                               {"GPS Latitude Ref", "N"},
                               {"GPS Latitude", "48.858222"},
                               {"GPS Longitude Ref", "E"},
                               {"GPS Longitude", "2.294500"}}));
    }
}
