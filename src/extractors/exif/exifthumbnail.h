#pragma once
#include <cstdint>
#include <optional>

#include "extractors/source/reader.h"

// A range of bytes of a file, checked to lie inside it.
struct FileRange {
    uint64_t Offset = 0;
    uint64_t Length = 0;
};

// Where a JPEG file keeps its EXIF thumbnail (IFD1's JPEGInterchangeFormat and
// JPEGInterchangeFormatLength): found by the bounded walk that reads the EXIF
// fields, in the first EXIF block that names one lying inside the block,
// behind its TIFF header, not empty and beginning as a JPEG stream does.
// Nothing is decoded; a file without one gives nothing.
std::optional<FileRange> locateExifThumbnail(Reader& r);

// The orientation of a JPEG file's picture (1 to 8) from its first EXIF block
// that gives one; 1, as stored, where none does. An EXIF thumbnail is stored
// as the image is, so both are turned alike.
uint16_t locateExifOrientation(Reader& r);
