#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/riff_fixtures.h"

namespace fixtures {

// WebP: a RIFF form of type WEBP holding the given chunks (riffChunk);
// the RIFF size is the true one unless riffSize is given.
Bytes webpOf(const std::vector<Bytes>& chunks, int64_t riffSize = -1);
Bytes vp8Chunk(uint16_t width, uint16_t height);
Bytes vp8lChunk(uint32_t width, uint32_t height);
Bytes vp8xChunk(uint8_t flags, uint32_t width, uint32_t height);

// GIF: header and logical screen (with a two-colour global table), the
// blocks as given, and the trailer unless left out.
Bytes gifOf(uint16_t width, uint16_t height, const Bytes& blocks, bool trailer = true);
// One 1x1 frame, preceded by a graphic control extension with the delay
// (hundredths of a second) where delay is not negative.
Bytes gifFrame(int delay = -1);
// An extension of the given label holding data as sub-blocks of up to 255 bytes.
Bytes gifExtension(uint8_t label, const std::string& data);
// The XMP application extension: the packet as raw bytes and the magic trailer.
Bytes gifXmp(const std::string& packet);

// BMP: the file header and a bitmap header of headerSize bytes (12 for
// BITMAPCOREHEADER, 40 and more for BITMAPINFOHEADER and later).
Bytes bmpOf(uint32_t headerSize, int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0);

// ICO and CUR: entries of the given sizes (256 written as 0), each image a
// few bytes behind the table, or the given image bytes.
struct IcoImage {
    uint16_t Width, Height, Bits;
    Bytes Data;
};
Bytes icoOf(uint16_t type, const std::vector<IcoImage>& images);

// PSD: the file header, an empty colour mode section and the image
// resources (each "8BIM", id, empty name, data).
struct PsdResource {
    uint16_t Id;
    Bytes Data;
};
Bytes psdOf(uint16_t version, uint32_t width, uint32_t height, uint16_t depth, uint16_t mode,
            const std::vector<PsdResource>& resources);
// Image resource 1036's data: the 28-byte thumbnail header and the JPEG.
Bytes psdThumbnail(const Bytes& jpeg);

}  // namespace fixtures
