#pragma once
#include "extractors/info.h"
#include "extractors/picture.h"
#include "extractors/source/bytes.h"
#include "extractors/source/reader.h"

// ISO base media files for the readable reading: HEIC and AVIF photos, MP4,
// QuickTime and 3GP videos, M4A audio and Canon CR3 raws.

// A file whose first box is 'ftyp', or a QuickTime file without one that
// starts with one of QuickTime's top-level atoms and holds a 'moov'.
bool recognisesBMFF(Reader& r, ByteView head);
// Writes "Format" and the keys of the kind.
void parseBMFF(Reader& r, Info& readable);
// An M4A's or MP4's cover, a CR3's preview; HEIF previews are no JPEG or PNG.
bool bmffPicture(Reader& r, EmbeddedPicture& out);
