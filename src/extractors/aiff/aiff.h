#pragma once
#include "extractors/info.h"
#include "extractors/picture.h"
#include "extractors/source/bytes.h"
#include "extractors/source/reader.h"

// AIFF and AIFF-C ("FORM", size, "AIFF" or "AIFC", then chunks).
bool recognisesAIFF(Reader& r, ByteView head);
void parseAIFF(Reader& r, Info& readable);
// The cover of the ID3 chunk.
bool aiffPicture(Reader& r, EmbeddedPicture& out);

// The 80-bit IEEE 754 extended number of the COMM chunk's sample rate; NaN
// for an infinity, a NaN or a value that does not fit a double.
double extended80(const uint8_t b[10]);
