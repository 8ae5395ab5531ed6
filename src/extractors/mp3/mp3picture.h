#pragma once
#include "extractors/id3/id3picture.h"
#include "extractors/source/reader.h"

// The cover of the ID3 version 2 tag at the start of the file, as
// locateId3Picture finds it.
bool locateMp3Picture(Reader& r, PictureLocation& out);
