#pragma once
#include "extractors/info.h"
#include "extractors/source/reader.h"

// The ID3 version 2 tag of a WAVE file's "id3 " (or "ID3 ") chunk, which
// taggers add, often behind the sample data: its values fill the readable
// keys the INFO list left unset. The exact reading never shows it.
void readWavId3(Reader& r, Info& decoded);
