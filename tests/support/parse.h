#pragma once
#include "extractors/info.h"
#include "extractors/source/reader.h"
#include "support/fixtures.h"

namespace fixtures {

// What a parser finds in bytes held in memory.
inline Info parseBytes(void (*parse)(Reader&, Info&), const Bytes& bytes) {
    MemoryReader reader(bytes);
    Info info;
    parse(reader, info);
    return info;
}

}  // namespace fixtures
