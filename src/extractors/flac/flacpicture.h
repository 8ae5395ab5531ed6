#pragma once
#include <cstdint>
#include <string>

#include "extractors/source/bytes.h"

// A FLAC PICTURE block's body (FLAC format, METADATA_BLOCK_PICTURE): picture
// type, MIME type, description, width, height, depth, colours, then the data.
// Also the payload of the METADATA_BLOCK_PICTURE Vorbis comment.
struct FlacPicture {
    std::string Mime;
    uint64_t DataOffset = 0;  // within the block
    uint64_t DataLength = 0;
};

// False when the fields in front of the data do not fit the block, which may
// be the head of the body only: the data's declared length is given as is,
// and the caller checks it against what holds the data.
bool parseFlacPicture(ByteView block, FlacPicture& out);
