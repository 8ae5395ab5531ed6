/*
 * Builds small FLAC, Ogg, AIFF and AAC files in memory as starting inputs. Each static SeedSet
 * only hands over a function before main; the bytes are made when the seed writer calls it. One
 * ID3 prefix and one tiny JPEG are shared, so the same tag and cover turn up in several
 * containers.
 */
#include "seeds.h"
#include "support/audio_fixtures.h"
#include "support/id3_fixtures.h"

namespace {

using namespace fixtures;

// Has start, JFIF and end markers but no image data: it serves as cover bytes to carry, not as a
// picture to decode.
const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 0xFF, 0xD9};

Bytes taggedFlac() {
    // Block type 0 must come first in FLAC; 1 is padding, 4 the comments, 6 the picture. 441000
    // samples at 44100 Hz make 10 seconds.
    return flacFile({{0, streamInfo(44100, 2, 16, 441000)},
                     {1, Bytes(100, 0)},
                     {4, vorbisComments("libFLAC", {"TITLE=T", "ARTIST=A", "TRACKNUMBER=1", "TRACKTOTAL=9"})},
                     {6, flacPictureBody("image/jpeg", jpeg)}},
                    64);
}

Bytes id3Prefix() { return id3Tag({3, {}, {id3Frame("TIT2", id3Text(0, "Id3"), 3)}, 8}); }

}  // namespace

static SeedSet flacSeeds("flac", [] {
    Bytes behindTag = id3Prefix();
    append(behindTag, taggedFlac());
    // The comments behind a block larger than the opening page.
    Bytes farComments =
        flacFile({{0, streamInfo(48000, 1, 24, 48000)}, {1, Bytes(20000, 0)}, {4, vorbisComments("v", {"TITLE=Far"})}});
    return Seeds{{"tagged", taggedFlac()}, {"behind_id3", behindTag}, {"comments_behind_padding", farComments}};
});

static SeedSet oggSeeds("ogg", [] {
    const Bytes comments = vorbisComments("v", {"TITLE=T", "ARTIST=A"});
    const std::string picture = "METADATA_BLOCK_PICTURE=" + base64(flacPictureBody("image/jpeg", jpeg));
    // The length 17 is given because the literal holds zero bytes. It is split so that the F after
    // \x7F and the f after \x01 are not read as further hex digits. The last byte, 0x22, is 34,
    // the size of the stream info appended next.
    Bytes flacId =
        bytesOf(std::string("\x7F"
                            "FLAC\x01\x00\x00\x01"
                            "fLaC\x00\x00\x00\x22",
                            17));
    append(flacId, streamInfo(44100, 2, 16, 44100));
    // 0x84 is the last-block flag 0x80 with block type 4, the comments.
    Bytes flacComment = {0x84, 0, 0, 0};
    append(flacComment, comments);
    // Opus positions include the samples to skip at the start, so 48312 less 312 leaves 48000, one
    // second at 48 kHz.
    return Seeds{
        {"vorbis",
         oggStream({vorbisIdHeader(2, 44100, 128000), vorbisCommentPacket(comments), Bytes(40, 1)}, 255, 44100)},
        {"vorbis_comment_across_pages",
         oggStream({vorbisIdHeader(1, 22050, 0), vorbisCommentPacket(comments), Bytes(40, 1)}, 1, 22050)},
        {"opus_with_cover",
         oggStream({opusHead(2, 312, 48000), opusTags(vorbisComments("libopus", {picture, "TITLE=T"}))}, 3, 48312)},
        {"flac_in_ogg", oggStream({flacId, flacComment}, 255, 44100)},
        {"long_stream",
         oggStream({vorbisIdHeader(2, 44100, 0), vorbisCommentPacket(comments), Bytes(30000, 2)}, 40, 441000)},
    };
});

static SeedSet aiffSeeds("aiff", [] {
    // Encoding 0, the MIME type, picture type 3 (front cover) and an empty description: 1 + 11 + 1
    // + 1 = 14 bytes, counted out because of the zeros.
    Bytes pic = bytesOf(std::string("\0image/jpeg\0\3\0", 14));
    append(pic, jpeg);
    const Bytes tag = id3Tag({3, {}, {id3Frame("TIT2", id3Text(0, "Tag"), 3), id3Frame("APIC", pic, 3)}});
    return Seeds{
        {"aiff", aiffFile("AIFF", {iffChunk("COMM", commBody(2, 44100, 16, 44100)), iffChunk("NAME", bytesOf("N")),
                                   iffChunk("SSND", Bytes(64, 0)), iffChunk("ID3 ", tag)})},
        {"aifc",
         aiffFile("AIFC", {iffChunk("COMM", commBody(1, 8000, 16, 8000, "ulaw", "ulaw 2:1")),
                           iffChunk("ANNO", bytesOf("A")), iffChunk("SSND", Bytes(20000, 0)), iffChunk("ID3 ", tag)})},
    };
});

static SeedSet aacSeeds("aac", [] {
    Bytes plain, tagged = id3Prefix();
    for (int i = 0; i < 20; ++i) append(plain, adtsFrame(1, 4, 2, 120));
    // Must follow the loop, since append copies the frames that plain holds by then.
    append(tagged, plain);
    return Seeds{{"adts", plain}, {"behind_id3", tagged}};
});
