#pragma once
#include <cstdint>
#include <vector>

// Turning a decoded picture as its EXIF orientation says (EXIF 2.32 §4.6.4):
// the value names where the stored first row and first column belong when
// shown. 1 is as stored; 5 to 8 swap width and height; other values are
// taken as 1.

// The size of the picture as shown.
void orientedSize(uint16_t orientation, uint32_t width, uint32_t height, uint32_t& shownWidth, uint32_t& shownHeight);

// The pixels of a width x height picture (row by row, one 32-bit value each)
// as shown. An empty result where pixels does not hold width x height values.
std::vector<uint32_t> orientPixels(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height,
                                   uint16_t orientation);
