#pragma once
#include <cstdint>

#include "extractors/info.h"
#include "extractors/source/bytes.h"

// Reads the camera fields out of one EXIF TIFF block (the bytes after
// "Exif\0\0" in an APP1 segment; every TIFF offset counts from its first byte).
// Keys it finds replace those already in info; a damaged block yields fewer keys.
void parseEXIF(ByteView tiff, Info& info);

// The directory entries one file may have walked, over all its blocks. A
// camera's file has well under a hundred in the directories walked here
// (IFD0, IFD1, Exif, GPS), and rarely more than one block; 16,384 leaves
// room for any writer, yet walking them all costs well under a millisecond,
// where overlapping directories could otherwise make a 64 KiB block walk
// millions of entries.
constexpr uint32_t maxExifEntriesPerFile = 16384;

struct ExifBudget {
    uint32_t EntriesLeft = maxExifEntriesPerFile;
};

// The same, charging the entries walked to the file's budget; the walk ends
// when the budget is spent, keeping what it found.
void parseEXIF(ByteView tiff, Info& info, ExifBudget& budget);

// Both readings into info and decoded: texts decoded as UTF-8 (or
// Windows-1252 where they are not valid UTF-8) up to their first NUL, and the
// orientation by name; the entries walked charged to budget, when given.
void parseEXIF(ByteView tiff, Info& info, Info& decoded);
void parseEXIF(ByteView tiff, Info& info, Info& decoded, ExifBudget& budget);

// The kind of directory a TIFF block's header points at. Canon's CR3 keeps
// the Exif and the GPS directory each in a block of its own, whose first
// directory is that one rather than IFD0.
enum class ExifFirst { Ifd0, Exif, Gps };

// Both readings, the walk starting at a directory of the given kind.
void parseEXIF(ByteView tiff, ExifFirst first, Info& info, Info& decoded, ExifBudget& budget);

// Where IFD1's thumbnail (JPEGInterchangeFormat and JPEGInterchangeFormatLength,
// EXIF 2.32 §4.6.3) lies, counted from the block's first byte.
struct ExifThumbnail {
    uint32_t Offset = 0;
    uint32_t Length = 0;
};

// True when IFD1 names a thumbnail that lies wholly inside the block, behind
// the TIFF header, and begins as a JPEG stream does; found by the same walk
// as the fields, charged to the same budget.
bool findExifThumbnail(ByteView tiff, ExifThumbnail& out, ExifBudget& budget);

// The orientation the block gives (1 to 8, EXIF 2.32 §4.6.4: how the stored
// rows and columns are turned for display), 0 where it gives none of them;
// the same walk as the fields, charged to the same budget.
uint16_t findExifOrientation(ByteView tiff, ExifBudget& budget);
