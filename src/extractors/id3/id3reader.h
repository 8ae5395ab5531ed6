#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "extractors/info.h"
#include "extractors/source/bytesource.h"

// How much of a tag the readers read: text frames up to this far behind the
// tag's start (a cover beyond it is seen by its first bytes only).
constexpr uint64_t id3ReadLimit = 2ull << 20;

// Reads the ID3 version 2 tag at start, whose frames may reach up to limit:
// the text frames into info (raw: the bytes, trimmed) and decoded (by their
// encoding byte, with genre, track, album artist, composer and the cover's
// MIME type). Returns where the tag ends, its footer included, so where the
// audio follows; start when there is no tag there.
uint64_t readId3v2(ByteSource& src, uint64_t start, uint64_t limit, Info& info, Info& decoded);

// NUL bytes off both ends first, then Unicode white space off both ends: the
// raw form of an ID3 text.
std::string trimId3Value(std::string_view s);
