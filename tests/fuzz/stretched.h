#pragma once
#include <cstddef>
#include <cstdint>

#include "extractors/source/reader.h"

// A file much larger than the input, so that a 64 KiB input stands for a
// file of many MiB and the reads past a reader's bound are reached. The
// input: a little-endian 24-bit gap in units of 4 bytes (up to 64 MiB), a
// 16-bit split point and a 16-bit pattern length, then the body. The file is
// body[0, split), the gap, body[split, end): the gap repeats the last
// pattern bytes before the split (zeros for none), so a head that ends in
// an audio frame or a line of objects goes on through the gap.
class StretchedReader final : public Reader {
public:
    StretchedReader(const uint8_t* data, size_t size);
    uint64_t size() const override { return size_; }
    size_t readAt(uint64_t off, uint8_t* out, size_t len) override;
    // The byte at off of the whole file.
    uint8_t at(uint64_t off) const;

    static constexpr size_t headerBytes = 7;

private:
    const uint8_t* body_ = nullptr;
    size_t bodySize_ = 0, split_ = 0, pattern_ = 0;
    uint64_t gap_ = 0, size_ = 0;
};
