#pragma once
#include "extractors/readable.h"

// Legacy Office documents, Visio drawings and Outlook messages: compound
// files with their summary property sets.
bool recognisesOle2(Reader& r, ByteView head);
void parseOle2(Reader& r, Info& readable);

// A FILETIME (100-nanosecond intervals since 1601-01-01 UTC) as
// "YYYY-MM-DDTHH:MM:SSZ", the form Office Open XML stores its dates in.
std::string fileTimeText(uint64_t fileTime);
// A span of seconds as "H:MM:SS".
std::string editingTimeText(uint64_t seconds);
