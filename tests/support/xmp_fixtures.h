#pragma once
#include <string>

#include "support/fixtures.h"

namespace fixtures {

// An XMP packet (xpacket wrapper, x:xmpmeta, rdf:RDF) around the given
// rdf:Description content; namespaces dc, xmp, photoshop, exif, tiff,
// Iptc4xmpCore, lr and xmpNote are declared on the description, whose
// attributes are descriptionAttributes.
std::string xmpPacket(const std::string& descriptionAttributes, const std::string& properties = "");

// A packet as a photo manager writes it: rating 4, a title in two languages
// (x-default second), a description, two creators, three keywords, rights,
// a city, a country, a creator tool and a create date.
std::string photoXmp();

// A JPEG APP1 segment holding a standard XMP packet, and one holding a
// chunk of an Extended XMP packet (XMP Part 3 §1.1.3.1).
Bytes xmpSegment(const std::string& packet);
Bytes extendedXmpSegment(const std::string& guid, uint32_t fullLength, uint32_t offset, const std::string& chunk);

}  // namespace fixtures
