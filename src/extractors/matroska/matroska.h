#pragma once
#include "extractors/info.h"
#include "extractors/picture.h"
#include "extractors/source/bytes.h"
#include "extractors/source/reader.h"

// Matroska and WebM (RFC 9559): an EBML header
// whose DocType is "matroska" or "webm", then a Segment. Info, Tracks, Tags
// and Attachments are found by a walk of the Segment's top level up to the
// first Cluster and by the SeekHead's pointers; Clusters are never read.
bool recognisesMatroska(Reader& r, ByteView head);
void parseMatroska(Reader& r, Info& readable);
// The cover attachment ("cover.jpg", else the first JPEG or PNG attached).
bool matroskaPicture(Reader& r, EmbeddedPicture& out);
