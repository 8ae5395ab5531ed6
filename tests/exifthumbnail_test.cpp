/*
 * Tests locateExifThumbnail, which looks through a JPEG file for the thumbnail its EXIF data names
 * and returns its place as an offset and length in the file. tiffWithThumbnail builds a block with
 * the naming entries in a chosen directory, the fixtures wrap it in a JPEG stream, and locate runs
 * the search over those bytes. Offsets in the entries count from the start of the TIFF block, so
 * the expected values add the bytes that stand before it in the file. The last part repeats a
 * search through a FileReader and expects the same answer as from memory.
 */
#include <gtest/gtest.h>

#include "extractors/exif/exifthumbnail.h"
#include "platform/file.h"
#include "support/jpeg_fixtures.h"

using namespace fixtures;

namespace {

constexpr uint16_t tagThumbnailOffset = 0x0201, tagThumbnailLength = 0x0202;

// A small JPEG stream standing for the thumbnail.
const Bytes thumb = jpegOf({jpegSegment(0xC0, frameHeader(16, 12))});

// Where a directory's entries name the thumbnail: the offset (or the place
// the thumbnail is appended at, when offset is negative) and the length.
struct Naming {
    // Both fields are 64 bits wide so that the full range of an entry's 32-bit value, up to
    // 0xFFFFFFFF, stays apart from the negative default.
    int64_t Offset = -1;
    int64_t Length = -1;  // negative: the thumbnail's size
    uint16_t OffsetType = 4;
    bool OffsetTag = true, LengthTag = true;
};

// Of these places, IFD1 is the one where the entries count; the other three serve as cases that
// must find nothing.
enum class Holder { Ifd1, Ifd0, Exif, Ifd2 };

// IFD0 (Make, an Exif pointer, the link to IFD1), an Exif IFD, IFD1 and
// IFD2; the thumbnail entries in the holder given, the thumbnail's bytes
// appended to the block.
Bytes tiffWithThumbnail(bool le, Holder holder, const Naming& n, const Bytes& stream = thumb) {
    // Everything is built inside this lambda because it has to run twice with a different offset.
    auto build = [&](uint32_t appendedAt) {
        TiffBuilder t(le);
        const int ifd0 = t.addIfd(), exif = t.addIfd(), ifd1 = t.addIfd(), ifd2 = t.addIfd();
        t.ascii(ifd0, tiffMake, "Make");
        t.pointer(ifd0, tiffExifPointer, exif);
        t.link(ifd0, ifd1);
        t.link(ifd1, ifd2);
        t.shortValue(ifd1, tiffOrientation, 1);
        const int d = holder == Holder::Ifd1   ? ifd1
                      : holder == Holder::Ifd0 ? ifd0
                      : holder == Holder::Exif ? exif
                                               : ifd2;
        const uint32_t offset = n.Offset < 0 ? appendedAt : static_cast<uint32_t>(n.Offset);
        const uint32_t length = n.Length < 0 ? static_cast<uint32_t>(stream.size()) : static_cast<uint32_t>(n.Length);
        // A big-endian SHORT occupies the first two bytes of the four-byte value field, so the
        // offset is shifted into the upper half: 0x0080 is written as 0x00800000. In little-endian
        // order the low half already comes first.
        if (n.OffsetTag)
            t.field(d, tagThumbnailOffset, n.OffsetType, 1, le || n.OffsetType != 3 ? offset : offset << 16);
        if (n.LengthTag) t.field(d, tagThumbnailLength, 4, 1, length);
        return t.build();
    };
    // The first build runs just to learn the size. The offset has a fixed width within its entry,
    // so the second build is equally long and the stream appended next starts exactly where the
    // entry says.
    Bytes tiff = build(build(0).size());
    append(tiff, stream);
    return tiff;
}

std::optional<FileRange> locate(const Bytes& file) {
    MemoryReader r(file);
    return locateExifThumbnail(r);
}

// Where the TIFF block of exifSegment starts: marker, length, "Exif\0\0".
constexpr uint64_t tiffInSegment = 2 + 2 + 6;

}  // namespace

TEST(ExifThumbnail, FoundInIfd1AndCheckedAgainstTheBlock) {
    // A thumbnail must begin with the two bytes of SOI, so length 2 is the smallest accepted, and
    // ranges starting in the header or IFD0 fail. One byte past the block would still lie within
    // the file, since another segment follows, so the limit has to be the block's end. In the
    // wrapping case 0xFFFFFFF0 + 0x20 would be 0x10 in 32 bits.
    const struct {
        const char* What;
        Holder Where;
        Naming Names;
        bool Found;
    } cases[] = {
        {"IFD1 names it", Holder::Ifd1, {}, true},
        {"offset as a SHORT", Holder::Ifd1, {.OffsetType = 3}, true},
        {"zero length", Holder::Ifd1, {.Length = 0}, false},
        {"one byte", Holder::Ifd1, {.Length = 1}, false},
        {"two bytes: SOI alone", Holder::Ifd1, {.Length = 2}, true},
        {"one byte past the block", Holder::Ifd1, {.Length = int64_t(thumb.size()) + 1}, false},
        {"offset past the block", Holder::Ifd1, {.Offset = 0x10000, .Length = 4}, false},
        {"offset and length that wrap", Holder::Ifd1, {.Offset = 0xFFFFFFF0, .Length = 0x20}, false},
        {"length near 2^32", Holder::Ifd1, {.Length = 0xFFFFFFFF}, false},
        {"into the TIFF header", Holder::Ifd1, {.Offset = 0, .Length = 8}, false},
        {"into IFD0, not a JPEG stream", Holder::Ifd1, {.Offset = 8, .Length = 16}, false},
        {"no length entry", Holder::Ifd1, {.LengthTag = false}, false},
        {"no offset entry", Holder::Ifd1, {.OffsetTag = false}, false},
        {"named in IFD0", Holder::Ifd0, {}, false},
        {"named in the Exif IFD", Holder::Exif, {}, false},
        {"named in IFD2", Holder::Ifd2, {}, false},
    };
    for (bool le : {true, false})
        for (const auto& c : cases) {
            const Bytes tiff = tiffWithThumbnail(le, c.Where, c.Names);
            const Bytes jpeg = jpegOf({exifSegment(tiff), jpegSegment(0xC0, frameHeader(640, 480))});
            const auto found = locate(jpeg);
            const std::string what = std::string(c.What) + (le ? " II" : " MM");
            ASSERT_EQ(found.has_value(), c.Found) << what;
            if (!found) continue;
            const uint64_t length = c.Names.Length < 0 ? thumb.size() : uint64_t(c.Names.Length);
            EXPECT_EQ(found->Length, length) << what;
            // The 2 is the file's SOI, ahead of the EXIF segment. The accepted cases all use the
            // appended stream, which forms the end of the block.
            EXPECT_EQ(found->Offset, tiffInSegment + 2 + tiff.size() - thumb.size()) << what;
            ASSERT_LE(found->Offset + found->Length, jpeg.size()) << what;
            EXPECT_EQ(
                Bytes(jpeg.begin() + int64_t(found->Offset), jpeg.begin() + int64_t(found->Offset + found->Length)),
                Bytes(thumb.begin(), thumb.begin() + int64_t(length)))
                << what;
        }
}

TEST(ExifThumbnail, StreamThatIsNoJpegIsNotOne) {
    // The entries are valid and the range fits, so the PNG signature in place of SOI is the sole
    // reason to refuse it.
    Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_FALSE(locate(jpegOf({exifSegment(tiffWithThumbnail(true, Holder::Ifd1, {}, png))})));
}

TEST(ExifThumbnail, WhereTheBlockLiesInTheFile) {
    const Bytes with = tiffWithThumbnail(true, Holder::Ifd1, {});
    const Bytes without = cameraTiff(true);  // IFD1 names offset 0 and no length
    // The thumbnail's offset within the block, to which each case adds whatever precedes the block
    // in its file.
    const uint64_t inBlock = with.size() - thumb.size();
    const Bytes comment = jpegSegment(0xFE, Bytes(30000, 'c'));
    const struct {
        const char* What;
        Bytes File;
        std::optional<uint64_t> Offset;
    } cases[] = {
        {"behind a long comment", jpegOf({comment, exifSegment(with)}), comment.size() + 2 + tiffInSegment + inBlock},
        {"the first block without one, the second with", jpegOf({exifSegment(without), exifSegment(with)}),
         2 + exifSegment(without).size() + tiffInSegment + inBlock},
        {"the first block that names one wins", jpegOf({exifSegment(with), exifSegment(with)}),
         2 + tiffInSegment + inBlock},
        {"no EXIF block", jpegOf({comment}), std::nullopt},
        {"only behind the first scan",
         [&] {
             Bytes b = jpegOf({});
             // Cuts off the two-byte end marker, so the EXIF segment directly follows the scan.
             // The search covers the segments ahead of the scan and must not find it there.
             b.resize(b.size() - 2);
             append(b, exifSegment(with));
             return b;
         }(),
         std::nullopt},
        {"not a JPEG file",
         [&] {
             Bytes b = jpegOf({exifSegment(with)});
             // Changes the second byte of SOI, leaving a file that is intact except for its
             // opening marker.
             b[1] = 0xD9;
             return b;
         }(),
         std::nullopt},
        {"empty file", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = locate(c.File);
        ASSERT_EQ(found.has_value(), c.Offset.has_value()) << c.What;
        if (found) {
            EXPECT_EQ(found->Offset, *c.Offset) << c.What;
        }
    }

    // A photograph's thumbnail, as it stands in the file.
    const Bytes photo = jpegOf({exifSegment(photoTiff(false)), jpegSegment(0xC0, frameHeader(640, 480))});
    const auto found = locate(photo);
    ASSERT_TRUE(found);
    EXPECT_EQ(Bytes(photo.begin() + int64_t(found->Offset), photo.begin() + int64_t(found->Offset + found->Length)),
              photoThumbnail());

    // Read lazily from a file, the answer is the same.
    TempDir dir;
    const Bytes file = jpegOf({comment, exifSegment(with)});
    writeFile(dir.path("t.jpg"), file);
    // Declared after dir and before reader, so it outlives the reader that works on it and is gone
    // before the temporary directory is.
    platform::InputFile in;
    ASSERT_TRUE(in.open(dir.path("t.jpg")));
    FileReader reader(in);
    const auto lazily = locateExifThumbnail(reader);
    ASSERT_TRUE(lazily);
    // The comment segment puts the block more than 30000 bytes into the file, so a reader that
    // miscounts skipped bytes would give a different offset here.
    EXPECT_EQ(lazily->Offset, locate(file)->Offset);
    EXPECT_EQ(lazily->Length, thumb.size());
}
