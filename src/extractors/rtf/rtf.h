#pragma once
#include "extractors/readable.h"

// RTF documents (RTF 1.9.1): the information group and the user properties,
// read within a bounded prefix with braces counted, never recursed.
bool recognisesRtf(Reader& r, ByteView head);
void parseRtf(Reader& r, Info& readable);
