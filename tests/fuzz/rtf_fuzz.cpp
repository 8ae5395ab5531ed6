#include "differential.h"
#include "extractors/rtf/rtf.h"

// The input is an RTF document: groups counted, control words, \'hh and \uN
// escapes in its code page. Over memory and over the file it must agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, parseRtf);
    return 0;
}
