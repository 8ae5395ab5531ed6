#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {
class InputFile;
}

// The first read of a file takes this many bytes: the analysis looks at the
// first 16 to pick a format, and every parser then starts at the beginning.
// The byte source reads in pages of the same size. The fuzz build sets a page
// of a few dozen bytes, so that its small inputs cross many pages.
#ifndef QUORVATH_PAGE_BYTES
#define QUORVATH_PAGE_BYTES (16 * 1024)
#endif
inline constexpr size_t openingPage = QUORVATH_PAGE_BYTES;
inline constexpr size_t signatureLength = 16;
static_assert(openingPage >= signatureLength, "the opening page holds the signature");

// A whole file, read at random offsets. The analysis hands the opened file to
// an extractor as a Reader; tests and fuzz targets hand it a byte vector.
class Reader {
public:
    virtual ~Reader() = default;
    virtual uint64_t size() const = 0;
    // Up to len bytes at off; fewer at the end of the data or after a read error.
    virtual size_t readAt(uint64_t off, uint8_t* out, size_t len) = 0;
    // The whole content when it already lies in memory, else nullptr.
    virtual const uint8_t* data() const { return nullptr; }
    // Bytes fetched from the underlying file so far.
    uint64_t bytesFetched() const { return fetched_; }

protected:
    uint64_t fetched_ = 0;
};

class MemoryReader final : public Reader {
public:
    MemoryReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit MemoryReader(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}
    // The reader keeps a view, so a temporary would be gone before the first read.
    explicit MemoryReader(std::vector<uint8_t>&&) = delete;
    uint64_t size() const override { return size_; }
    size_t readAt(uint64_t off, uint8_t* out, size_t len) override;
    const uint8_t* data() const override { return data_; }

private:
    const uint8_t* data_;
    size_t size_;
};

class FileReader final : public Reader {
public:
    explicit FileReader(platform::InputFile& file);
    uint64_t size() const override { return size_; }
    size_t readAt(uint64_t off, uint8_t* out, size_t len) override;

    // Reads the opening page once; later reads inside it come from memory, so
    // the analysis and the parser share one read of the file's start.
    // Returns the bytes read (fewer for a small file), or -1 on a read error.
    int64_t readHead();
    const uint8_t* head() const { return head_; }
    size_t headLength() const { return headLength_; }

private:
    platform::InputFile& file_;
    uint64_t size_;
    uint8_t head_[openingPage];
    size_t headLength_ = 0;
};
