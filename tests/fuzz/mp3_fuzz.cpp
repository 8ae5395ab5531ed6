#include <cstdlib>

#include "differential.h"
#include "extractors/extractors.h"
#include "extractors/mp3/mp3picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runReadingsDifferential(data, size, parseMP3);
    // A located cover lies inside the input and begins as its type says.
    MemoryReader reader(data, size);
    PictureLocation at;
    if (locateMp3Picture(reader, at)) {
        if (at.Offset > size || at.Length > size - at.Offset || at.Length == 0 || at.Length > maxPictureBytes)
            std::abort();
        if (data[at.Offset] != (at.Mime == "image/png" ? 0x89 : 0xFF)) std::abort();
    }
    return 0;
}
