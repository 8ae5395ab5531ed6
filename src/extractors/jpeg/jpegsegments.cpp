#include "extractors/jpeg/jpegsegments.h"

#include <algorithm>
#include <cstring>

namespace {

// ITU-T T.81 §B.1.1.2 and Table B.1: marker codes.
constexpr uint8_t markerPrefix = 0xFF;
constexpr uint8_t markerTEM = 0x01;
constexpr uint8_t markerRST0 = 0xD0;
constexpr uint8_t markerSOI = 0xD8;
constexpr uint8_t markerEOI = 0xD9;
constexpr uint8_t markerSOS = 0xDA;
constexpr uint8_t markerAPP1 = 0xE1;

// T.81 §B.1.1.4: a segment's length counts itself (two bytes) and the payload.
constexpr uint64_t lengthFieldSize = 2;
// Marker (2 bytes) and length (2 bytes) before the payload.
constexpr uint64_t segmentHeaderSize = 4;

// EXIF 2.32 §4.5.4: the APP1 payload begins with "Exif" and two NUL bytes,
// followed by the TIFF header.
constexpr uint8_t exifIdentifier[6] = {'E', 'x', 'i', 'f', 0x00, 0x00};

// T.81 §B.1.1.3: TEM and RST0..RST7 stand alone, without a length; so does SOI.
bool standsAlone(uint8_t m) { return m == markerTEM || (m >= markerRST0 && m <= markerSOI); }

// The position of the next 0xFF byte at or after from, else the end of the data.
// Reads in blocks so that bytes between segments cost no call each.
uint64_t nextMarkerPrefix(ByteSource& src, uint64_t from) {
    uint8_t buf[4096];
    while (from < src.size()) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, src.size() - from));
        if (!src.read(from, buf, n)) break;
        if (const void* hit = std::memchr(buf, markerPrefix, n))
            return from + static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - buf);
        from += n;
    }
    return src.size();
}

}  // namespace

void walkJpegSegments(ByteSource& src, const std::function<bool(const JpegSegment&)>& visit) {
    if (src.size() < segmentHeaderSize) return;
    // The SOI marker at 0 is known; the scan starts after it.
    uint64_t i = 2;
    while (i + segmentHeaderSize < src.size()) {
        uint8_t b = 0, m = 0;
        if (!src.u8(i, b)) return;
        if (b != markerPrefix) {
            i = nextMarkerPrefix(src, i + 1);
            continue;
        }
        if (!src.u8(i + 1, m)) return;
        // T.81 §B.1.1.2: any marker may be preceded by 0xFF fill bytes.
        if (m == markerPrefix) {
            ++i;
            continue;
        }
        if (m == markerSOS || m == markerEOI) return;
        if (standsAlone(m)) {
            i += 2;
            continue;
        }
        uint16_t length = 0;
        if (!src.u16be(i + 2, length)) return;
        if (length < lengthFieldSize || !src.has(i + 2, length)) return;
        if (!visit({m, i + segmentHeaderSize, length - lengthFieldSize})) return;
        i += 2 + uint64_t{length};
    }
}

bool exifBlock(ByteSource& src, const JpegSegment& s, std::vector<uint8_t>& tiff, uint64_t& tiffAt) {
    if (s.Marker != markerAPP1 || s.Length < sizeof exifIdentifier) return false;
    uint8_t id[sizeof exifIdentifier];
    if (!src.read(s.Payload, id, sizeof id) || std::memcmp(id, exifIdentifier, sizeof id) != 0) return false;
    // Under 64 KiB, so it is fetched whole.
    tiffAt = s.Payload + sizeof exifIdentifier;
    return src.bytes(tiffAt, static_cast<size_t>(s.Length - sizeof exifIdentifier), tiff);
}
