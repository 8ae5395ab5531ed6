#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "extractors/source/reader.h"

// The first `limit` bytes of a file, read lazily where a parser looks.
// Its results are exactly those of the bounded prefix read into memory: size()
// is the smaller of the file size and the limit, every request is checked
// against it without wrap-around, and a read that comes up short (a read error,
// a file truncated meanwhile) is the end of the data from then on.
class ByteSource {
public:
    ByteSource(Reader& reader, uint64_t limit);

    uint64_t size() const { return size_; }
    // True when [off, off + len) lies inside the data.
    bool has(uint64_t off, uint64_t len) const { return off <= size_ && len <= size_ - off; }

    // Copies exactly len bytes at off, or returns false (nothing is promised in out then).
    bool read(uint64_t off, uint8_t* out, size_t len);
    // The bytes [off, off + len) as a vector; empty and false when not all there.
    bool bytes(uint64_t off, size_t len, std::vector<uint8_t>& out);
    // Up to len bytes at off (fewer at the end of the data).
    std::vector<uint8_t> prefix(uint64_t off, size_t len);

    bool u8(uint64_t off, uint8_t& v);
    bool u16be(uint64_t off, uint16_t& v);
    bool u16le(uint64_t off, uint16_t& v);
    bool u32be(uint64_t off, uint32_t& v);
    bool u32le(uint64_t off, uint32_t& v);

    // The whole file's size and a read past the bound, for formats that keep
    // data at the file's end (the ID3 version 1 trailer).
    uint64_t fileSize() const { return reader_.size(); }
    bool readFromFile(uint64_t off, uint8_t* out, size_t len);

private:
    // How far a miss reads ahead. The head of the file comes as one page, and
    // a parser that scans on from a page gets the next page. A parser that
    // jumped over data it skips (image data, samples, a cover picture) mostly
    // reads a chunk header there and jumps again, so the source reads little
    // more than asked; each further miss close behind reads ahead much more.
    static constexpr size_t pageSize = openingPage;
    static constexpr size_t jumpWindow = 8;
    static constexpr size_t nearGrowth = 64;
    static constexpr uint64_t nearGap = 1024;
    static constexpr size_t spanCount = 4;
    struct Span {
        uint64_t Start = 0;
        size_t Length = 0;
        uint64_t LastUse = 0;
        size_t Capacity = 0;
        std::unique_ptr<uint8_t[]> Bytes;
    };

    const Span* find(uint64_t off);
    // Reads a span that holds off and, where the data has them, need bytes from it.
    const Span* fetch(uint64_t off, size_t need);
    // Records a read, so that the next miss knows whether it follows on from it.
    void fetched(uint64_t end, size_t window);
    void shrinkTo(uint64_t end);

    Reader& reader_;
    uint64_t size_;
    uint64_t clock_ = 0;
    bool started_ = false;
    uint64_t lastEnd_ = 0;
    size_t lastWindow_ = 0;
    std::array<Span, spanCount> spans_;
};
