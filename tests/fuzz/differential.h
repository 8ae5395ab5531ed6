#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "extractors/info.h"
#include "extractors/picture.h"
#include "extractors/source/reader.h"

// Runs parse over the input twice: once over the bytes in memory and once over
// a file holding them, read lazily in pages. Aborts when the two Info maps
// differ, which would mean that lazy reading changed a result.
void runDifferential(const uint8_t* data, size_t size, void (*parse)(Reader&, Info&));
// The same for a parser that fills the decoded reading too: both maps must agree.
void runReadingsDifferential(const uint8_t* data, size_t size, void (*parse)(Reader&, Info&, Info&));
// The same for a reader of a file's embedded picture: both give the same
// bytes and orientation, or both none.
void runPictureDifferential(const uint8_t* data, size_t size, bool (*picture)(Reader&, EmbeddedPicture&));

// A file of this process, named name inside its scratch folder, holding
// exactly the given bytes, rewritten on every call, for the extractors and the
// analysis that open a path themselves. The result lasts until the next call.
const std::string& writeScratchFile(const uint8_t* data, size_t size, const std::string& name = "input");
