#pragma once
#include <string>

#include "extractors/info.h"
#include "extractors/source/reader.h"

// One entry point per format family. Each reads a bounded prefix of the file,
// writes what it finds into info and never reports failure: malformed data
// ends its walk quietly and the keys written so far stay.
//
// The second form of each also fills decoded, the decoded reading beside the raw one:
// the same keys, each value as text the way the format means its bytes,
// converted to UTF-8 (ill-formed sequences become U+FFFD; a value that cannot
// be decoded keeps its raw text). Numbers with names are shown by name. Some
// things differ from the raw keys: a PNG keyword is decoded too, a PDF entry
// written as a hexadecimal string is found only here, some fields are read for
// this reading alone (camera settings and the signed position from EXIF, a
// PNG's sample layout, a WAV's or MP3's duration and audio frame, ID3 genre and
// track, a PDF's version, linearization, encryption and page count), and an
// encrypted PDF's strings, ciphertext, are left out.
void parseJPEG(Reader& r, Info& info);
void parseJPEG(Reader& r, Info& info, Info& decoded);
void parsePNG(Reader& r, Info& info);
void parsePNG(Reader& r, Info& info, Info& decoded);
void parsePDF(Reader& r, Info& info);
void parsePDF(Reader& r, Info& info, Info& decoded);
void parseMP3(Reader& r, Info& info);
void parseMP3(Reader& r, Info& info, Info& decoded);
void parseRIFF(Reader& r, Info& info);
void parseRIFF(Reader& r, Info& info, Info& decoded);
// Reads the file as a ZIP archive: the one at path, or one already open.
// Its values are UTF-8 already, so the decoded reading is the raw one, and
// beside it the fields that only the readable reading shows (keywords,
// category, company, manager, template, editing time, custom properties, ...).
void parseOffice(const std::string& path, Info& info);
void parseOffice(Reader& r, Info& info);
void parseOffice(Reader& r, Info& info, Info& decoded);
