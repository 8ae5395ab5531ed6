/*
 * Builds Matroska, AVI and ASF files from header, track and tag pieces, which several seeds of a
 * format reuse. Each format has one file with the tags near the start and one with them behind a
 * block larger than the opening page. For Matroska that second file also needs an index with exact
 * positions, so its pieces are built and measured before the file is put together.
 */
#include "seeds.h"
#include "support/asf_fixtures.h"
#include "support/matroska_fixtures.h"
#include "support/riff_fixtures.h"

namespace {

using namespace fixtures;

const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 0xFF, 0xD9};

}  // namespace

static SeedSet matroskaSeeds("matroska", [] {
    const Bytes info = mkvInfo(2500, "Title", "mkvmerge", 700000000000000000);
    // 40000000 is nanoseconds for each frame, which is 25 frames a second.
    const Bytes tracks =
        mkvTracks({mkvVideoTrack("V_MPEG4/ISO/AVC", 320, 240, 40000000), mkvAudioTrack("A_OPUS", 2, 48000)});
    const Bytes tags = mkvTags({mkvTag({{"ARTIST", "A"}, {"TITLE", "T"}}, 50), mkvTag({{"ENCODER", "x"}}, 0, 5)});
    const Bytes cover = mkvAttachments({mkvAttachment("cover.jpg", "image/jpeg", jpeg)});
    // Tags and cover behind a Cluster larger than the opening page, found by the SeekHead.
    const Bytes cluster = mkvCluster(20000);
    // A trial index with zero positions, made only for its size. The real one must have the same
    // four entries and come out equally long, or every position computed from it shifts.
    const Bytes seek = mkvSeekHead({{0x1549A966, 0}, {0x1654AE6B, 0}, {0x1254C367, 0}, {0x1941A469, 0}});
    // Positions count from the start of the Segment's data, where the index itself lies, so Info
    // begins at seek.size(). Each later one adds the sizes of the elements before it, in the order
    // of the file below.
    const uint64_t infoAt = seek.size(), tracksAt = infoAt + info.size(),
                   tagsAt = tracksAt + tracks.size() + cluster.size();
    const Bytes seeked = matroskaFile(
        "matroska",
        {mkvSeekHead(
             {{0x1549A966, infoAt}, {0x1654AE6B, tracksAt}, {0x1254C367, tagsAt}, {0x1941A469, tagsAt + tags.size()}}),
         info, tracks, cluster, tags, cover});
    // A Cluster of unknown size, as live streams write it. Nothing states where it ends, so it
    // goes last in the file.
    Bytes live = ebmlId(0x1F43B675);
    append(live, ebmlUnknownSize(8));
    append(live, Bytes(40, 0));
    return Seeds{
        {"in_order", matroskaFile("matroska", {info, tracks, tags, cover, mkvCluster(30)})},
        {"seekhead_past_clusters", seeked},
        {"webm_live", matroskaFile("webm", {info, tracks, live}, true)},
    };
});

static SeedSet aviSeeds("avi", [] {
    // 1001 / 30000 of a second is about 33367 microseconds, so both headers agree on the frame
    // rate, and 300 frames last 10.01 seconds.
    const std::vector<Bytes> header = {
        aviMainHeader(33367, 300, 640, 480),
        aviStreamList("vids", "XVID", 1001, 30000, 300, bitmapInfo(640, 480, "XVID")),
        aviStreamList("auds", "", 1, 44100, 441000, waveFormat(0x55, 2, 44100, 16000, 0)),
        riffList("odml", {riffChunk("dmlh", Bytes(248, 0))}),
        riffChunk("IDIT", bytesOf("Mon Jan 04 18:02:20 2027\n")),
    };
    const Bytes info = infoList({{"INAM", "Clip"}, {"IART", "Me"}, {"ISFT", "Lavf"}});
    // The INFO list behind a JUNK chunk larger than the opening page.
    return Seeds{
        {"camera", aviFile(header, {info})},
        {"info_behind_junk", aviFile(header, {riffChunk("JUNK", Bytes(20000, 0)), info})},
    };
});

static SeedSet asfSeeds("asf", [] {
    // The duration is in units of 100 nanoseconds and includes the preroll in milliseconds: 215.3
    // seconds less 3.1 leaves 212.2.
    const Bytes props = asfFileProperties(2153000000, 3100, 133594528890000000, 128000);
    const Bytes tags = asfExtendedContent({asfText("WM/AlbumTitle", "Album"), asfDword("WM/TrackNumber", 4),
                                           asfText("WM/Genre", "Pop"), asfPicture("image/jpeg", jpeg)});
    // The first file has its attributes directly in the header, the second in the header
    // extension, so both places are read.
    return Seeds{
        {"wma", asfFile({props, asfAudioStream(0x0161, 2, 44100, 16000, 16),
                         asfContentDescription({"Song", "Singer", "(c)", "Nice", ""}), tags,
                         asfCodecList({{2, "Windows Media Audio 9.2"}})})},
        // The attributes behind a padding object larger than the opening page.
        {"wmv_library", asfFile({props, asfVideoStream(320, 240, "WMV2"), asfAudioStream(0x0161, 1, 8000, 1000, 16),
                                 asfObject(Bytes(16, 0x74), Bytes(20000, 0)),
                                 asfHeaderExtension({asfText("WM/Composer", "C"), asfPicture("image/jpeg", jpeg)})})},
    };
});
