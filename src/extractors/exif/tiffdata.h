#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "extractors/source/bytes.h"
#include "extractors/source/bytesource.h"

// The bytes a TIFF directory walk reads: a block in memory (the TIFF block of
// an EXIF segment) or a TIFF file read through its byte source, where only
// the directories and the values the walk wants are fetched, never the image
// data between them.
class TiffData {
public:
    virtual ~TiffData() = default;
    virtual uint64_t size() const = 0;
    // Exactly len bytes at off into out; false when they are not all there.
    virtual bool read(uint64_t off, uint8_t* out, size_t len) = 0;
    // A view of len bytes at off, valid as long as this object; empty when
    // they are not all there or when the walk has held all it may.
    virtual ByteView view(uint64_t off, uint64_t len) = 0;
};

class TiffBlock final : public TiffData {
public:
    explicit TiffBlock(ByteView block) : block_(block) {}
    uint64_t size() const override { return block_.Size; }
    bool read(uint64_t off, uint8_t* out, size_t len) override;
    ByteView view(uint64_t off, uint64_t len) override;

private:
    ByteView block_;
};

// A TIFF stream inside a file, from base on (RAF and other containers put
// one behind a header of their own). Values the walk keeps are copied; one
// value may hold maxValueBytes and all of them maxHeldBytes.
class TiffFileData final : public TiffData {
public:
    static constexpr uint64_t maxValueBytes = 1 << 20;
    static constexpr uint64_t maxHeldBytes = 8 << 20;

    TiffFileData(ByteSource& src, uint64_t base) : src_(src), base_(base) {}
    uint64_t size() const override { return src_.size() > base_ ? src_.size() - base_ : 0; }
    bool read(uint64_t off, uint8_t* out, size_t len) override;
    ByteView view(uint64_t off, uint64_t len) override;

private:
    ByteSource& src_;
    uint64_t base_;
    std::deque<std::vector<uint8_t>> held_;
    uint64_t heldBytes_ = 0;
};
