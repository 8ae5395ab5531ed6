/*
 * Registers RIFF seeds, WAVE and AVI, that vary the order and sizes of the chunks. Odd sizes such
 * as 1 and 30001 matter because a chunk is padded to an even length, which a walk must add to find
 * the next one.
 */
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
        // 300 bytes at 8 bytes a second: a duration in minutes.
        {"long_duration",
         riffFile("WAVE", {riffChunk("fmt ", fmtBody(1, 1, 8, 8)), riffChunk("data", Bytes(300, 0x80))})},
        {"data_before_format_and_cut_short",
         [] {
             Bytes b =
                 riffFile("WAVE", {riffChunk("data", Bytes(100, 1)), riffChunk("fmt ", fmtBody(0x55, 2, 44100, 16)),
                                   riffChunk("data", Bytes(4000, 2))});
             // The chunk sizes were set for the whole file, so cutting 1000 bytes leaves the last
             // chunk stating 4000 bytes with 3000 present.
             b.resize(b.size() - 1000);
             return b;
         }()},
    };
});
