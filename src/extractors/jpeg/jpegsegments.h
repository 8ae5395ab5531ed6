#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "extractors/source/bytesource.h"

// Metadata lives in the segments before the first scan; no more is looked at.
constexpr uint64_t jpegReadLimit = 8ull << 20;

// A marker segment that has a length (ITU-T T.81 §B.1.1.4): its payload
// starts behind the marker and the length field.
struct JpegSegment {
    uint8_t Marker = 0;
    uint64_t Payload = 0;
    uint64_t Length = 0;
};

// Visits the segments from the one after SOI up to SOS or EOI, in file order.
// The walk ends quietly at a segment that runs past the data, and when visit
// returns false.
void walkJpegSegments(ByteSource& src, const std::function<bool(const JpegSegment&)>& visit);

// The TIFF block of an APP1 segment that holds EXIF (EXIF 2.32 §4.5.4); false
// for any other segment. tiffAt is where the block starts in the file.
bool exifBlock(ByteSource& src, const JpegSegment& s, std::vector<uint8_t>& tiff, uint64_t& tiffAt);
