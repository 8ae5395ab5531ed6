#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "extractors/source/reader.h"

class ZipReader;

// The content of the archive's first entry when it is named "mimetype" and
// stored uncompressed, as OpenDocument (§3.3 of its packages part) and EPUB
// (OCF §4.3) require; empty otherwise. Reads its local header only.
std::string storedMimetype(Reader& r);

// Up to limit bytes of the first entry named exactly name; false when there
// is none or it cannot be read.
bool readNamedEntry(ZipReader& zip, std::string_view name, size_t limit, std::string& out);
