#pragma once
#include <string>

#include "extractors/info.h"
#include "extractors/reader.h"

// One entry point per format family. Each reads a bounded prefix of the file,
// writes what it finds into info and never reports failure: malformed data
// ends its walk quietly and the keys written so far stay.
void parseJPEG(Reader& r, Info& info);
void parsePNG(Reader& r, Info& info);
void parsePDF(Reader& r, Info& info);
void parseMP3(Reader& r, Info& info);
void parseRIFF(Reader& r, Info& info);
// Reads the file as a ZIP archive: the one at path, or one already open.
void parseOffice(const std::string& path, Info& info);
void parseOffice(Reader& r, Info& info);
