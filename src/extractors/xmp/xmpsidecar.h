#pragma once
#include "extractors/info.h"
#include "extractors/source/bytes.h"
#include "extractors/source/reader.h"

// An .xmp sidecar (XMP Part 3 §2.3: a packet in a file of its own beside the
// picture, as darktable, Lightroom and digiKam keep edits and keywords),
// known by content: a packet wrapper or x:xmpmeta within its first bytes.
bool recognisesXmpSidecar(Reader& r, ByteView head);
void parseXmpSidecar(Reader& r, Info& readable);
