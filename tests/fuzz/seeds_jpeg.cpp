/*
 * Registers the seeds of the JPEG and the Exif target during static initialization; the lambdas
 * run later, when the seeds are written. Both lists share the TIFF builders: the first wraps their
 * blocks in JPEG segments, the second passes them bare, so both targets start from the same
 * metadata.
 */
#include "seeds.h"
#include "support/jpeg_fixtures.h"

using namespace fixtures;

namespace {

// A block of some 30 KB: values far from their directory, and a GPS directory
// behind them.
Bytes longValuesTiff() {
    TiffBuilder t(false);
    const int ifd0 = t.addIfd();
    const int gps = t.addIfd();
    // Either string fits in a 16 KiB page, but their 24000 characters together do not.
    t.ascii(ifd0, tiffMake, std::string(12000, 'M'));
    t.ascii(ifd0, tiffModel, std::string(12000, 'm'));
    t.ascii(ifd0, tiffSoftware, "Software");
    t.pointer(ifd0, tiffGpsPointer, gps);
    t.ascii(gps, gpsLatitudeRef, "N");
    t.rationals(gps, gpsLatitude, {{51, 1}, {30, 1}, {18, 1}});
    return t.build();
}

}  // namespace

static SeedSet jpegSeeds("jpeg", [] {
    return Seeds{
        {"camera_le", buildCameraJpeg(true)},
        {"camera_be", buildCameraJpeg(false)},
        {"fill_and_restart_markers",
         [] {
             // After FF D8 come two fill bytes, then the markers FF D0 and FF 01, which have no
             // length field.
             Bytes b{0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xD0, 0xFF, 0x01};
             append(b, jpegSegment(0xC2, frameHeader(320, 200)));
             append(b, jpegSegment(0xFE, bytesOf("comment")));
             // A scan header of length 2 holds nothing but the length itself.
             append(b, Bytes{0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9});
             return b;
         }()},
        {"exif_behind_large_comment", jpegOf({jpegSegment(0xFE, Bytes(20000, 'c')), exifSegment(cameraTiff(true)),
                                              jpegSegment(0xC0, frameHeader(640, 480))})},
        {"long_exif_values", jpegOf({exifSegment(longValuesTiff()), jpegSegment(0xC0, frameHeader(8, 8))})},
        {"photo_with_thumbnail", jpegOf({exifSegment(photoTiff(true)), jpegSegment(0xC0, frameHeader(640, 480))})},
    };
});

static SeedSet exifSeeds("exif", [] {
    return Seeds{
        {"camera_le", cameraTiff(true)}, {"camera_be", cameraTiff(false)}, {"long_values", longValuesTiff()},
        {"photo_le", photoTiff(true)},   {"photo_be", photoTiff(false)},
    };
});
