#include "seeds.h"
#include "support/id3_fixtures.h"

static SeedSet mp3Seeds("mp3", [] {
    using namespace fixtures;
    return Seeds{
        {"v23_tag_and_trailer", taggedMp3(3)},
        {"v24_tag_and_trailer", taggedMp3(4)},
        {"v24_extended_header",
         id3Tag({4, {0, 0, 0, 6, 1, 0}, {id3Frame("TIT2", id3Text(3, "Title"), 4)}, 16})},
        {"trailer_only", id3v1({"Title", "Artist", "Album", "1999", "Comment", 1})},
    };
});
