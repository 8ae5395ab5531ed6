#include <string_view>
#include <vector>

#include "differential.h"
#include "extractors/pdf/pdfxref.h"
#include "extractors/source/bytesource.h"

namespace {

// The cross-reference walk to the catalog's /Metadata stream, with the
// prefix as the PDF reader reads it; the packet joins the map.
void metadataOf(Reader& r, Info& info) {
    ByteSource src(r, 4 << 20);
    const std::vector<uint8_t> prefix = src.prefix(0, static_cast<size_t>(src.size()));
    HeavyFilePermit permit;
    const PdfStructure s =
        readPdfStructure(src, std::string_view(reinterpret_cast<const char*>(prefix.data()), prefix.size()), permit, 0);
    info["metadata"] = s.Metadata;
    if (s.PageCount) info["pages"] = std::to_string(*s.PageCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, metadataOf);
    return 0;
}
