#include "differential.h"
#include "extractors/extractors.h"
#include "extractors/office/officethumb.h"
#include "extractors/zip/zipreader.h"

namespace {

// The properties, then the thumbnail located through the package
// relationships; its bytes join the map so that both reads must agree on them.
void parseOfficeAndThumbnail(Reader& r, Info& info) {
    parseOffice(r, info);
    ZipReader zip;
    std::string thumbnail;
    if (zip.open(r) && readOfficeThumbnail(zip, thumbnail, 64 * 1024)) info["thumbnail"] = thumbnail;
}

}  // namespace

// The input is an archive: libzip reads it through a reader, then the property
// parts are inflated and decoded. Over memory and over the file it must agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, parseOfficeAndThumbnail);
    return 0;
}
