#pragma once
#include "extractors/bytes.h"
#include "extractors/info.h"

// Reads the camera fields out of one EXIF TIFF block (the bytes after
// "Exif\0\0" in an APP1 segment; every TIFF offset counts from its first byte).
// Keys it finds replace those already in info; a damaged block yields fewer keys.
void parseEXIF(ByteView tiff, Info& info);
