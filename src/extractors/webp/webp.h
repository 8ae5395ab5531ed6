#pragma once
#include "extractors/readable.h"

// WebP (RFC 9649): a RIFF form of type WEBP holding a VP8, VP8L or VP8X
// image with optional EXIF, XMP and animation chunks.
bool recognisesWebP(Reader& r, ByteView head);
void parseWebP(Reader& r, Info& readable);
// The EXIF thumbnail of the EXIF chunk, where it holds one.
bool webpPicture(Reader& r, EmbeddedPicture& out);
