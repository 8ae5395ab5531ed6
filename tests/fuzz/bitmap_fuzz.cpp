#include "differential.h"
#include "extractors/bmp/bmp.h"
#include "extractors/ico/ico.h"

// BMP and ICO headers are small tables of integers: one target walks both.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, parseBMP);
    runDifferential(data, size, parseICO);
    runPictureDifferential(data, size, icoPicture);
    return 0;
}
