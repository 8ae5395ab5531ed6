#pragma once
#include "extractors/info.h"
#include "extractors/picture.h"
#include "extractors/source/bytes.h"
#include "extractors/source/reader.h"

// Ogg files (RFC 3533): the first packet of the first logical stream names
// the codec (Vorbis, Opus, FLAC, Speex, Theora).
bool recognisesOgg(Reader& r, ByteView head);
void parseOgg(Reader& r, Info& readable);
// The cover of a METADATA_BLOCK_PICTURE comment.
bool oggPicture(Reader& r, EmbeddedPicture& out);
