#include "analysis/analyze.h"
#include "differential.h"

// The whole analysis of one file written from the input: recognition by the
// first bytes, the file-system facts and whichever extractor the bytes pick.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    analyzeFile(writeScratchFile(data, size));
    return 0;
}
