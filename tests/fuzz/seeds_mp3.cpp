/*
 * Registers the MP3 seeds: tags of versions 2.2 to 2.4, the version 1 trailer, and audio with Xing
 * or VBRI headers. Seeds that need several steps are built in a lambda called on the spot, which
 * appends tag, audio and trailer in file order, since a trailer counts only in the last 128 bytes.
 */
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
             // The length 13 is given because the text holds NULs: encoding 0, the MIME type, its
             // NUL, picture type 3 and an empty description.
             Bytes picture = bytesOf(std::string("\0image/png\0\3\0", 13));
             append(picture, Bytes(20000, 0xAB));
             Bytes b = id3Tag(
                 {3, {}, {id3Frame("APIC", picture, 3), id3Frame("TIT2", id3Text(0, "Behind the picture"), 3)}, 2000});
             // Header and zeros make 417 bytes, the frame length at 128 kbps and 44100 Hz: 144 x
             // 128000 / 44100, rounded down.
             for (int i = 0; i < 40; ++i) {
                 append(b, Bytes{0xFF, 0xFB, 0x90, 0x64});
                 append(b, Bytes(413, 0));
             }
             append(b, id3v1({"Title", "Artist", "Album", "1999", "Comment", 1}));
             return b;
         }()},
        {"trailer_only", id3v1({"Title", "Artist", "Album", "1999", "Comment", 1})},
        {"xing_vbr_with_genre_and_cover",
         [] {
             const MpegHeader header = {0xFF, 0xFB, 0x90, 0x64};
             Bytes b = id3Tag({3,
                               {},
                               {id3Frame("TCON", id3Text(0, "(17)Rock"), 3), id3Frame("TRCK", id3Text(0, "3/9"), 3),
                                id3Frame("APIC", bytesOf(std::string("\0image/jpeg\0\3\0\xFF\xD8", 16)), 3)},
                               16});
             // 36 is the 4-byte frame header plus 32 bytes of side information, behind which a
             // stereo MPEG 1 frame has its Xing header.
             append(b, xingFrame(header, 417, 36, "Xing", 200));
             append(b, mpegFrames(header, 417, 3));
             append(b, id3v1({"Title", "", "", "", "", 2}));
             return b;
         }()},
        {"vbri_mpeg2_and_v22_picture",
         [] {
             // The body is eight bytes, as the three-byte size 0, 0, 8 states; the two must change
             // together.
             Bytes pic = {'P', 'I', 'C', 0, 0, 8, 0, 'P', 'N', 'G', 3, 0, 0x89, 'P'};
             Bytes b = id3Tag({2, {}, {{'T', 'C', 'O', 0, 0, 3, 0, 'R', 'X'}, pic}});
             append(b, vbriFrame({0xFF, 0xF3, 0x80, 0xC0}, 208, 90));
             append(b, mpegFrames({0xFF, 0xF3, 0x80, 0xC0}, 208, 3));
             return b;
         }()},
        {"v24_png_cover_with_data_length",
         [] {
             // Four bytes of data length precede the encoding byte 1, which makes the description
             // UTF-16: byte order mark, H and a two-byte terminator.
             Bytes body = {0, 0, 0, 0, 1};
             append(body, std::string("image/png\0\3\xFF\xFEH\0\0\0\x89PNG\r\n\x1A\n", 25));
             Bytes picture = id3Frame("APIC", body, 4);
             // Byte 9 is the second flag byte of the ten-byte frame header; its lowest bit
             // announces the four length bytes.
             picture[9] = 0x01;
             return id3Tag({4, {}, {id3Frame("TIT2", id3Text(3, "T"), 4), picture}, 8});
         }()},
    };
});
