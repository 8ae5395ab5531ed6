#pragma once
#include <cstddef>
#include <cstdint>

#include "extractors/info.h"
#include "extractors/reader.h"

// Runs parse over the input twice: once over the bytes in memory and once over
// a file holding them, read lazily in pages. Aborts when the two Info maps
// differ, which would mean that lazy reading changed a result.
void runDifferential(const uint8_t* data, size_t size, void (*parse)(Reader&, Info&));
