#include "differential.h"
#include "extractors/extractors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runReadingsDifferential(data, size, parseMP3);
    return 0;
}
