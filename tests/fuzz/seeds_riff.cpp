#include "seeds.h"
#include "support/riff_fixtures.h"

static SeedSet riffSeeds("riff", [] {
    using namespace fixtures;
    return Seeds{
        {"pcm_wav", pcmWav()},
        {"avi_with_info", riffFile("AVI ", {riffChunk("LIST", bytesOf("hdrl")), infoList({{"INAM", "Clip"}})})},
        {"info_behind_large_data",
         riffFile("WAVE", {riffChunk("fmt ", fmtBody(1, 2, 44100, 16)), riffChunk("data", Bytes(30001, 0x11)),
                           infoList({{"INAM", "Behind the samples"}, {"IART", "Artist"}})})},
        {"odd_sizes", riffFile("WAVE", {riffChunk("junk", Bytes{1}), infoList({{"ICMT", "x"}, {"IART", "odd"}}),
                                        riffChunk("fmt ", fmtBody(65534, 6, 48000, 24, 40))})},
    };
});
