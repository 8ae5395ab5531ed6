#pragma once
#include "extractors/readable.h"

// GIF (GIF87a and GIF89a): the logical screen, the
// frames, the comment extension and the XMP application extension.
bool recognisesGIF(Reader& r, ByteView head);
void parseGIF(Reader& r, Info& readable);
