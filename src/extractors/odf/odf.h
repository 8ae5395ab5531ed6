#pragma once
#include <string>
#include <string_view>

#include "extractors/readable.h"

// OpenDocument packages (OASIS ODF 1.2/1.3): recognised by their stored
// mimetype entry, read from meta.xml, previewed by Thumbnails/thumbnail.png.
bool recognisesOdf(Reader& r, ByteView head);
void parseOdf(Reader& r, Info& readable);
bool odfPicture(Reader& r, EmbeddedPicture& out);

// The fields of a meta.xml document (ODF 1.2 Part 1 §4), into readable.
void decodeOdfMeta(std::string_view xml, Info& readable);
// An xsd:duration ("P1DT2H3M4S", ODF's meta:editing-duration) as "H:MM:SS";
// empty when it is none.
std::string isoDurationText(std::string_view duration);
