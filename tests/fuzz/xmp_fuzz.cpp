#include <cstdint>
#include <string_view>

#include "differential.h"
#include "extractors/extractors.h"
#include "extractors/xmp/xmp.h"

// The input is one XMP packet: read as it is, then inside a JPEG's XMP APP1
// segment over memory and over a paged file, which must agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Info readable;
    parseXMP(std::string_view(reinterpret_cast<const char*>(data), size), readable);

    constexpr std::string_view id("http://ns.adobe.com/xap/1.0/\0", 29);
    constexpr size_t maxPayload = 65535 - 2;
    if (size > maxPayload - id.size()) return 0;
    const size_t length = size + id.size() + 2;
    std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
    jpeg.insert(jpeg.end(), id.begin(), id.end());
    jpeg.insert(jpeg.end(), data, data + size);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    runReadingsDifferential(jpeg.data(), jpeg.size(), parseJPEG);
    return 0;
}
