/*
 * Checks that parseGIF gives the same keys from memory and from a paged file.
 */
#include "differential.h"
#include "extractors/gif/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, parseGIF);
    return 0;
}
