#include "differential.h"
#include "extractors/extractors.h"

// The input is an archive: libzip reads it through the platform file layer,
// then the property parts are inflated and decoded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Info info;
    parseOffice(writeScratchFile(data, size), info);
    return 0;
}
