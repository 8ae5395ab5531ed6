#include "extractors/source/reader.h"

#include <algorithm>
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

int64_t FileReader::readHead() {
    // The signature is read even where the system reports a size of 0 (files
    // of /proc); a larger file is read to its size or a page, in one call.
    const size_t want = std::max(signatureLength, static_cast<size_t>(std::min<uint64_t>(size_, sizeof head_)));
    const int64_t n = file_.readAt(0, head_, want);
    headLength_ = n > 0 ? static_cast<size_t>(n) : 0;
    fetched_ += headLength_;
    return n;
}

size_t FileReader::readAt(uint64_t off, uint8_t* out, size_t len) {
    if (off >= size_) return 0;
    if (len > size_ - off) len = static_cast<size_t>(size_ - off);
    size_t done = 0;
    if (off < headLength_) {
        done = std::min(len, static_cast<size_t>(headLength_ - off));
        std::memcpy(out, head_ + off, done);
        // A head that came up short was the end of the data then.
        if (done == len || headLength_ < sizeof head_) return done;
    }
    const int64_t n = file_.readAt(off + done, out + done, len - done);
    if (n <= 0) return done;
    fetched_ += static_cast<uint64_t>(n);
    return done + static_cast<size_t>(n);
}
