/*
 * Bounded random access to a Reader: offsets are checked against size_, which starts as the
 * smaller of the reader's size and the caller's limit and afterwards can only shrink. If the
 * reader exposes its data in memory, reads copy straight from there. Otherwise small reads go
 * through a few cached pages, and blocks of a page or more go directly to the reader. A read that
 * comes back short lowers size_, so later calls see the data end where it really ended.
 */
#include "extractors/bytesource.h"

#include <algorithm>
#include <cstring>

#include "extractors/bytes.h"

ByteSource::ByteSource(Reader& reader, uint64_t limit)
    : reader_(reader), size_(std::min(reader.size(), limit)) {}

void ByteSource::shrinkTo(uint64_t end) {
    if (end < size_) size_ = end;
}

// Returns the cached page or loads it over the least recently used one, which the search for a hit
// picks out on the way. The pointer holds only until a later call reuses that slot. Null means the
// page starts at or past size_; no slot is changed then.
const ByteSource::Page* ByteSource::page(uint64_t index) {
    ++clock_;
    Page* victim = &pages_[0];
    for (Page& p : pages_) {
        if (p.Index == index) {
            p.LastUse = clock_;
            return &p;
        }
        if (p.LastUse < victim->LastUse) victim = &p;
    }
    const uint64_t start = index * pageSize;
    if (start >= size_) return nullptr;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(pageSize, size_ - start));
    if (!victim->Bytes) victim->Bytes = std::make_unique<uint8_t[]>(pageSize);
    const size_t got = reader_.readAt(start, victim->Bytes.get(), want);
    // A short page is still kept with its real Length, so the bytes before the new end stay
    // readable.
    if (got < want) shrinkTo(start + got);
    victim->Index = index;
    victim->Length = got;
    victim->LastUse = clock_;
    return victim;
}

bool ByteSource::read(uint64_t off, uint8_t* out, size_t len) {
    if (!has(off, len)) return false;
    if (len == 0) return true;
    if (const uint8_t* d = reader_.data()) {
        std::memcpy(out, d + off, len);
        return true;
    }
    if (len >= pageSize) {
        // Large blocks bypass the page cache: they are read once, in one piece.
        const size_t got = reader_.readAt(off, out, len);
        if (got < len) {
            shrinkTo(off + got);
            return false;
        }
        return true;
    }
    // A read may cross a page border: 30 bytes starting 10 before the border copy 10 in the first
    // pass and 20 in the second. On failure out may be partly written.
    size_t done = 0;
    while (done < len) {
        const uint64_t pos = off + done;
        const Page* p = page(pos / pageSize);
        if (!p) return false;
        const size_t inPage = static_cast<size_t>(pos % pageSize);
        if (inPage >= p->Length) return false;
        const size_t n = std::min(len - done, p->Length - inPage);
        std::memcpy(out + done, p->Bytes.get() + inPage, n);
        done += n;
    }
    return true;
}

bool ByteSource::bytes(uint64_t off, size_t len, std::vector<uint8_t>& out) {
    out.clear();
    if (!has(off, len)) return false;
    out.resize(len);
    if (!read(off, out.data(), len)) {
        out.clear();
        return false;
    }
    return true;
}

std::vector<uint8_t> ByteSource::prefix(uint64_t off, size_t len) {
    std::vector<uint8_t> out;
    if (off >= size_) return out;
    // Cut to what is left: with size_ 100, off 90 and len 12, ten bytes are asked for.
    if (len > size_ - off) len = static_cast<size_t>(size_ - off);
    out.resize(len);
    if (read(off, out.data(), len)) return out;
    // A short read shrank the data: take what is there now.
    if (off >= size_) return {};
    out.resize(static_cast<size_t>(std::min<uint64_t>(len, size_ - off)));
    if (!read(off, out.data(), out.size())) out.clear();
    return out;
}

bool ByteSource::u8(uint64_t off, uint8_t& v) { return read(off, &v, 1); }

bool ByteSource::u16be(uint64_t off, uint16_t& v) {
    uint8_t b[2];
    if (!read(off, b, 2)) return false;
    v = ::u16be(b);
    return true;
}

bool ByteSource::u16le(uint64_t off, uint16_t& v) {
    uint8_t b[2];
    if (!read(off, b, 2)) return false;
    v = ::u16le(b);
    return true;
}

bool ByteSource::u32be(uint64_t off, uint32_t& v) {
    uint8_t b[4];
    if (!read(off, b, 4)) return false;
    v = ::u32be(b);
    return true;
}

bool ByteSource::u32le(uint64_t off, uint32_t& v) {
    uint8_t b[4];
    if (!read(off, b, 4)) return false;
    v = ::u32le(b);
    return true;
}

// Checks against the reader's full size, not size_, so it also reaches bytes past the limit. It
// neither uses the page cache nor shrinks size_.
bool ByteSource::readFromFile(uint64_t off, uint8_t* out, size_t len) {
    const uint64_t total = reader_.size();
    if (off > total || len > total - off) return false;
    if (const uint8_t* d = reader_.data()) {
        std::memcpy(out, d + off, len);
        return true;
    }
    return reader_.readAt(off, out, len) == len;
}
