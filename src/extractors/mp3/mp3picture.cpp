#include "extractors/mp3/mp3picture.h"

#include "extractors/id3/id3picture.h"
#include "extractors/source/bytesource.h"

namespace {

// The tag may hold a picture up to the limit and other frames besides; only
// frame headers are read across it.
constexpr uint64_t tagWalkLimit = maxPictureBytes + (8ull << 20);

}  // namespace

bool locateMp3Picture(Reader& r, PictureLocation& out) {
    ByteSource src(r, tagWalkLimit);
    return locateId3Picture(src, 0, src.size(), out);
}
