#include <cstdio>
#include <cstdlib>

#include "differential.h"
#include "extractors/tiff/tiff.h"
#include "platform/file.h"

namespace {

// The preview found over memory and over the paged file must be the same.
void checkPicture(const uint8_t* data, size_t size) {
    MemoryReader memory(data, size);
    EmbeddedPicture inMemory, fromFile;
    const bool found = tiffPicture(memory, inMemory);
    platform::InputFile in;
    if (!in.open(writeScratchFile(data, size))) std::abort();
    FileReader file(in);
    if (file.readHead() < 0) std::abort();
    const bool lazily = tiffPicture(file, fromFile);
    if (found != lazily || inMemory.Bytes != fromFile.Bytes || inMemory.Orientation != fromFile.Orientation) {
        std::fprintf(stderr, "the preview read lazily differs\n");
        std::abort();
    }
    if (found && inMemory.Bytes.size() > maxPictureBytes) std::abort();
}

}  // namespace

// The input is a whole TIFF or raw file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runDifferential(data, size, parseTiff);
    Info readable;
    parseTiffBlock(ByteView{data, size}, readable);
    checkPicture(data, size);
    return 0;
}
