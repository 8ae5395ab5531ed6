#pragma once
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace fixtures {

// One chunk: length, type, data and a correct CRC.
Bytes pngChunk(const std::string& type, const Bytes& data);
// The signature and an IHDR chunk of the given size (8-bit RGB), then chunks.
Bytes pngOf(uint32_t width, uint32_t height, const std::vector<Bytes>& chunks);
// An IHDR chunk with the given sample layout (compression and filter method 0).
Bytes ihdrChunk(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType, uint8_t interlace);
// The signature, then the chunks as given: the first one stands where IHDR belongs.
Bytes pngChunks(const std::vector<Bytes>& chunks);

Bytes tEXtChunk(const std::string& keyword, const std::string& text);
// Uncompressed iTXt with a language tag and a translated keyword.
Bytes iTXtChunk(const std::string& keyword, const std::string& text, const std::string& language = "en",
                const std::string& translated = "");
// iTXt with compression flag 1: text deflated into a zlib stream.
Bytes compressedITXtChunk(const std::string& keyword, const std::string& text);
Bytes zTXtChunk(const std::string& keyword, const std::string& text);
// A zlib stream of the text.
Bytes zlibOf(const std::string& text);
Bytes iendChunk();

// A small image with every kind of text chunk, as a seed and a sample.
Bytes buildTextPng();

}  // namespace fixtures
