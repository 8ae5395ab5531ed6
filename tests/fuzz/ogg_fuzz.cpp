#include "differential.h"
#include "extractors/ogg/ogg.h"

namespace {

// The readable reading and the cover together: in-memory and paged reads
// must agree on both.
void readAll(Reader& r, Info& out) {
    parseOgg(r, out);
    EmbeddedPicture p;
    if (oggPicture(r, p)) out["(picture)"] = p.Bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, readAll);
    return 0;
}
