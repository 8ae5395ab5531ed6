/*
 * Checks that parseJPEG gives the same raw and decoded keys from memory and from a paged file,
 * then that the thumbnail and orientation found in memory keep within their bounds. A breach
 * aborts, which the fuzzer records as a crash.
 */
#include <cstdio>
#include <cstdlib>

#include "differential.h"
#include "extractors/exif/exifthumbnail.h"
#include "extractors/extractors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runReadingsDifferential(data, size, parseJPEG);
    // Any thumbnail found lies inside the file and starts with SOI.
    MemoryReader r(data, size);
    if (const auto t = locateExifThumbnail(r)) {
        // The offset is tested first so that size - Offset cannot wrap; a length of at least 2
        // then keeps both byte reads inside the input.
        if (t->Offset > size || t->Length < 2 || t->Length > size - t->Offset || data[t->Offset] != 0xFF ||
            data[t->Offset + 1] != 0xD8) {
            std::fprintf(stderr, "a thumbnail outside the file\n");
            std::abort();
        }
    }
    const uint16_t orientation = locateExifOrientation(r);
    if (orientation < 1 || orientation > 8) {
        std::fprintf(stderr, "an orientation out of range\n");
        std::abort();
    }
    return 0;
}
