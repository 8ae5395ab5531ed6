/*
 * Serves bounded reads from a Reader through a few cached spans. A request is checked against
 * size_, copied straight from memory where the reader offers its data, and otherwise pieced
 * together from spans that find looks up and fetch loads. A short read lowers size_, so later
 * checks see the new end. The typed reads, bytes and prefix all go through read; readFromFile
 * alone goes around the bound and the spans.
 */
#include "extractors/source/bytesource.h"

#include <algorithm>
#include <cstring>

#include "extractors/source/bytes.h"

ByteSource::ByteSource(Reader& reader, uint64_t limit) : reader_(reader), size_(std::min(reader.size(), limit)) {}

void ByteSource::shrinkTo(uint64_t end) {
    if (end < size_) size_ = end;
}

const ByteSource::Span* ByteSource::find(uint64_t off) {
    for (Span& s : spans_) {
        if (s.Length > 0 && off >= s.Start && off - s.Start < s.Length) {
            // The stamp lets fetch replace the span that has gone unused longest.
            s.LastUse = ++clock_;
            return &s;
        }
    }
    return nullptr;
}

void ByteSource::fetched(uint64_t end, size_t window) {
    started_ = true;
    lastEnd_ = end;
    lastWindow_ = window;
}

const ByteSource::Span* ByteSource::fetch(uint64_t off, size_t need) {
    uint64_t start = off;
    size_t window = jumpWindow;
    if (!started_) {
        start = off - off % pageSize;
        window = pageSize;
    } else if (off >= lastEnd_ && off - lastEnd_ <= nearGap) {
        // A miss at most 1024 bytes behind the last read grows the window 64 times, so 8 becomes
        // 512, up to a page. Comparing with the divided page size first keeps the product below a
        // page.
        window = lastWindow_ >= pageSize / nearGrowth ? pageSize : std::max(jumpWindow, lastWindow_ * nearGrowth);
    }
    if (start >= size_) return nullptr;
    // The bytes between an aligned start and off count too. A need beyond one page is cut on the
    // next line, and read loops for the rest.
    window = std::max<size_t>(window, static_cast<size_t>(off - start) + need);
    window = static_cast<size_t>(std::min<uint64_t>({window, pageSize, size_ - start}));

    // Spans never filled have LastUse 0, so they are taken before a loaded one is replaced.
    Span* victim = &spans_[0];
    for (Span& s : spans_)
        if (s.LastUse < victim->LastUse) victim = &s;
    if (victim->Capacity < window) {
        // No more than the data: a window never outgrows it, since the data
        // only shrinks, and a small file then costs no block of a whole page.
        victim->Capacity = static_cast<size_t>(std::min<uint64_t>(pageSize, size_));
        victim->Bytes = std::make_unique_for_overwrite<uint8_t[]>(victim->Capacity);
    }
    const size_t got = reader_.readAt(start, victim->Bytes.get(), window);
    if (got < window) shrinkTo(start + got);
    victim->Start = start;
    victim->Length = got;
    victim->LastUse = ++clock_;
    fetched(start + got, window);
    return victim;
}

bool ByteSource::read(uint64_t off, uint8_t* out, size_t len) {
    if (!has(off, len)) return false;
    if (len == 0) return true;
    if (const uint8_t* d = reader_.data()) {
        std::memcpy(out, d + off, len);
        return true;
    }
    // A block of a page or more is read as asked, without reading ahead, and
    // without fetching again what a span already holds at its start.
    const bool block = len >= pageSize;
    size_t done = 0;
    while (done < len) {
        const uint64_t pos = off + done;
        const Span* s = find(pos);
        if (!s && block) {
            const size_t want = len - done;
            const size_t got = reader_.readAt(pos, out + done, want);
            // A window of 0 makes a miss close behind start small again: max(8, 0 * 64) = 8.
            fetched(pos + got, 0);
            if (got < want) {
                shrinkTo(pos + got);
                return false;
            }
            return true;
        }
        if (!s) s = fetch(pos, len - done);
        // After a short read the span may end before pos, as its start can lie on an earlier page
        // boundary.
        if (!s || pos - s->Start >= s->Length) return false;
        const size_t inSpan = static_cast<size_t>(pos - s->Start);
        const size_t n = std::min(len - done, s->Length - inSpan);
        std::memcpy(out + done, s->Bytes.get() + inSpan, n);
        done += n;
    }
    return true;
}

bool ByteSource::bytes(uint64_t off, size_t len, std::vector<uint8_t>& out) {
    out.clear();
    // Checked before the resize, so a huge length taken from a file allocates nothing.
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
    // The :: reaches the free function in bytes.h, which the member of the same name hides here.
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

// Checks against the whole file instead of size_, and a short read here leaves size_ as it is.
bool ByteSource::readFromFile(uint64_t off, uint8_t* out, size_t len) {
    const uint64_t total = reader_.size();
    if (off > total || len > total - off) return false;
    if (const uint8_t* d = reader_.data()) {
        std::memcpy(out, d + off, len);
        return true;
    }
    return reader_.readAt(off, out, len) == len;
}
