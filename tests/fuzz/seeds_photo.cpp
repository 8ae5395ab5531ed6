/*
 * Supplies XMP packets, raw IPTC datasets and TIFF-based camera files, the metadata blocks that
 * photo formats embed. XMP and IPTC seeds are bare blocks without an image around them, while the
 * TIFF ones are whole files, one for each listed raw kind plus two variants.
 */
#include "seeds.h"
#include "support/iptc_fixtures.h"
#include "support/tiff_fixtures.h"
#include "support/xmp_fixtures.h"

using namespace fixtures;

static SeedSet xmpSeeds("xmp", [] {
    // The latitude is degrees and decimal minutes: 48 + 51.4933 / 60 is about 48.8582. In the last
    // seed &b; expands through &a;&a; to "aaaa", an entity that refers to another.
    return Seeds{
        {"photo_manager", bytesOf(photoXmp())},
        {"gps_dates_orientation",
         bytesOf(
             xmpPacket("exif:GPSLatitude=\"48,51.4933N\" exif:GPSLongitude=\"2,17.67W\" tiff:Orientation=\"6\"",
                       "<exif:DateTimeOriginal>2020-02-03T04:05:06Z</exif:DateTimeOriginal>"
                       "<lr:hierarchicalSubject><rdf:Bag><rdf:li>a|b</rdf:li></rdf:Bag></lr:hierarchicalSubject>"))},
        {"entity_declarations",
         bytesOf("<!DOCTYPE x [<!ENTITY a \"aa\"><!ENTITY b \"&a;&a;\">]>" + xmpPacket("dc:rights=\"&b;\""))},
    };
});

static SeedSet iptcSeeds("iptc", [] {
    Bytes all;
    // Dataset 1:90 with ESC % G declares UTF-8. It goes first, as it governs the text of the
    // record 2 datasets behind it.
    append(all, iimDataset(1, 90, "\x1B%G"));
    // Number 25, the keyword, is listed twice because it may repeat.
    for (const auto& [n, v] : std::vector<std::pair<uint8_t, std::string>>{{5, "Title"},
                                                                           {25, "k1"},
                                                                           {25, "k2"},
                                                                           {80, "By"},
                                                                           {90, "City"},
                                                                           {92, "Sub"},
                                                                           {95, "State"},
                                                                           {101, "Country"},
                                                                           {110, "Credit"},
                                                                           {116, "Copyright"},
                                                                           {120, "Caption"},
                                                                           {55, "20240101"},
                                                                           {60, "101010+0100"}})
        append(all, iimDataset(2, n, v));
    // The high bit of 0x8004 marks an extended length and the low bits say that 4 length bytes
    // follow. These hold 4, the size of "long".
    Bytes extended{0x1C, 2, 120, 0x80, 0x04, 0, 0, 0, 4, 'l', 'o', 'n', 'g'};
    // The latin1 seed has no 1:90 dataset, so nothing declares the encoding of its \xF8.
    return Seeds{{"all_datasets", all}, {"extended_length", extended}, {"latin1", iimDataset(2, 80, "Bj\xF8rn")}};
});

static SeedSet tiffSeeds("tiff", [] {
    Seeds s;
    const std::pair<const char*, RawKind> kinds[] = {
        {"tiff", RawKind::Tiff}, {"bigtiff", RawKind::BigTiff}, {"dng", RawKind::Dng}, {"cr2", RawKind::Cr2},
        {"nef", RawKind::Nef},   {"arw", RawKind::Arw},         {"pef", RawKind::Pef}, {"rw2", RawKind::Rw2},
        {"orf", RawKind::Orf},   {"raf", RawKind::Raf},
    };
    for (const auto& [name, kind] : kinds) s.push_back({name, rawFile(kind, true, 64)});
    // The loop passes true for the byte order; false gives the big-endian form.
    s.push_back({"dng_be", rawFile(RawKind::Dng, false, 64)});
    // Directories behind 20 KB of image data, past the opening page.
    s.push_back({"nef_large", rawFile(RawKind::Nef, true, 20000)});
    return s;
});
