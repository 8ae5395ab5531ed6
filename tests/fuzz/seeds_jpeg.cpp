#include "seeds.h"
#include "support/jpeg_fixtures.h"

using namespace fixtures;

static SeedSet jpegSeeds("jpeg", [] {
    return Seeds{
        {"camera_le", buildCameraJpeg(true)},
        {"camera_be", buildCameraJpeg(false)},
        {"fill_and_restart_markers",
         [] {
             Bytes b{0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xD0, 0xFF, 0x01};
             append(b, jpegSegment(0xC2, frameHeader(320, 200)));
             append(b, jpegSegment(0xFE, bytesOf("comment")));
             append(b, Bytes{0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9});
             return b;
         }()},
    };
});

static SeedSet exifSeeds("exif", [] {
    return Seeds{
        {"camera_le", cameraTiff(true)},
        {"camera_be", cameraTiff(false)},
    };
});
