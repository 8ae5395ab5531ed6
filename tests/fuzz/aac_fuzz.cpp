/*
 * Checks that parseAAC gives the same keys from memory and from a paged file.
 */
#include "differential.h"
#include "extractors/aac/aac.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, parseAAC);
    return 0;
}
