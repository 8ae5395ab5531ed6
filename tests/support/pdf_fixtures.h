#pragma once
#include <string>

#include "support/fixtures.h"

namespace fixtures {

// A PDF file: the header line, body as given, and the end-of-file marker.
Bytes buildPdf(const std::string& body);
// A small document with an information dictionary carrying all eight literal
// string entries, a page-tree node and three pages.
Bytes infoDictPdf();

}  // namespace fixtures
