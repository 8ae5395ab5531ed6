/*
 * Produces WebP, GIF, bitmap, icon, PSD and SVG files. Apart from the bitmap set, each set also
 * holds a file whose metadata or first frame lies behind some 20,000 bytes of filler, so a reader
 * must skip that block by its length or scan through it.
 */
#include "seeds.h"
#include "support/image_fixtures.h"
#include "support/iptc_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/picture_fixtures.h"
#include "support/xmp_fixtures.h"

using namespace fixtures;

static SeedSet webpSeeds("webp", [] {
    // The first VP8X argument is the feature flags, which match the chunks that follow: 0x08 is
    // EXIF, 0x04 XMP and 0x02 animation, so 0x0C announces both EXIF and XMP.
    return Seeds{
        {"lossy", webpOf({vp8Chunk(320, 200)})},
        {"lossless", webpOf({vp8lChunk(64, 64)})},
        {"extended_with_exif",
         webpOf({vp8xChunk(0x08, 640, 480), vp8Chunk(640, 480), riffChunk("EXIF", photoTiff(true))})},
        {"animated",
         webpOf({vp8xChunk(0x02, 64, 48), riffChunk("ANIM", Bytes(6, 0)), riffChunk("ANMF", Bytes(17, 1))})},
        {"exif_and_xmp", webpOf({vp8xChunk(0x0C, 64, 64), vp8lChunk(64, 64), riffChunk("XMP ", bytesOf(photoXmp())),
                                 riffChunk("EXIF", cameraTiff(true))})},
        {"exif_behind_large_image", webpOf({vp8xChunk(0x08, 640, 480), riffChunk("VP8 ", Bytes(20000, 0x33)),
                                            riffChunk("EXIF", cameraTiff(false))})},
    };
});

static SeedSet gifSeeds("gif", [] {
    Bytes animation = gifExtension(0xFE, "comment");
    for (int i = 0; i < 3; ++i) append(animation, gifFrame(10));
    // XMP comes last, so all three frames have to be passed to reach it.
    append(animation, gifXmp(photoXmp()));
    // Label 0x01 is a plain text extension, 0xFE above a comment.
    Bytes large = gifExtension(0x01, std::string(20000, 'p'));
    append(large, gifFrame(5));
    return Seeds{{"animation", gifOf(320, 200, animation)}, {"frame_behind_large_extension", gifOf(8, 8, large)}};
});

static SeedSet bitmapSeeds("bitmap", [] {
    // 12 and 124 are the sizes of the oldest and the V5 bitmap header, which tell them apart. A
    // negative height means that rows run from the top, so -200 is 200 rows.
    return Seeds{
        {"bmp_core", bmpOf(12, 64, 32, 8)},
        {"bmp_v5", bmpOf(124, 320, -200, 32, 3)},
        {"ico_with_png", icoOf(1, {{16, 16, 32, {}}, {32, 32, 32, decodablePng(32, 32)}})},
        {"cursor", icoOf(2, {{32, 32, 5, {}}})},
    };
});

static SeedSet psdSeeds("psd", [] {
    // Resource 1058 is EXIF, 1036 the thumbnail, 1060 XMP and 1028 IPTC.
    return Seeds{
        {"exif_and_thumbnail",
         psdOf(1, 100, 100, 8, 3, {{1058, cameraTiff(false)}, {1036, psdThumbnail(decodableJpeg(16, 16))}})},
        {"xmp_and_iptc",
         psdOf(1, 100, 100, 8, 3,
               {{1060, bytesOf(photoXmp())}, {1028, iimDataset(2, 5, "Title")}, {1058, cameraTiff(false)}})},
        {"resources_behind_large_colour_data",
         [] {
             Bytes b = psdOf(2, 10, 10, 16, 4, {{1058, cameraTiff(true)}});
             // A colour mode section of 20,000 bytes before the resources.
             Bytes grown(b.begin(), b.begin() + 26);
             // The file header takes 26 bytes and the colour mode section's length the next 4. The
             // new length replaces that field, and must equal the 20000 bytes added next.
             putU32be(grown, 20000);
             grown.resize(grown.size() + 20000, 0x44);
             // Copying resumes at 30 = 26 + 4, past the old length field. This relies on psdOf
             // writing an empty colour mode section.
             grown.insert(grown.end(), b.begin() + 30, b.end());
             return grown;
         }()},
    };
});

static SeedSet svgSeeds("svg", [] {
    return Seeds{
        {"drawing", bytesOf("<?xml version='1.0'?>\n<!-- c -->\n<svg xmlns='http://www.w3.org/2000/svg' width='210mm' "
                            "height='297mm' viewBox='0 0 210 297'><title>Plan</title><desc>d</desc></svg>")},
        {"title_behind_long_prolog", bytesOf("<!--" + std::string(20000, '-') + "--><svg><title>t</title></svg>")},
    };
});
