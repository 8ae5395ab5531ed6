#pragma once
#include <cstdint>

#include "extractors/info.h"
#include "extractors/source/bytes.h"

// Reads an IPTC-IIM block (IPTC-NAA Information Interchange Model 4.2: a
// run of datasets) into the readable reading: the record 2 datasets a photo
// manager writes (object name, caption, keywords, by-line, credit,
// copyright, city, sub-location, province, country, date and time created),
// decoded as record 1's coded character set (1:90) says: UTF-8 where it
// names UTF-8, Windows-1252 (Latin-1 as exiftool reads it) otherwise.
// Keys already set keep their value; a differing IPTC value goes in as
// "IPTC <key>". A dataset that runs past the block ends the walk.
void parseIPTC(ByteView iim, Info& readable);

// The data of the first image resource with the given id in a run of
// Photoshop image resources (Photoshop File Formats, "Image Resource
// Blocks": "8BIM", id, padded Pascal name, size, data padded to even);
// false where there is none or the run is damaged before it. 1028 is IPTC-NAA.
constexpr uint16_t resourceIptc = 1028;
bool findImageResource(ByteView resources, uint16_t id, ByteView& data);
