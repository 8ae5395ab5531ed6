#include "differential.h"
#include "extractors/epub/epub.h"
#include "extractors/odf/odf.h"

namespace {

// The archive as a book and as an OpenDocument package, whatever its
// mimetype says, and the cover each would show; the pictures join the map so
// that both reads must agree on them.
void parsePackages(Reader& r, Info& info) {
    Info odf;
    parseEpub(r, info);
    parseOdf(r, odf);
    for (auto& [key, value] : odf) info["odf " + key] = value;
    EmbeddedPicture p;
    if (epubPicture(r, p)) info["cover"] = p.Bytes;
    if (odfPicture(r, p)) info["thumbnail"] = p.Bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, parsePackages);
    return 0;
}
