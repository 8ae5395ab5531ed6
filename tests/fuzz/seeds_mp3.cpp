#include "seeds.h"
#include "support/id3_fixtures.h"

static SeedSet mp3Seeds("mp3", [] {
    using namespace fixtures;
    return Seeds{
        {"v23_tag_and_trailer", taggedMp3(3)},
        {"v24_tag_and_trailer", taggedMp3(4)},
        {"v24_extended_header", id3Tag({4, {0, 0, 0, 6, 1, 0}, {id3Frame("TIT2", id3Text(3, "Title"), 4)}, 16})},
        {"title_behind_large_picture",
         [] {
             Bytes picture = bytesOf(std::string("\0image/png\0\3\0", 13));
             append(picture, Bytes(20000, 0xAB));
             Bytes b = id3Tag(
                 {3, {}, {id3Frame("APIC", picture, 3), id3Frame("TIT2", id3Text(0, "Behind the picture"), 3)}, 2000});
             for (int i = 0; i < 40; ++i) {
                 append(b, Bytes{0xFF, 0xFB, 0x90, 0x64});
                 append(b, Bytes(413, 0));
             }
             append(b, id3v1({"Title", "Artist", "Album", "1999", "Comment", 1}));
             return b;
         }()},
        {"trailer_only", id3v1({"Title", "Artist", "Album", "1999", "Comment", 1})},
    };
});
