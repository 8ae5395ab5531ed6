#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "extractors/bytesource.h"
#include "extractors/exif.h"
#include "extractors/extractors.h"

namespace {

// Metadata lives in the segments before the first scan; no more is looked at.
constexpr uint64_t jpegReadLimit = 8ull << 20;

// ITU-T T.81 §B.1.1.2 and Table B.1: marker codes.
constexpr uint8_t markerPrefix = 0xFF;
constexpr uint8_t markerTEM = 0x01;
constexpr uint8_t markerRST0 = 0xD0;
constexpr uint8_t markerSOI = 0xD8;
constexpr uint8_t markerEOI = 0xD9;
constexpr uint8_t markerSOS = 0xDA;
constexpr uint8_t markerAPP1 = 0xE1;
// Baseline, extended sequential, progressive and lossless Huffman frames.
constexpr uint8_t markerSOF0 = 0xC0;
constexpr uint8_t markerSOF3 = 0xC3;

// T.81 §B.1.1.4: a segment's length counts itself (two bytes) and the payload.
constexpr uint64_t lengthFieldSize = 2;
// Marker (2 bytes) and length (2 bytes) before the payload.
constexpr uint64_t segmentHeaderSize = 4;

// T.81 §B.2.2 frame header: P (1 byte), Y lines (2), X samples per line (2),
// then Nf; a header shorter than 7 payload bytes gives no size.
constexpr uint64_t minFramePayload = 7;

// EXIF 2.32 §4.5.4: the APP1 payload begins with "Exif" and two NUL bytes,
// followed by the TIFF header.
constexpr uint8_t exifIdentifier[6] = {'E', 'x', 'i', 'f', 0x00, 0x00};

// T.81 §B.1.1.3: TEM and RST0..RST7 stand alone, without a length; so does SOI.
bool standsAlone(uint8_t m) { return m == markerTEM || (m >= markerRST0 && m <= markerSOI); }

std::string decimal(uint16_t n) { return std::to_string(n); }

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

// T.81 §B.2.2: Y (lines) and X (samples per line) follow the sample precision.
void frameHeader(ByteSource& src, uint64_t payload, uint64_t len, Info& info, Info& decoded) {
    if (len < minFramePayload) return;
    uint16_t lines = 0, samplesPerLine = 0;
    if (!src.u16be(payload + 1, lines) || !src.u16be(payload + 3, samplesPerLine)) return;
    info["Image Width"] = decimal(samplesPerLine);
    info["Image Height"] = decimal(lines);
    decoded["Image Width"] = info["Image Width"];
    decoded["Image Height"] = info["Image Height"];
}

// EXIF 2.32 §4.5.4: APP1 holds the identifier, then the TIFF block up to the
// segment's end (under 64 KiB, so it is fetched whole).
void app1Segment(ByteSource& src, uint64_t payload, uint64_t len, Info& info, Info& decoded, ExifBudget& budget) {
    if (len < sizeof exifIdentifier) return;
    uint8_t id[sizeof exifIdentifier];
    if (!src.read(payload, id, sizeof id) || std::memcmp(id, exifIdentifier, sizeof id) != 0) return;
    std::vector<uint8_t> tiff;
    if (!src.bytes(payload + sizeof exifIdentifier, static_cast<size_t>(len - sizeof exifIdentifier), tiff)) return;
    parseEXIF(ByteView{tiff.data(), tiff.size()}, info, decoded, budget);
}

}  // namespace

void parseJPEG(Reader& r, Info& info) {
    Info decoded;
    parseJPEG(r, info, decoded);
}

void parseJPEG(Reader& r, Info& info, Info& decoded) {
    ByteSource src(r, jpegReadLimit);
    if (src.size() < segmentHeaderSize) return;
    ExifBudget exifBudget;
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
        const uint64_t payload = i + segmentHeaderSize;
        const uint64_t payloadLen = length - lengthFieldSize;
        if (m == markerAPP1) app1Segment(src, payload, payloadLen, info, decoded, exifBudget);
        if (m >= markerSOF0 && m <= markerSOF3) frameHeader(src, payload, payloadLen, info, decoded);
        i += 2 + uint64_t{length};
    }
}
