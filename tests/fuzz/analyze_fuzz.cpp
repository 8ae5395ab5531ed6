#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "analysis/analyze.h"
#include "analysis/preview.h"
#include "analyze_extensions.h"
#include "differential.h"
#include "extractors/source/reader.h"

// The whole analysis of one file written from the input: recognition by the
// first bytes and the extension, the file-system facts, the type and MIME
// names and whichever extractor is picked. The input's first byte picks the
// file's extension (the extension alone makes a file MP3, and names its type);
// the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string ext = analyzeExtensions[data[0] % std::size(analyzeExtensions)];
    const std::string path = writeScratchFile(data + 1, size - 1, "input" + ext);
    const Meta m = analyzeFile(path);
    // A regular file that was written and can be read is never an error, and
    // always gets a type name.
    if (m.Status != "OK" || m.Type.empty()) {
        std::fprintf(stderr, "analysis of a readable file gave status '%s', type '%s'\n", m.Status.c_str(),
                     m.Type.c_str());
        std::abort();
    }
    // The preview found through the paged file is the one found in memory.
    MemoryReader memory(data + 1, size - 1);
    const auto fromFile = findPreview(path);
    const auto fromMemory = findPreview(memory, ext);
    if (fromFile.has_value() != fromMemory.has_value() || (fromFile && fromFile->Bytes != fromMemory->Bytes)) {
        std::fprintf(stderr, "the file and the memory give different previews\n");
        std::abort();
    }
    // The decode cost a viewer checks first, over the picture and the input itself.
    if (fromFile) previewDecodeBytes(fromFile->Bytes);
    previewDecodeBytes(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
