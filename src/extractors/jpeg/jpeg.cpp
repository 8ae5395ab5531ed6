#include <string>
#include <vector>

#include "extractors/exif/exif.h"
#include "extractors/extractors.h"
#include "extractors/jpeg/jpegmeta.h"
#include "extractors/jpeg/jpegsegments.h"
#include "extractors/source/bytesource.h"

namespace {

// Baseline, extended sequential, progressive and lossless Huffman frames
// (ITU-T T.81 Table B.1).
constexpr uint8_t markerSOF0 = 0xC0;
constexpr uint8_t markerSOF3 = 0xC3;

// T.81 §B.2.2 frame header: P (1 byte), Y lines (2), X samples per line (2),
// then Nf; a header shorter than 7 payload bytes gives no size.
constexpr uint64_t minFramePayload = 7;

std::string decimal(uint16_t n) { return std::to_string(n); }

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

}  // namespace

void parseJPEG(Reader& r, Info& info) {
    Info decoded;
    parseJPEG(r, info, decoded);
}

void parseJPEG(Reader& r, Info& info, Info& decoded) {
    ByteSource src(r, jpegReadLimit);
    ExifBudget exifBudget;
    std::vector<uint8_t> tiff;
    JpegSideMetadata side;
    walkJpegSegments(src, [&](const JpegSegment& s) {
        uint64_t tiffAt = 0;
        if (exifBlock(src, s, tiff, tiffAt)) parseEXIF(ByteView{tiff.data(), tiff.size()}, info, decoded, exifBudget);
        if (s.Marker >= markerSOF0 && s.Marker <= markerSOF3) frameHeader(src, s.Payload, s.Length, info, decoded);
        side.offer(src, s);
        return true;
    });
    side.apply(decoded);
}
