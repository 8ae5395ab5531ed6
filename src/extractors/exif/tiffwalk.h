#pragma once
#include <cstdint>
#include <vector>

#include "extractors/exif/exif.h"
#include "extractors/exif/tiffdata.h"
#include "extractors/info.h"

// The one walk over TIFF directories (TIFF 6.0 §2, EXIF 2.32 §4.6, BigTIFF),
// for EXIF blocks and TIFF files alike; what differs between them is given
// here.
struct TiffLayout {
    bool BigEndian = false;
    // BigTIFF: 8-byte counts and offsets, 20-byte entries, 8 bytes inline.
    bool Big = false;
    // A TIFF file's walk: SubIFDs are followed, every field type has its own
    // size, and the images and embedded blocks are recorded. An EXIF block's
    // walk keeps the sizes its exact reading has always used (types other
    // than SHORT, LONG and the rationals count one byte a unit) and follows
    // only the Exif and GPS pointers and IFD0's link.
    bool WholeFile = false;
};

// Where a walk starts: IFD0 (a TIFF header's first directory), or straight at
// an Exif or GPS directory (a container that keeps those without IFD0).
enum class TiffStart { Ifd0, Exif, Gps };

// One image directory of a TIFF file.
struct TiffImage {
    uint64_t Width = 0, Height = 0;
    uint16_t Compression = 0, Photometric = 0;
    uint16_t Samples = 0, BitsPerSample = 0;
    // The image's data when it is one strip (a JPEG preview in CR2's IFD0,
    // DNG's and NEF's preview sub-IFDs).
    uint64_t StripOffset = 0, StripLength = 0;
    bool OneStrip = false;
    // JPEGInterchangeFormat and its length (EXIF 2.32 §4.6.3; NEF and PEF previews too).
    uint64_t JpegOffset = 0, JpegLength = 0;
};

// A byte range of the TIFF stream that a directory names.
struct TiffRange {
    uint64_t Offset = 0, Length = 0;
};

// What a TIFF file's walk finds beside the fields.
struct TiffFindings {
    std::vector<TiffImage> Images;
    TiffRange Xmp;            // XMLPacket, tag 700 (XMP Part 3 §1.1.4)
    TiffRange Iptc;           // IPTC-NAA, tag 33723
    TiffRange PanasonicJpeg;  // JpgFromRaw, tag 0x002E of an RW2's IFD0
    bool Dng = false;         // DNGVersion, tag 50706 (DNG 1.6 §"DNGVersion")
};

// Walks the directories from offset on, writing the exact reading's fields
// into raw and the readable ones into readable, charged to budget; findings,
// when given, collects the images and embedded blocks. The readable reading
// gets the XP tags as "XP Title" ... until settleXPTags places them.
void walkTiff(TiffData& data, const TiffLayout& layout, uint64_t offset, TiffStart start, Info& raw, Info& readable,
              ExifBudget& budget, TiffFindings* findings = nullptr);

// The Windows XP tags (0x9C9B..0x9C9F) fill Title, Comment, Author, Keywords
// and Subject only where neither XMP nor IPTC did; where those gave another
// value, the XP one stays as "XP <key>". Call once every other source is in.
void settleXPTags(Info& readable);
