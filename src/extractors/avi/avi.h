#pragma once
#include <string>
#include <string_view>

#include "extractors/info.h"
#include "extractors/source/bytes.h"
#include "extractors/source/reader.h"

// AVI, the RIFF form "AVI ": the header list's main header, each stream's
// header and format, the INFO list and the IDIT date. The exact reading of
// the file stays the RIFF record it has always had.
bool recognisesAVI(Reader& r, ByteView head);
void parseAVI(Reader& r, Info& readable);

// IDIT's date ("Mon Jan 04 18:02:20 2027", as ctime writes it, or
// "2027:01:04 18:02:20") as "2027-01-04 18:02:20"; other text as it is.
std::string aviDateText(std::string_view text);
