#include "differential.h"
#include "extractors/bmff/bmff.h"

namespace {

// The readable reading of the box readers, and the picture they would
// show, which must agree between the two sources as the keys do.
void parse(Reader& r, Info& readable) {
    uint8_t head[64];
    const size_t n = r.readAt(0, head, sizeof head);
    if (!recognisesBMFF(r, {head, n})) return;
    parseBMFF(r, readable);
    EmbeddedPicture picture;
    if (bmffPicture(r, picture)) {
        readable["picture bytes"] = std::to_string(picture.Bytes.size());
        readable["picture orientation"] = std::to_string(picture.Orientation);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, parse);
    return 0;
}
