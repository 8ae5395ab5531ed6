#pragma once
#include <string>
#include <string_view>

#include "extractors/info.h"

// Reads one XMP packet (Adobe's XMP, Part 1 §7, the RDF/XML
// serialisation; Part 3 says where files keep it) into the readable reading.
// The top-level properties of every rdf:Description count, in attribute and
// element form; an rdf:Alt gives its x-default item (else its first), an
// rdf:Seq or rdf:Bag its items joined with "; ". The properties mapped are
// the dc, xmp, photoshop, exif, tiff, Iptc4xmpCore and lr ones a photo
// manager writes, under the keys the readable reading uses for the same
// meaning.
//
// A key that already has a value keeps it: the XMP value only fills a key
// that has none, and where it differs from the value there it goes in as
// "XMP <key>", so both are seen (the metadata working group's rule that the
// native field wins). A packet that declares entities, or is malformed, gives
// what came before that point; nesting, items and text are bounded.
void parseXMP(std::string_view packet, Info& readable);

// Puts value under key where key has none; where key has another value, under
// prefix + key. The rule parseXMP applies, for other secondary sources (IPTC,
// the XP tags).
void mergeSecondary(Info& readable, const std::string& key, std::string value, const std::string& prefix);
