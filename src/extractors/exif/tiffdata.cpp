/*
 * Serves bounds-checked reads to the directory walk, either straight from a block in memory or
 * from a file stream whose viewed values are copied and kept.
 */
#include "extractors/exif/tiffdata.h"

#include <cstring>

bool TiffBlock::read(uint64_t off, uint8_t* out, size_t len) {
    if (!block_.has(off, len)) return false;
    if (len != 0) std::memcpy(out, block_.at(off), len);
    return true;
}

ByteView TiffBlock::view(uint64_t off, uint64_t len) {
    if (!block_.has(off, len)) return {};
    return {block_.at(off), static_cast<size_t>(len)};
}

bool TiffFileData::read(uint64_t off, uint8_t* out, size_t len) {
    const uint64_t n = size();
    // Testing off first keeps n - off from wrapping, and no sum of off and len can overflow.
    if (off > n || len > n - off) return false;
    return src_.read(base_ + off, out, len);
}

ByteView TiffFileData::view(uint64_t off, uint64_t len) {
    const uint64_t n = size();
    if (off > n || len > n - off || len > maxValueBytes || len > maxHeldBytes - heldBytes_) return {};
    std::vector<uint8_t> bytes;
    if (!src_.bytes(base_ + off, static_cast<size_t>(len), bytes)) return {};
    heldBytes_ += len;
    // Earlier views stay valid because a deque's push_back does not move its elements.
    held_.push_back(std::move(bytes));
    return {held_.back().data(), held_.back().size()};
}
