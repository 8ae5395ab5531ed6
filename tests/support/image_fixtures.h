#pragma once
#include <cstdint>

#include "support/fixtures.h"

namespace fixtures {

// Pictures that a real decoder takes, made here byte by byte.
// An 8-bit RGB PNG of the given size, a colour gradient.
Bytes decodablePng(uint32_t width, uint32_t height);
// A baseline grey JPEG (one component, every 8x8 block the same mid grey):
// one quantisation table, two Huffman tables of a single one-bit code each,
// so every block is coded as DC difference 0 then end-of-block. Width and
// height are rounded up to whole blocks. segments go between SOI and DQT.
Bytes decodableJpeg(uint16_t width, uint16_t height, const std::vector<Bytes>& segments = {});

// An EXIF APP1 segment whose IFD1 names thumbnail, appended to the TIFF block;
// IFD0 gives the orientation unless it is 0. An empty thumbnail names none.
Bytes exifThumbnailSegment(const Bytes& thumbnail, uint16_t orientation = 0);

}  // namespace fixtures
