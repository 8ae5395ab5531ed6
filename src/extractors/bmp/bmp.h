#pragma once
#include "extractors/readable.h"

// Windows and OS/2 bitmaps: the BITMAPFILEHEADER and the bitmap header
// after it (BITMAPCOREHEADER, BITMAPINFOHEADER and its V4 and V5 forms).
bool recognisesBMP(Reader& r, ByteView head);
void parseBMP(Reader& r, Info& readable);
