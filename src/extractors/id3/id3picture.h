#pragma once
#include <cstdint>
#include <string>

#include "extractors/picture.h"
#include "extractors/source/bytesource.h"

// Where a cover lies in the file, for a viewer that decodes it.
struct PictureLocation {
    uint64_t Offset = 0;
    uint64_t Length = 0;
    std::string Mime;  // "image/jpeg" or "image/png"
};

// The picture data of the first APIC (or version 2.2 PIC) frame of the ID3
// version 2 tag at start, when the tag ends within limit and that picture is
// a JPEG or PNG image (by its type and its first bytes), of 1 to
// maxPictureBytes bytes, and stored as is: an unsynchronised tag or a
// compressed, encrypted or unsynchronised frame gives none. Only the frame
// headers and the picture's first bytes are read.
bool locateId3Picture(ByteSource& src, uint64_t start, uint64_t limit, PictureLocation& out);
