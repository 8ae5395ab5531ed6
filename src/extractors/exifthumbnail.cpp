/*
 * Walks the JPEG's segments until one EXIF block yields a thumbnail, then returns its place in the
 * file.
 */
#include "extractors/exifthumbnail.h"

#include <vector>

#include "extractors/bytesource.h"
#include "extractors/exif.h"
#include "extractors/jpegsegments.h"

std::optional<FileRange> locateExifThumbnail(Reader& r) {
    ByteSource src(r, jpegReadLimit);
    // T.81 §B.1.1.3: a JPEG stream begins with SOI.
    uint8_t soi[2];
    if (!src.read(0, soi, sizeof soi) || soi[0] != 0xFF || soi[1] != 0xD8) return std::nullopt;
    // One budget spans all segments, so many EXIF blocks cannot each start afresh.
    ExifBudget budget;
    std::vector<uint8_t> tiff;
    std::optional<FileRange> found;
    walkJpegSegments(src, [&](const JpegSegment& s) {
        uint64_t tiffAt = 0;
        ExifThumbnail t;
        if (exifBlock(src, s, tiff, tiffAt) && findExifThumbnail(ByteView{tiff.data(), tiff.size()}, t, budget))
            found = FileRange{tiffAt + t.Offset, t.Length};
        // Returning false ends the walk, so the first thumbnail found wins.
        return !found;
    });
    return found;
}
