/*
 * Puts the WebP parser and its picture lookup through their differential checks.
 */
#include "differential.h"
#include "extractors/webp/webp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, parseWebP);
    runPictureDifferential(data, size, webpPicture);
    return 0;
}
