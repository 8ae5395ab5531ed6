#pragma once
#include "extractors/info.h"
#include "extractors/picture.h"
#include "extractors/source/bytes.h"
#include "extractors/source/reader.h"

// ASF, the container of WMA and WMV files: the Header Object at the file's
// start and the objects inside it. The Data Object behind it is never read.
bool recognisesASF(Reader& r, ByteView head);
void parseASF(Reader& r, Info& readable);
// The first WM/Picture that is a JPEG or PNG.
bool asfPicture(Reader& r, EmbeddedPicture& out);
