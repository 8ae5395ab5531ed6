#pragma once
#include <cstdint>
#include <string>

#include "extractors/source/bytes.h"
#include "extractors/source/bytesource.h"

// EBML (RFC 8794): elements of a variable-length ID (1 to 4 bytes, the length
// marker kept), a variable-length size (1 to 8 bytes, the marker dropped; all
// value bits set means "unknown") and a body.
struct EbmlElement {
    uint32_t Id = 0;
    uint64_t Body = 0;  // offset of the body
    uint64_t Size = 0;  // the declared size; unspecified when Unknown
    bool Unknown = false;
};
constexpr size_t maxEbmlHeaderBytes = 12;

// The element header at off; false when it does not fit or is not well formed.
bool readEbmlHeader(ByteView v, uint64_t off, EbmlElement& out);
bool readEbmlHeader(ByteSource& src, uint64_t off, EbmlElement& out);

// Body values (RFC 8794 §7): big-endian unsigned and signed integers of 0 to 8
// bytes, floats of 0, 4 or 8 bytes, and strings that end at their first NUL.
bool ebmlUnsigned(ByteView body, uint64_t& v);
bool ebmlSigned(ByteView body, int64_t& v);
bool ebmlFloat(ByteView body, double& v);
std::string ebmlString(ByteView body);

// More children than this in one element are not read.
constexpr unsigned maxEbmlChildren = 1u << 20;

// The children of the element whose body is [begin, end), in order. A child
// that runs past end, or of unknown size, is cut to end and is the last one.
// Where the parent's own size is unknown (RFC 8794 §6.2), its children end at
// the first element that isEnd takes for one of the parent's level or above.
// visit returns false to stop. Returns where the walk stopped: end, or the
// offset of the element that ended it.
template <class Source, class Visit, class IsEnd>
uint64_t walkEbmlChildren(Source& s, uint64_t begin, uint64_t end, IsEnd isEnd, Visit visit) {
    uint64_t off = begin;
    for (unsigned n = 0; n < maxEbmlChildren && off < end; ++n) {
        EbmlElement e;
        if (!readEbmlHeader(s, off, e) || e.Body > end) return off;
        if (isEnd(e.Id)) return off;
        const bool cut = e.Unknown || e.Size > end - e.Body;
        if (cut) e.Size = end - e.Body;
        if (!visit(e)) return off;
        if (cut) return end;
        off = e.Body + e.Size;
    }
    return off;
}

template <class Source, class Visit>
uint64_t walkEbmlChildren(Source& s, uint64_t begin, uint64_t end, Visit visit) {
    return walkEbmlChildren(
        s, begin, end, [](uint32_t) { return false; }, visit);
}

inline ByteView ebmlBody(ByteView v, const EbmlElement& e) { return {v.at(e.Body), static_cast<size_t>(e.Size)}; }
