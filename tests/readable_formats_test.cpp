/*
 * Builds small image and sidecar files in memory, writes them to a temporary directory and reads
 * them back through analyzeFile and findPreview. The first test holds the two records of a file
 * apart: the exact one has at most the file signature, while the decoded one names the format and
 * leaves the signature out. The second test compares the preview, byte for byte, with the picture
 * that was put into the file. Both walk a table of cases whose file names label a failure.
 */
#include <gtest/gtest.h>

#include "analysis/analyze.h"
#include "analysis/preview.h"
#include "support/image_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/picture_fixtures.h"
#include "support/tiff_fixtures.h"
#include "support/xmp_fixtures.h"

using namespace fixtures;

namespace {

// Covers the first 16 bytes at most; the min keeps a shorter buffer from being read past its end.
std::string hexOf(const Bytes& b) { return hexSignature(b.data(), std::min<size_t>(b.size(), 16)); }

}  // namespace

// The formats that only the readable reading knows, through the whole
// analysis: the exact record stays what the file's family gives it.
TEST(ReadableFormats, ExactRecordStaysTheFamilysAndTheReadableNamesTheFormat) {
    const Bytes webp = webpOf({vp8lChunk(4, 4)});
    const Bytes gif = gifOf(2, 2, gifFrame());
    const Bytes bmp = bmpOf(40, 2, 2, 24);
    const Bytes ico = icoOf(1, {{16, 16, 32, {}}});
    const Bytes psd = psdOf(1, 2, 2, 8, 3, {});
    const Bytes svg = bytesOf("<svg width='2' height='2'/>");
    const Bytes tiff = rawFile(RawKind::Tiff, true, 64);
    const Bytes sidecar = bytesOf(photoXmp());
    // darktable's sidecars (written by exiv2) have an XML declaration and no packet wrapper.
    const std::string packet = photoXmp();
    // 12 is the length of the closing tag, so the cut runs from the opening tag to the end of the
    // element and drops the packet wrapper on both sides.
    const size_t from = packet.find("<x:xmpmeta"), to = packet.find("</x:xmpmeta>") + 12;
    const Bytes bare = bytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + packet.substr(from, to - from));
    // An SVG may carry an XMP packet in its metadata: its root still decides.
    const Bytes svgWithXmp = bytesOf("<svg width='2' height='2'><metadata>" + photoXmp() + "</metadata></svg>");
    const struct {
        const char* Name;
        const Bytes& File;
        Info Exact;
        const char* Format;
    } cases[] = {
        // A RIFF file that is not WAVE has an empty exact record.
        {"x.webp", webp, {}, "WebP image"},
        {"x.gif", gif, {{"File Signature", hexOf(gif)}}, "GIF image"},
        {"x.bmp", bmp, {{"File Signature", hexOf(bmp)}}, "BMP image"},
        {"x.ico", ico, {{"File Signature", hexOf(ico)}}, "Windows icon"},
        {"x.psd", psd, {{"File Signature", hexOf(psd)}}, "Photoshop PSD image"},
        {"x.svg", svg, {{"File Signature", hexOf(svg)}}, "SVG image"},
        {"x.tif", tiff, {{"File Signature", hexOf(tiff)}}, "TIFF image"},
        {"x.xmp", sidecar, {{"File Signature", hexOf(sidecar)}}, "XMP sidecar"},
        {"photo.nef.xmp", bare, {{"File Signature", hexOf(bare)}}, "XMP sidecar"},
        {"xmp.svg", svgWithXmp, {{"File Signature", hexOf(svgWithXmp)}}, "SVG image"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        writeFile(dir.path(c.Name), c.File);
        const Meta m = analyzeFile(dir.path(c.Name));
        // Compares the whole map, so an extra exact entry fails just as a wrong or absent one
        // does.
        EXPECT_EQ(m.Info, c.Exact) << c.Name;
        EXPECT_EQ(m.Decoded.count("File Signature"), 0u) << c.Name;
        // Stops the test here if the key is absent, because at() on the next line would throw.
        ASSERT_TRUE(m.Decoded.count("Format")) << c.Name;
        EXPECT_EQ(m.Decoded.at("Format"), c.Format) << c.Name;
    }
    // Shows that the bare sidecar's content is read too, not just its format recognised.
    EXPECT_EQ(analyzeFile(dir.path("photo.nef.xmp")).Decoded.at("Rating"), "4");
}

TEST(ReadableFormats, PreviewsComeFromTheFormatsPicture) {
    const Bytes png = decodablePng(32, 32);
    const Bytes jpeg = decodableJpeg(16, 16);
    const Bytes thumb = photoThumbnail();
    const struct {
        const char* Name;
        // Held by value because it is built in the list; Picture refers to the buffer the preview
        // is compared with.
        Bytes File;
        const Bytes& Picture;
    } cases[] = {
        {"icon.ico", icoOf(1, {{32, 32, 32, png}}), png},
        {"doc.psd", psdOf(1, 100, 100, 8, 3, {{1036, psdThumbnail(jpeg)}}), jpeg},
        {"photo.webp", webpOf({vp8xChunk(0x08, 640, 480), vp8Chunk(640, 480), riffChunk("EXIF", photoTiff(true))}),
         thumb},
    };
    TempDir dir;
    for (const auto& c : cases) {
        writeFile(dir.path(c.Name), c.File);
        const auto preview = findPreview(dir.path(c.Name));
        ASSERT_TRUE(preview) << c.Name;
        EXPECT_EQ(preview->Bytes, std::string(c.Picture.begin(), c.Picture.end())) << c.Name;
    }
    // A format that keeps no picture gives no preview.
    writeFile(dir.path("x.gif"), gifOf(2, 2, gifFrame()));
    EXPECT_FALSE(findPreview(dir.path("x.gif")));
}
