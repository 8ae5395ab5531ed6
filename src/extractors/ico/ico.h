#pragma once
#include "extractors/readable.h"

// Windows icons and cursors (ICONDIR and its ICONDIRENTRY records): the
// images' sizes, the largest as the file's.
bool recognisesICO(Reader& r, ByteView head);
void parseICO(Reader& r, Info& readable);
// The largest image stored as PNG (as icons since Windows Vista keep their
// 256-pixel image), for a viewer.
bool icoPicture(Reader& r, EmbeddedPicture& out);
