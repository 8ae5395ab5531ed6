#pragma once
#include "extractors/bytes.h"
#include "extractors/info.h"

// Reads the camera fields out of one EXIF TIFF block (the bytes after
// "Exif\0\0" in an APP1 segment; every TIFF offset counts from its first byte).
// Keys it finds replace those already in info; a damaged block yields fewer keys.
void parseEXIF(ByteView tiff, Info& info);
// The same, and the decoded reading into decoded: texts as UTF-8 (or
// Windows-1252 where they are not valid UTF-8) up to their first NUL, and the
// orientation by name.
void parseEXIF(ByteView tiff, Info& info, Info& decoded);
