#pragma once
#include <string>

#include "analysis/meta.h"

// The detail pane's text for a record: its metadata first, the part the
// table's row does not show, then the file's facts.
std::string paneText(const Meta& m, Reading reading);
