/*
 * Makes PNG files whose text, XMP and EXIF chunks stand before, behind and even after the end of
 * the image.
 */
#include "seeds.h"
#include "support/jpeg_fixtures.h"
#include "support/png_fixtures.h"
#include "support/xmp_fixtures.h"

using namespace fixtures;

static SeedSet pngSeeds("png", [] {
    // The 30000 letters in zTXt shrink to a few bytes when compressed, so reading them inflates
    // far beyond the chunk's size.
    return Seeds{
        {"text_chunks", buildTextPng()},
        {"text_behind_large_idat",
         pngOf(64, 64,
               {pngChunk("IDAT", Bytes(20000, 0x55)), tEXtChunk("Title", "behind the image data"),
                zTXtChunk("Comment", std::string(30000, 'z')), iTXtChunk("Author", std::string(9000, 'a')),
                iendChunk()})},
        {"exif_and_xmp", pngOf(8, 8,
                               {iTXtChunk("XML:com.adobe.xmp", photoXmp(), ""), pngChunk("IDAT", Bytes(40, 0x11)),
                                pngChunk("eXIf", photoTiff(false)), iendChunk()})},
        {"text_after_iend", pngOf(1, 1, {iendChunk(), tEXtChunk("Late", "after IEND"), iTXtChunk("", "no keyword")})},
    };
});
