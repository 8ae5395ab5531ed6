#include "differential.h"
#include "extractors/ole2/ole2.h"

// The input is a compound file: header, FAT and DIFAT chains, directory, mini
// stream and the two property sets. Over memory and over the file it must agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, parseOle2);
    return 0;
}
