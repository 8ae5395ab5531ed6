#pragma once
#include <cstddef>
#include <string>

#include "extractors/info.h"
#include "extractors/picture.h"
#include "extractors/source/bytes.h"

// A Vorbis comment block (Vorbis I §5.2.1), as FLAC's
// VORBIS_COMMENT block, Ogg Vorbis, Opus (RFC 7845 §5.2), Speex and Theora
// carry it: vendor string, count, then "NAME=value" fields. Fields map to
// readable keys by their names, case-insensitively; a repeated field's values
// are joined with "; ", and the vendor string is the "Encoder" where no
// ENCODER field is given. The first METADATA_BLOCK_PICTURE gives the
// "Picture MIME Type".
void parseVorbisComments(ByteView block, Info& readable);

// The picture of the first METADATA_BLOCK_PICTURE field (base64 of a FLAC
// PICTURE block), when it is a JPEG or PNG of at most maxPictureBytes.
bool vorbisCommentPicture(ByteView block, EmbeddedPicture& out);

// More fields than this are not read: each costs a map insertion.
constexpr size_t maxVorbisComments = 10000;
