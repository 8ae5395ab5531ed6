#include "differential.h"
#include "extractors/extractors.h"

// The input is an archive: libzip reads it through a reader, then the property
// parts are inflated and decoded. Over memory and over the file it must agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, static_cast<void (*)(Reader&, Info&)>(parseOffice));
    return 0;
}
