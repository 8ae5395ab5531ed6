#include <cstdio>
#include <cstdlib>
#include <vector>

#include "differential.h"
#include "extractors/exif/exif.h"
#include "extractors/exif/exifthumbnail.h"
#include "extractors/exif/tiffwalk.h"
#include "extractors/extractors.h"
#include "platform/file.h"

namespace {

// The thumbnail found over memory and over the paged file must be the same,
// lie behind the block's TIFF header, inside the file, and start with SOI.
void checkThumbnail(const std::vector<uint8_t>& jpeg) {
    constexpr uint64_t tiffAt = 12;
    MemoryReader memory(jpeg);
    const std::optional<FileRange> found = locateExifThumbnail(memory);
    platform::InputFile in;
    if (!in.open(writeScratchFile(jpeg.data(), jpeg.size()))) std::abort();
    FileReader file(in);
    const std::optional<FileRange> lazily = locateExifThumbnail(file);
    if (found.has_value() != lazily.has_value() ||
        (found && (found->Offset != lazily->Offset || found->Length != lazily->Length))) {
        std::fprintf(stderr, "the thumbnail read lazily lies elsewhere\n");
        std::abort();
    }
    if (!found) return;
    if (found->Offset < tiffAt + 8 || found->Length < 2 || found->Offset > jpeg.size() ||
        found->Length > jpeg.size() - found->Offset || jpeg[found->Offset] != 0xFF || jpeg[found->Offset + 1] != 0xD8) {
        std::fprintf(stderr, "a thumbnail outside its block\n");
        std::abort();
    }
}

}  // namespace

// The input is a TIFF block. It is walked directly, then inside a minimal
// JPEG (SOI, one APP1 segment, EOI) over memory and over a paged file: all
// three must give the same keys. The thumbnail locator walks the same JPEG.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Info direct, directDecoded;
    parseEXIF(ByteView{data, size}, direct, directDecoded);
    // A JPEG places the XP tags once its other sources are in; with none, this is all it does.
    settleXPTags(directDecoded);

    constexpr size_t maxBlock = 65535 - 2 - 6;
    if (size > maxBlock) return 0;
    const size_t length = size + 2 + 6;
    std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
    jpeg.insert(jpeg.end(), data, data + size);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    runReadingsDifferential(jpeg.data(), jpeg.size(), parseJPEG);

    Info viaJpeg, viaJpegDecoded;
    MemoryReader r(jpeg);
    parseJPEG(r, viaJpeg, viaJpegDecoded);
    if (viaJpeg != direct || viaJpegDecoded != directDecoded) {
        std::fprintf(stderr, "the block read inside a JPEG gives other keys\n");
        std::abort();
    }
    checkThumbnail(jpeg);
    return 0;
}
