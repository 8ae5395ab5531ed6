/*
 * Serves positional reads from a memory block or an open file, cutting each at the end and adding
 * the bytes delivered to fetched_.
 */
#include "extractors/reader.h"

#include <cstring>

#include "platform/file.h"

size_t MemoryReader::readAt(uint64_t off, uint8_t* out, size_t len) {
    if (off >= size_) return 0;
    const size_t n = len < size_ - off ? len : static_cast<size_t>(size_ - off);
    std::memcpy(out, data_ + off, n);
    fetched_ += n;
    return n;
}

FileReader::FileReader(platform::InputFile& file) : file_(file), size_(file.size()) {}

size_t FileReader::readAt(uint64_t off, uint8_t* out, size_t len) {
    if (off >= size_) return 0;
    // off is below size_ here, so this subtraction cannot wrap.
    if (len > size_ - off) len = static_cast<size_t>(size_ - off);
    const int64_t n = file_.readAt(off, out, len);
    if (n <= 0) return 0;
    fetched_ += static_cast<uint64_t>(n);
    return static_cast<size_t>(n);
}
