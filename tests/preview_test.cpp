/*
 * Checks how findPreview picks a picture for a file, either one embedded in it or the file itself,
 * and what it refuses because of size, pixel count or missing data. Small builders at the top
 * produce JPEG, PNG, MP3 and document bytes, and table-driven tests feed them through a
 * MemoryReader with the file extension. Further tests cover the orientation handed over with the
 * picture, the turning of pixels, the frame size, and the decode cost worked out from a picture's
 * header. The last ones go through real files and, on POSIX systems, through a folder link.
 */
#include "analysis/preview.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/orientation.h"
#include "extractors/source/reader.h"
#include "support/fixtures.h"
#include "support/id3_fixtures.h"
#include "support/image_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/office_fixtures.h"
#include "support/png_fixtures.h"

using namespace fixtures;

namespace {

// Only JPEG's opening and closing markers around filler. The tests compare these bytes and never
// decode them, so no real image is needed.
const Bytes coverJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9};
const std::string thumbPng = std::string("\x89PNG\r\n\x1A\n", 8) + "tiny";

// A frame header with no image data after it: enough for code that reads the dimensions, but not a
// picture that could be decoded.
Bytes jpegFrame(uint16_t width, uint16_t height) { return jpegOf({jpegSegment(0xC0, frameHeader(width, height))}); }

// Lays out an ID3v2 APIC body: text encoding 0, the MIME type with its NUL, picture type 3 for the
// front cover, an empty description (just its NUL), then the image bytes.
Bytes apic(const std::string& mime, const Bytes& data) {
    Bytes b{0};
    append(b, mime);
    b.push_back(0);
    b.push_back(3);
    b.push_back(0);
    append(b, data);
    return b;
}

Bytes mp3With(const std::string& mime, const Bytes& picture) {
    return id3Tag({3, {}, {id3Frame("APIC", apic(mime, picture), 3)}, 16});
}

// Meant for shortening only: a size beyond the current one would add zero bytes.
Bytes cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

// Zeros after the image leave its header as it was, so only the file size changes between the
// cases at the size limit.
Bytes padded(Bytes b, size_t size) {
    b.resize(size, 0);
    return b;
}

std::string text(const Bytes& b) { return {b.begin(), b.end()}; }

// The thumbnail has a frame header of its own inside the EXIF segment, ahead of the photo's. Width
// and height here are the photo's, so the two can be told apart.
Bytes photoWithThumbnail(const Bytes& thumbnail, uint16_t width, uint16_t height) {
    return jpegOf({exifThumbnailSegment(thumbnail), jpegSegment(0xC0, frameHeader(width, height))});
}

enum class Want { None, WholeFile, Embedded };

// EmbeddedBytes may be left out unless Embedded is expected; for WholeFile the result is compared
// with File itself.
struct Case {
    const char* What;
    Bytes File;
    std::string Ext;
    Want Expected;
    std::string EmbeddedBytes = {};
};

TEST(Preview, FindsThePictureOfEachKindWithinTheLimits) {
    // The member is named .jpeg but holds PNG bytes, and they are expected back unchanged.
    const Bytes docx = zipOf({{"_rels/.rels", ""}, {"docProps/thumbnail.jpeg", thumbPng}});
    const Bytes thumbnail = jpegFrame(16, 12);
    // The pixel limit is exclusive: 8000 x 7999 is 63,992,000 pixels and passes, while 8000 x 8000
    // is 64,000,000 and does not. The file size limit is inclusive, as exactly maxPreviewFileBytes
    // is accepted. Neither the photo's 65,535 x 65,535 pixels nor its missing image data stops an
    // embedded thumbnail from being used.
    const Case cases[] = {
        {"JPEG with an EXIF thumbnail", photoWithThumbnail(thumbnail, 640, 480), ".jpg", Want::Embedded,
         text(thumbnail)},
        {"decodable photo with a thumbnail", decodableJpeg(64, 48, {exifThumbnailSegment(thumbnail)}), ".jpg",
         Want::Embedded, text(thumbnail)},
        {"a bomb's thumbnail is still shown", photoWithThumbnail(thumbnail, 65535, 65535), ".jpg", Want::Embedded,
         text(thumbnail)},
        {"small JPEG: the image itself", jpegFrame(640, 480), ".jpg", Want::WholeFile},
        {"JPEG just under the pixel limit", jpegFrame(8000, 7999), ".jpg", Want::WholeFile},
        {"JPEG at the pixel limit", jpegFrame(8000, 8000), ".jpg", Want::None},
        {"JPEG declaring 65,535 x 65,535", jpegFrame(65535, 65535), ".jpg", Want::None},
        {"JPEG declaring zero lines", jpegFrame(640, 0), ".jpg", Want::None},
        {"JPEG without a frame before its data", jpegOf({}), ".jpg", Want::None},
        {"JPEG cut inside its frame header", cut(jpegFrame(640, 480), 8), ".jpg", Want::None},
        {"JPEG at the size limit", padded(jpegFrame(64, 64), maxPreviewFileBytes), ".jpg", Want::WholeFile},
        {"JPEG over the size limit", padded(jpegFrame(64, 64), maxPreviewFileBytes + 1), ".jpg", Want::None},
        {"PNG: the image itself", pngOf(16, 16, {iendChunk()}), ".png", Want::WholeFile},
        {"PNG declaring 100,000 x 100,000", pngOf(100000, 100000, {iendChunk()}), ".png", Want::None},
        {"PNG over the size limit", padded(pngOf(16, 16, {iendChunk()}), maxPreviewFileBytes + 1), ".png", Want::None},
        {"PNG without IHDR", cut(pngOf(16, 16, {}), 8), ".png", Want::None},
        {"MP3 with a JPEG cover", mp3With("image/jpeg", coverJpeg), ".mp3", Want::Embedded, text(coverJpeg)},
        {"MP3 with a GIF cover", mp3With("image/gif", bytesOf("GIF89a....")), ".mp3", Want::None},
        {"MP3 without a tag", Bytes(64, 0), ".mp3", Want::None},
        {"document with a thumbnail", docx, ".docx", Want::Embedded, thumbPng},
        {"document without one", buildDocx(), ".docx", Want::None},
        {"text", bytesOf("hello"), ".txt", Want::None},
        {"empty", {}, ".jpg", Want::None},
    };
    for (const Case& c : cases) {
        MemoryReader r(c.File);
        const auto p = findPreview(r, c.Ext);
        EXPECT_EQ(p.has_value(), c.Expected != Want::None) << c.What;
        // A case without a picture has nothing more to check, and reading through the empty
        // optional would be undefined.
        if (!p) continue;
        EXPECT_NE(p->Kind, PictureKind::None) << c.What;
        EXPECT_EQ(p->Embedded, c.Expected == Want::Embedded) << c.What;
        EXPECT_EQ(p->Bytes, c.Expected == Want::WholeFile ? text(c.File) : c.EmbeddedBytes) << c.What;
    }
}

// The orientation applies both to a thumbnail and to the image itself, which is used when the
// thumbnail is empty. Values outside 1 to 8 count as not given and yield 1, but a 0 in one EXIF
// block still lets a later block supply the value: 0 followed by 3 gives 3.
TEST(Preview, APhotosOrientationComesWithItsPicture) {
    const Bytes thumbnail = jpegFrame(16, 12);
    const struct {
        const char* What;
        Bytes File;
        uint16_t Expected;
    } cases[] = {
        {"thumbnail, no orientation given", photoWithThumbnail(thumbnail, 640, 480), 1},
        {"thumbnail, orientation 6",
         jpegOf({exifThumbnailSegment(thumbnail, 6), jpegSegment(0xC0, frameHeader(64, 48))}), 6},
        {"the image itself, orientation 8",
         jpegOf({exifThumbnailSegment({}, 8), jpegSegment(0xC0, frameHeader(64, 48))}), 8},
        {"orientation 9 is no orientation",
         jpegOf({exifThumbnailSegment({}, 9), jpegSegment(0xC0, frameHeader(64, 48))}), 1},
        {"orientation 0 is none", jpegOf({exifThumbnailSegment({}, 0), jpegSegment(0xC0, frameHeader(64, 48))}), 1},
        {"a later block gives it",
         jpegOf({exifThumbnailSegment({}, 0), exifThumbnailSegment({}, 3), jpegSegment(0xC0, frameHeader(64, 48))}), 3},
    };
    for (const auto& c : cases) {
        MemoryReader r(c.File);
        const auto p = findPreview(r, ".jpg");
        ASSERT_TRUE(p.has_value()) << c.What;
        EXPECT_EQ(p->Orientation, c.Expected) << c.What;
    }
}

// A 3 x 2 picture, its pixels numbered row by row, as each orientation shows it.
TEST(Preview, EachOrientationTurnsThePixelsAsShown) {
    const std::vector<uint32_t> stored = {1, 2, 3, 4, 5, 6};
    // Orientations 5 to 8 swap the sides, so 3 x 2 is shown as 2 x 3. With 6, the rows 1 2 3 and 4
    // 5 6 become 4 1, 5 2 and 6 3, a quarter turn clockwise. Unknown values 0 and 9 leave the
    // pixels alone.
    const struct {
        uint16_t Orientation;
        uint32_t Width;
        std::vector<uint32_t> Shown;
    } cases[] = {
        {1, 3, {1, 2, 3, 4, 5, 6}}, {2, 3, {3, 2, 1, 6, 5, 4}}, {3, 3, {6, 5, 4, 3, 2, 1}}, {4, 3, {4, 5, 6, 1, 2, 3}},
        {5, 2, {1, 4, 2, 5, 3, 6}}, {6, 2, {4, 1, 5, 2, 6, 3}}, {7, 2, {6, 3, 5, 2, 4, 1}}, {8, 2, {3, 6, 2, 5, 1, 4}},
        {0, 3, {1, 2, 3, 4, 5, 6}}, {9, 3, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        uint32_t width = 0;
        uint32_t height = 0;
        orientedSize(c.Orientation, 3, 2, width, height);
        EXPECT_EQ(width, c.Width) << c.Orientation;
        EXPECT_EQ(width * height, 6u) << c.Orientation;
        EXPECT_EQ(orientPixels(stored, 3, 2, c.Orientation), c.Shown) << c.Orientation;
    }
    // 4 x 2 calls for eight pixels and only six are stored; the mismatch gives an empty result.
    EXPECT_TRUE(orientPixels(stored, 4, 2, 6).empty());
}

TEST(Preview, EmbeddedOnlyLeavesTheImageItselfOut) {
    const Bytes frame = jpegFrame(640, 480);
    MemoryReader jpeg(frame);
    // Under the default scope this same frame is returned as the whole file.
    EXPECT_FALSE(findPreview(jpeg, ".jpg", PreviewScope::EmbeddedOnly));
    const Bytes mp3 = mp3With("image/jpeg", coverJpeg);
    MemoryReader song(mp3);
    EXPECT_TRUE(findPreview(song, ".mp3", PreviewScope::EmbeddedOnly));
    const Bytes photo = photoWithThumbnail(jpegFrame(16, 12), 640, 480);
    MemoryReader camera(photo);
    EXPECT_TRUE(findPreview(camera, ".jpg", PreviewScope::EmbeddedOnly));
}

TEST(Preview, FrameSizeComesFromTheFirstFrameHeaderAfterOtherSegments) {
    // Marker 0xC4 is a Huffman table although it lies among the frame markers, so it must be
    // skipped. Taken for a frame header, its bytes of 1 would give 257 x 257 (0x0101). The real
    // frame is 0xC2, a progressive one.
    const Bytes file = jpegOf({jpegSegment(0xE0, bytesOf("JFIF")), jpegSegment(0xC4, Bytes(20, 1)),
                               jpegSegment(0xC2, frameHeader(300, 200))});
    MemoryReader r(file);
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(jpegFrameSize(r, width, height));
    EXPECT_EQ(width, 300u);
    EXPECT_EQ(height, 200u);
}

// The cost is width times height times 4 bytes, or 8 for 16-bit samples: 300 x 200 costs 240,000.
// A header that cannot be read costs 0. The large products need 64 bits, as 65000 x 65000 x 4 is
// 16,900,000,000.
TEST(Preview, TheDecodeCostComesFromTheHeaderAtItsSampleWidth) {
    const struct {
        const char* What;
        Bytes Picture;
        uint64_t Cost;
    } cases[] = {
        {"JPEG", jpegFrame(300, 200), 300 * 200 * 4},
        {"JPEG of 65000 x 65000", jpegFrame(65000, 65000), uint64_t{65000} * 65000 * 4},
        {"8-bit PNG", pngOf(300, 200, {iendChunk()}), 300 * 200 * 4},
        {"16-bit RGBA PNG under the pixel limit", pngChunks({ihdrChunk(7999, 7999, 16, 6, 0), iendChunk()}),
         uint64_t{7999} * 7999 * 8},
        {"PNG of 400 Mpx", pngChunks({ihdrChunk(20000, 20000, 8, 6, 0), iendChunk()}), uint64_t{20000} * 20000 * 4},
        {"no picture", bytesOf("GIF89a"), 0},
        {"JPEG without a frame header", jpegOf({jpegSegment(0xE0, bytesOf("JFIF"))}), 0},
        {"PNG cut inside IHDR", cut(pngOf(300, 200, {}), 20), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(previewDecodeBytes(text(c.Picture)), c.Cost) << c.What;
    // Index 3 is the 16-bit RGBA PNG, so the order of the table matters. Its 63,984,001 pixels are
    // under the pixel limit, but at 8 bytes each they need 511,872,008 bytes. The largest 8-bit
    // picture below, at 255,968,000 bytes, must still fit.
    EXPECT_GT(previewDecodeBytes(text(cases[3].Picture)), maxPreviewDecodeBytes);
    EXPECT_LE(previewDecodeBytes(text(jpegFrame(8000, 7999))), maxPreviewDecodeBytes);
}

TEST(Preview, ReadsThroughTheFile) {
    const TempDir dir;
    writeFile(dir.path("a.png"), pngOf(4, 3, {iendChunk()}));
    const auto p = findPreview(dir.path("a.png"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Kind, PictureKind::Png);
    // A file that cannot be opened gives no preview, the same result as a file without a picture.
    EXPECT_FALSE(findPreview(dir.path("missing.png")));
}

#ifndef _WIN32
TEST(Preview, AWalkedFileIsReadThroughTheFoldersItsWalkListed) {
    // A folder swapped for a link to another place after the walk: the
    // preview must not come from there.
    const TempDir dir;
    writeFile(dir.path("outside/song.mp3"), mp3With("image/jpeg", coverJpeg));
    std::filesystem::create_directory(fsPath(dir.path("tree")));
    std::filesystem::create_directory_symlink(fsPath(dir.path("outside")), fsPath(dir.path("tree/sub")));
    const std::string path = dir.path("tree/sub/song.mp3");
    // The first value is the length of the path up to and including "tree/", so "sub/song.mp3" is
    // the part the walk listed.
    const WalkedPlace walked{static_cast<uint32_t>(dir.path("tree/").size()), true};
    // Without a walked place the link is followed and the cover found, which shows that the
    // refusal below comes from the walked place and not from a bad file.
    EXPECT_TRUE(findPreview(path, PreviewScope::EmbeddedOnly));
    EXPECT_FALSE(findPreview(path, PreviewScope::EmbeddedOnly, walked));
}
#endif

}  // namespace
