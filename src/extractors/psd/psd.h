#pragma once
#include "extractors/readable.h"

// Photoshop documents (PSD) and large documents (PSB): the file header and
// the image resources (EXIF, IPTC, XMP, the thumbnail).
bool recognisesPSD(Reader& r, ByteView head);
void parsePSD(Reader& r, Info& readable);
// The JPEG thumbnail of image resource 1036.
bool psdPicture(Reader& r, EmbeddedPicture& out);
