#include <cstdio>
#include <cstdlib>
#include <vector>

#include "differential.h"
#include "extractors/exif.h"
#include "extractors/extractors.h"

// The input is a TIFF block. It is walked directly, then inside a minimal
// JPEG (SOI, one APP1 segment, EOI) over memory and over a paged file: all
// three must give the same keys.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Info direct;
    parseEXIF(ByteView{data, size}, direct);

    constexpr size_t maxBlock = 65535 - 2 - 6;
    if (size > maxBlock) return 0;
    const size_t length = size + 2 + 6;
    std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
    jpeg.insert(jpeg.end(), data, data + size);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    runDifferential(jpeg.data(), jpeg.size(), parseJPEG);

    Info viaJpeg;
    MemoryReader r(jpeg);
    parseJPEG(r, viaJpeg);
    if (viaJpeg != direct) {
        std::fprintf(stderr, "the block read inside a JPEG gives other keys\n");
        std::abort();
    }
    return 0;
}
