#include "seeds.h"
#include "support/png_fixtures.h"

using namespace fixtures;

static SeedSet pngSeeds("png", [] {
    return Seeds{
        {"text_chunks", buildTextPng()},
        {"text_after_iend", pngOf(1, 1, {iendChunk(), tEXtChunk("Late", "after IEND"), iTXtChunk("", "no keyword")})},
    };
});
