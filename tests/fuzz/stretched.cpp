/*
 * Maps each offset of the virtual file to a byte of the input or to zero. The constructor fixes
 * the layout; at() and readAt() compute the same mapping separately, so a change to one must be
 * matched in the other. The input is not copied and must outlive the reader.
 */
#include "stretched.h"

#include <algorithm>
#include <cstring>

StretchedReader::StretchedReader(const uint8_t* data, size_t size) {
    // Leaves the fields zero: size() is 0 and readAt() returns before it touches the null body_.
    if (size < headerBytes) return;
    gap_ = (uint64_t{data[0]} | uint64_t{data[1]} << 8 | uint64_t{data[2]} << 16) * 4;
    body_ = data + headerBytes;
    bodySize_ = size - headerBytes;
    // The + 1 lets the split fall behind the last body byte and avoids a division by zero for an
    // empty body.
    split_ = (size_t{data[3]} | size_t{data[4]} << 8) % (bodySize_ + 1);
    // Capped at the split, so that split_ - pattern_ cannot wrap.
    pattern_ = std::min<size_t>(size_t{data[5]} | size_t{data[6]} << 8, split_);
    size_ = bodySize_ + gap_;
}

// No bounds check: off must be below size().
uint8_t StretchedReader::at(uint64_t off) const {
    if (off < split_) return body_[off];
    if (off < split_ + gap_) return pattern_ ? body_[split_ - pattern_ + (off - split_) % pattern_] : 0;
    return body_[off - gap_];
}

size_t StretchedReader::readAt(uint64_t off, uint8_t* out, size_t len) {
    if (off >= size_) return 0;
    len = static_cast<size_t>(std::min<uint64_t>(len, size_ - off));
    size_t done = 0;
    // The body before the gap, the gap a pattern's length at a time, the body behind it.
    while (done < len) {
        const uint64_t p = off + done;
        size_t n;
        if (p < split_) {
            n = std::min<size_t>(len - done, split_ - p);
            std::memcpy(out + done, body_ + p, n);
        } else if (p < split_ + gap_) {
            n = static_cast<size_t>(std::min<uint64_t>(len - done, split_ + gap_ - p));
            if (!pattern_) {
                std::memset(out + done, 0, n);
            } else {
                // The rest of the pattern's turn, one whole turn, then copies of
                // what is written so far: a short pattern costs no byte-wise loop.
                const uint8_t* pattern = body_ + split_ - pattern_;
                const size_t phase = static_cast<size_t>((p - split_) % pattern_);
                uint8_t* dst = out + done;
                size_t filled = std::min(n, pattern_ - phase);
                std::memcpy(dst, pattern + phase, filled);
                const size_t turn = filled;
                if (filled < n) {
                    const size_t k = std::min(n - filled, pattern_);
                    std::memcpy(dst + filled, pattern, k);
                    filled += k;
                }
                while (filled < n) {
                    // Starting at dst + turn keeps the phase, and k never exceeds what is written
                    // from there, so the ranges cannot overlap. With pattern_ 4, phase 3 and n 20,
                    // filled goes 1, 5, 9, 17, 20.
                    const size_t k = std::min(n - filled, filled - turn);
                    std::memcpy(dst + filled, dst + turn, k);
                    filled += k;
                }
            }
        } else {
            n = std::min<size_t>(len - done, size_ - p);
            std::memcpy(out + done, body_ + (p - gap_), n);
        }
        done += n;
    }
    fetched_ += len;
    return len;
}
