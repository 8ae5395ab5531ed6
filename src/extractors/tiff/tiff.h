#pragma once
#include <cstdint>

#include "extractors/info.h"
#include "extractors/picture.h"
#include "extractors/source/bytes.h"
#include "extractors/source/reader.h"

// TIFF files and the camera raw files built on TIFF, for the readable reading:
// TIFF (II*\0, MM\0*), BigTIFF (II+\0, MM\0+), Panasonic RW2 (IIU\0), Olympus
// ORF (IIRO, IIRS, MMOR), and within TIFF by their own marks DNG (DNGVersion),
// Canon CR2 ("CR" at 8), Nikon NEF, Sony ARW and Pentax PEF (the maker's Make
// beside raw image data); Fujifilm RAF by its header, whose JPEG preview
// holds the EXIF. Directories are read through the byte source: a raw costs
// its directories, never its image data.
bool recognisesTiff(Reader& r, ByteView head);
void parseTiff(Reader& r, Info& readable);
// The largest embedded JPEG preview, with the file's orientation.
bool tiffPicture(Reader& r, EmbeddedPicture& out);

// A TIFF stream in memory (PSD's EXIF resource, an EXIF block elsewhere) walked
// as a TIFF file is: IFD0 and its sub-directories, XMP (tag 700) and IPTC
// (tag 33723) included. Into the readable reading only.
void parseTiffBlock(ByteView tiff, Info& readable);
