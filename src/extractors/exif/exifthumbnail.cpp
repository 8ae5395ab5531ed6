#include "extractors/exif/exifthumbnail.h"

#include <vector>

#include "extractors/exif/exif.h"
#include "extractors/jpeg/jpegsegments.h"
#include "extractors/source/bytesource.h"

namespace {

// Calls found(tiff) with each EXIF block of a JPEG file, in file order, with
// the block's place in the file, until found returns true.
template <typename Found>
void forEachExifBlock(Reader& r, Found found) {
    ByteSource src(r, jpegReadLimit);
    // T.81 §B.1.1.3: a JPEG stream begins with SOI.
    uint8_t soi[2];
    if (!src.read(0, soi, sizeof soi) || soi[0] != 0xFF || soi[1] != 0xD8) return;
    std::vector<uint8_t> tiff;
    walkJpegSegments(src, [&](const JpegSegment& s) {
        uint64_t tiffAt = 0;
        return !(exifBlock(src, s, tiff, tiffAt) && found(ByteView{tiff.data(), tiff.size()}, tiffAt));
    });
}

}  // namespace

std::optional<FileRange> locateExifThumbnail(Reader& r) {
    ExifBudget budget;
    std::optional<FileRange> found;
    forEachExifBlock(r, [&](ByteView tiff, uint64_t tiffAt) {
        ExifThumbnail t;
        if (findExifThumbnail(tiff, t, budget)) found = FileRange{tiffAt + t.Offset, t.Length};
        return found.has_value();
    });
    return found;
}

uint16_t locateExifOrientation(Reader& r) {
    ExifBudget budget;
    uint16_t orientation = 0;
    forEachExifBlock(r, [&](ByteView tiff, uint64_t) {
        orientation = findExifOrientation(tiff, budget);
        return orientation != 0;
    });
    return orientation != 0 ? orientation : 1;
}
