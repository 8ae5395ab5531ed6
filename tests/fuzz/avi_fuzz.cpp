/*
 * Checks that parseAVI gives the same keys from memory and from a paged file.
 */
#include "differential.h"
#include "extractors/avi/avi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, parseAVI);
    return 0;
}
