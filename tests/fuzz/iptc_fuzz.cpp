#include <cstdint>
#include <vector>

#include "differential.h"
#include "extractors/extractors.h"
#include "extractors/iptc/iptc.h"

// The input is an IIM block: read as it is, then as resource 1028 of a
// JPEG's APP13 segment over memory and over a paged file, which must agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Info readable;
    parseIPTC(ByteView{data, size}, readable);

    constexpr size_t overhead = 2 + 14 + 4 + 2 + 2 + 4 + 1;
    if (size > 65535 - overhead) return 0;
    std::vector<uint8_t> app13 = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o',  'p',  ' ', '3',
                                  '.', '0', 0,   '8', 'B', 'I', 'M', 0x04, 0x04, 0,   0};
    for (int shift = 24; shift >= 0; shift -= 8) app13.push_back(uint8_t(size >> shift));
    app13.insert(app13.end(), data, data + size);
    if (size % 2 != 0) app13.push_back(0);
    const size_t length = app13.size() + 2;
    std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xED, uint8_t(length >> 8), uint8_t(length)};
    jpeg.insert(jpeg.end(), app13.begin(), app13.end());
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    runReadingsDifferential(jpeg.data(), jpeg.size(), parseJPEG);
    return 0;
}
