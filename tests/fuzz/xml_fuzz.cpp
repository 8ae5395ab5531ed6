#include <cstdint>
#include <string_view>

#include "extractors/office/office.h"

// The input is one property part.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeOfficeProps(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
