/*
 * Runs the PSD field reader, then its picture reader, over the same bytes.
 */
#include "differential.h"
#include "extractors/psd/psd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, parsePSD);
    runPictureDifferential(data, size, psdPicture);
    return 0;
}
