/*
 * Checks the BMFF reader on files assembled in memory, from the box walker up to movies, tags,
 * HEIF stills and CR3 raws. Most tests build a file from box fixtures, pass it through readable(),
 * which asks for recognition and then parses, and compare single keys with key(). Damaged or
 * oversized input is judged by what is still reported and, in several tests, by how many bytes the
 * reader fetched. The last test goes through a file on disk and shows how the decoded keys stay
 * apart from the exact reading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "analysis/preview.h"
#include "extractors/bmff/bmff.h"
#include "extractors/bmff/boxes.h"
#include "extractors/bmff/heif.h"
#include "extractors/bmff/movie.h"
#include "extractors/bmff/movietags.h"
#include "extractors/readable.h"
#include "support/bmff_fixtures.h"
#include "support/image_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/parse.h"

using namespace fixtures;

namespace {

// The check is non-fatal, so an unrecognised file is reported and still parsed. It asks that some
// format claims the file, not which one; parseBMFF is then called directly.
Info readable(const Bytes& b) {
    MemoryReader r(b);
    EXPECT_EQ(findReadableFormat(r) != nullptr, true);
    Info out;
    parseBMFF(r, out);
    return out;
}

std::string key(const Info& info, const std::string& k) {
    const auto it = info.find(k);
    return it == info.end() ? "<none>" : it->second;
}

// The top-level boxes the walker gives, as type@start+size.
std::vector<std::string> topLevel(const Bytes& b) {
    // The walker works on the source and the source on the reader, so the three are built in this
    // order and live until the loop ends.
    MemoryReader r(b);
    ByteSource src(r, r.size());
    bmff::Walker w(src);
    std::vector<std::string> out;
    bmff::Box box;
    for (bmff::Boxes top(w); top.next(box);)
        out.push_back(bmff::fourccText(box.Type) + "@" + std::to_string(box.Start) + "+" + std::to_string(box.Size));
    return out;
}

// Writes the eight header bytes with whatever size is asked for, whether or not it fits what
// follows. That is how the tests make boxes that lie: 0 for "to the end", 1 for a 64-bit size
// behind the type, or a plain wrong number.
Bytes sizedHeader(uint32_t size, const std::string& type) {
    Bytes b;
    putU32be(b, size);
    append(b, type);
    return b;
}

// Ten seconds of sound: 480000 / 48000. At 1024 units a sample, 468 samples would cover 479232
// units, just too few, hence 469.
TrackSpec audioTrack() {
    TrackSpec t;
    t.Handler = "soun";
    t.Codec = "mp4a";
    t.Timescale = 48000;
    t.Duration = 480000;
    t.Samples = 469;
    t.SampleDelta = 1024;
    return t;
}

// A 4 GiB file that is all zeros but for the boxes placed in it: a video
// whose media data the walker must skip, not read.
class SparseReader final : public Reader {
public:
    // Each part is an offset in the file and the bytes that lie there; whatever no part covers
    // reads as zero.
    SparseReader(uint64_t size, std::vector<std::pair<uint64_t, Bytes>> parts)
        : size_(size), parts_(std::move(parts)) {}
    uint64_t size() const override { return size_; }
    size_t readAt(uint64_t off, uint8_t* out, size_t len) override {
        if (off >= size_) return 0;
        // Clipped in 64 bits before narrowing, since the distance to the end can exceed what a
        // 32-bit size_t holds.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(len, size_ - off));
        std::memset(out, 0, n);
        // Each byte of each part is tested against the requested window, so a read may start or
        // end in the middle of a part. The cost grows with the size of the parts, which are small
        // here, and not with the size of the file.
        for (const auto& [at, bytes] : parts_)
            for (size_t i = 0; i < bytes.size(); ++i)
                if (at + i >= off && at + i < off + n) out[at + i - off] = bytes[i];
        // The zeros count as fetched too, so a reader that ran through the media data would show
        // up in bytesFetched().
        fetched_ += n;
        return n;
    }

private:
    uint64_t size_;
    std::vector<std::pair<uint64_t, Bytes>> parts_;
};

}  // namespace

TEST(BoxWalker, SizesAsTheStandardAndItsWritersUseThem) {
    const Bytes free8 = box("free", {});
    // Wanted sizes include the header. A largesize box has 16 header bytes, so 40 bytes of payload
    // give 56; a uuid box has 24, so 3 give 27, and a declared 20 is too small to be one. The
    // oversized mdat declares 1000 but 18 bytes remain, so it is cut to 18. A size of 4 cannot
    // cover its own header: the walk stops there and the good box behind it is not reported.
    const struct {
        const char* Name;
        Bytes File;
        std::vector<std::string> Want;
    } cases[] = {
        {"plain", joined({free8, box("skip", Bytes(4, 1))}), {"free@0+8", "skip@8+12"}},
        {"size 0 runs to the end", joined({free8, sizedHeader(0, "mdat"), Bytes(100, 0)}), {"free@0+8", "mdat@8+108"}},
        {"largesize", joined({largeBox("mdat", Bytes(40, 0)), free8}), {"mdat@0+56", "free@56+8"}},
        {"largesize 0 runs to the end",
         joined({free8, sizedHeader(1, "mdat"), Bytes(8, 0), Bytes(20, 0)}),
         {"free@0+8", "mdat@8+36"}},
        // A recording cut short: its last top-level box is kept to the file's end.
        {"too large at the top level",
         joined({free8, sizedHeader(1000, "mdat"), Bytes(10, 0)}),
         {"free@0+8", "mdat@8+18"}},
        {"smaller than its header", joined({free8, sizedHeader(4, "free"), free8}), {"free@0+8"}},
        {"header cut short", joined({free8, Bytes{0, 0, 0}}), {"free@0+8"}},
        {"uuid", uuidBox({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, Bytes(3, 0)), {"uuid@0+27"}},
        {"uuid cut short", joined({sizedHeader(20, "uuid"), Bytes(12, 0)}), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(topLevel(c.File), c.Want) << c.Name;
}

TEST(BoxWalker, ChildrenStayInsideTheirParent) {
    // The second child claims more than its parent holds: it and what follows are dropped.
    const Bytes parent = container("moov", {box("mvhd", Bytes(4, 0)), sizedHeader(200, "trak"), Bytes(8, 0)});
    const Bytes file = joined({parent, box("free", {})});
    MemoryReader r(file);
    ByteSource src(r, r.size());
    bmff::Walker w(src);
    bmff::Box moov, b;
    // Boxes built from the walker alone runs over the top level; given a parent as well, it runs
    // over that box's children.
    ASSERT_TRUE(bmff::Boxes(w).next(moov));
    std::vector<std::string> kids;
    for (bmff::Boxes k(w, moov); k.next(b);) kids.push_back(bmff::fourccText(b.Type));
    EXPECT_EQ(kids, std::vector<std::string>{"mvhd"});
    // The bad child does no harm outside its parent: moov's own size is sound, so the walk steps
    // from it to the free box behind.
    EXPECT_EQ(topLevel(file).size(), 2u);

    // A largesize that would wrap around the offset ends at the file's end
    // at the top level, and is no box inside a parent.
    Bytes wrap = sizedHeader(1, "mdat");
    // At the top level this box starts at 8, and 8 + UINT64_MAX wraps to 7, so a check on start
    // plus size would think it fits. The wanted size of 24 is the 16-byte header and the 8 bytes
    // left in the file.
    putU64be(wrap, UINT64_MAX);
    append(wrap, Bytes(8, 0));
    EXPECT_EQ(topLevel(joined({box("free", {}), wrap})), (std::vector<std::string>{"free@0+8", "mdat@8+24"}));
    const Bytes nested = box("moov", joined({box("free", {}), wrap}));
    MemoryReader rn(nested);
    ByteSource srcn(rn, rn.size());
    bmff::Walker wn(srcn);
    ASSERT_TRUE(bmff::Boxes(wn).next(moov));
    // The vector and moov are reused for the second file, so the names from the first must go
    // before the walk.
    kids.clear();
    for (bmff::Boxes k(wn, moov); k.next(b);) kids.push_back(bmff::fourccText(b.Type));
    EXPECT_EQ(kids, std::vector<std::string>{"free"});
}

// What reading the file costs: the bytes fetched by the readable reading.
uint64_t fetchedBy(const Bytes& b) {
    // A fresh reader, used for nothing but the parse, keeps the bytes that recognition reads out
    // of the count.
    MemoryReader r(b);
    Info out;
    parseBMFF(r, out);
    return r.bytesFetched();
}

// depth boxes, each inside the last, the innermost empty; typeAt(0) is the outermost.
template <typename TypeAt>
Bytes chainOf(size_t depth, TypeAt typeAt) {
    // Box i declares the bytes from its own header to the end: with depth 3 the sizes are 24, 16
    // and 8. Writing the headers in one pass avoids copying the inner boxes again at each level,
    // which would be quadratic for 100,000 levels.
    Bytes b;
    for (size_t i = 0; i < depth; ++i) {
        putU32be(b, static_cast<uint32_t>(8 * (depth - i)));
        append(b, std::string(typeAt(i)));
    }
    return b;
}

TEST(BoxWalker, HostileStructuresCostBoundedWork) {
    // Two million empty boxes: the walk ends at the per-file box bound, and
    // the reader looks at the first top-level boxes only.
    Bytes many = ftyp("isom", {"isom"});
    for (int i = 0; i < 2000000; ++i) append(many, box("free", {}));
    // The count includes the leading ftyp. The walker stops at its bound without an error, so a
    // caller sees a shortened list.
    EXPECT_EQ(topLevel(many).size(), bmff::maxBoxesPerFile);
    EXPECT_EQ(key(readable(many), "Format"), "MP4 video");
    EXPECT_LT(fetchedBy(many), 64u * 1024);

    // A chain of 100,000 boxes, each inside the last: nothing descends it.
    const Bytes chain = chainOf(100001, [](size_t i) { return i == 100000 ? "trak" : "moov"; });
    // The format comes from ftyp in front of the chain, so it stands although the moov holds
    // nothing usable.
    EXPECT_EQ(key(readable(joined({ftyp("isom", {}), chain})), "Format"), "MP4 video");
    EXPECT_LT(fetchedBy(joined({ftyp("isom", {}), chain})), 64u * 1024);
    // A nested chain of tracks the movie reader does follow stops at its known depth.
    const Bytes tracks = chainOf(1001, [](size_t i) { return i % 2 ? "trak" : "mdia"; });
    // The chain starts with mdia because it is placed inside a trak, so the nesting begins as a
    // real movie's would and the reader has a reason to go down.
    EXPECT_EQ(key(readable(movieFile("isom", {container("trak", {tracks})})), "Format"), "MP4 video");
}

TEST(Movie, HeaderVersionsGiveDurationAndDates) {
    // 2024-01-02 03:04:05 UTC is 3787009445 s after 1904.
    const uint64_t created = 3787009445ull;
    // Version 0 holds its times in 32 bits and version 1 in 64, which moves the fields behind
    // them; both must give the same text. 754500 / 1000 is 754.5 s, or 12 min 34.5 s, shown
    // rounded up as 0:12:35.
    for (uint8_t version : {0, 1}) {
        const Info got = readable(movieFile("isom", {mvhd(version, created, created + 3600, 1000, 754500)}));
        EXPECT_EQ(key(got, "Duration"), "0:12:35") << int(version);
        EXPECT_EQ(key(got, "Create Date"), "2024:01:02 03:04:05");
        EXPECT_EQ(key(got, "Modify Date"), "2024:01:02 04:04:05");
    }
    // Past 2040, a version 1 time only.
    EXPECT_EQ(key(readable(movieFile("isom", {mvhd(1, 5000000000ull, 0, 600, 600 * 12)})), "Create Date"),
              "2062:06:10 08:53:20");
    const Info blank = readable(movieFile("isom", {mvhd(0, 0, 0, 0, 100)}));
    // A time of 0 means unset and gives no date. A timescale of 0 gives no duration, although the
    // duration field is 100, because there is nothing to divide by.
    EXPECT_EQ(blank.count("Create Date") + blank.count("Duration"), 0u);
    EXPECT_EQ(bmff::date1904(1), "1904:01:01 00:00:01");
}

TEST(Movie, TracksGiveSizeAfterTheTurnCodecsAndRates) {
    // Turn counts quarter turns. An odd number swaps width and height, so the size reported is the
    // one seen on screen, not the one stored.
    const struct {
        int Turn;
        const char* Width;
        const char* Height;
    } turns[] = {{0, "1920", "1080"}, {1, "1080", "1920"}, {2, "1920", "1080"}, {3, "1080", "1920"}};
    for (const auto& t : turns) {
        TrackSpec v;
        v.Turn = t.Turn;
        const Info got = readable(movieFile("isom", {mvhd(0, 0, 0, 1000, 10010), trak(v)}));
        EXPECT_EQ(key(got, "Image Width"), t.Width) << t.Turn;
        EXPECT_EQ(key(got, "Image Height"), t.Height) << t.Turn;
    }

    TrackSpec video;
    video.Codec = "hvc1";
    video.Version = 1;
    const Info got = readable(movieFile("mp42", {mvhd(0, 0, 0, 1000, 10010), trak(video), trak(audioTrack())}, 250250));
    EXPECT_EQ(key(got, "Format"), "MP4 video");
    EXPECT_EQ(key(got, "Video Codec"), "HEVC");
    EXPECT_EQ(key(got, "Frame Rate"), "29.97");
    EXPECT_EQ(key(got, "Audio Codec"), "AAC");
    EXPECT_EQ(key(got, "Channels"), "2");
    EXPECT_EQ(key(got, "Sample Rate"), "48000");
    EXPECT_EQ(key(got, "Audio Bitrate"), "128 kbps");
    EXPECT_EQ(key(got, "Avg Bitrate"), "200 kbps");  // 250,250 bytes over 10.01 s
    EXPECT_EQ(key(got, "Duration"), "10.01 s");

    EXPECT_EQ(got.count("Media Language Code"), 0u);  // both tracks say "und"

    // The language heard comes first; a Macintosh language number is none.
    TrackSpec sound = audioTrack();
    // The code packs three letters of five bits, each less 0x60: 0x15C7 is 5, 14, 7, or "eng",
    // 0x10B5 is "deu" and 0x55C4 is "und". So German sound wins over English video, undetermined
    // sound falls back to the video's language, and in the last row neither track gives one.
    const struct {
        uint16_t Video, Audio;
        const char* Want;
    } languages[] = {{0x15C7, 0x10B5, "deu"}, {0x15C7, 0x55C4, "eng"}, {0x55C4, 0x0000, "<none>"}};
    for (const auto& l : languages) {
        video.Language = l.Video, sound.Language = l.Audio;
        EXPECT_EQ(key(readable(movieFile("isom", {trak(video), trak(sound)})), "Media Language Code"), l.Want);
    }
    video.Language = 0x55C4;

    // Without one sample duration the rate is the samples over the media's duration.
    video.SampleDelta = 0;
    // 250 samples over 10.01 s of media give 24.975.
    video.Samples = 250;
    EXPECT_EQ(key(readable(movieFile("isom", {trak(video)})), "Frame Rate"), "24.975");
    // A track without its header keeps the sample entry's size; the longest track gives the duration.
    video.Header = false;
    // Another size than the 1920x1080 of the turned tracks above, so the result can come from
    // nowhere but the sample entry.
    video.Width = 640, video.Height = 480;
    const Info headless = readable(movieFile("isom", {trak(video)}));
    EXPECT_EQ(key(headless, "Image Width") + "x" + key(headless, "Image Height"), "640x480");
    // This file has no mvhd, so the track's own duration has to serve.
    EXPECT_EQ(key(headless, "Duration"), "10.01 s");
}

TEST(Movie, KindFollowsBrandsAndTracks) {
    TrackSpec video;
    // With the MP4 brands the tracks decide: isom with video is a video, mp42 with sound alone is
    // M4A audio. The 3GP brands keep their name even when the file holds just sound, as the 3g2a
    // row shows.
    const struct {
        const char* Brand;
        bool Video;
        const char* Want;
    } cases[] = {
        {"isom", true, "MP4 video"},  {"mp42", false, "M4A audio"},      {"M4A ", false, "M4A audio"},
        {"M4V ", true, "MP4 video"},  {"qt  ", true, "QuickTime video"}, {"3gp4", true, "3GP video"},
        {"3g2a", false, "3GP video"},
    };
    for (const auto& c : cases) {
        const Info got = readable(movieFile(c.Brand, {trak(c.Video ? video : audioTrack())}));
        EXPECT_EQ(key(got, "Format"), c.Want) << c.Brand;
    }
    // QuickTime without ftyp: a wide atom, the media data, then the movie.
    const Bytes qt = joined(
        {box("wide", {}), box("mdat", Bytes(5000, 0)), container("moov", {mvhd(0, 0, 0, 600, 6000), trak(video)})});
    EXPECT_EQ(key(readable(qt), "Format"), "QuickTime video");
    // 6000 units at 600 a second.
    EXPECT_EQ(key(readable(qt), "Duration"), "10.00 s");
    // Media data alone, without a movie, is no QuickTime file.
    const Bytes noMovie = joined({box("mdat", Bytes(100, 0)), box("free", {})});
    MemoryReader r(noMovie);
    // No format at all may claim the file, not just this one.
    EXPECT_EQ(findReadableFormat(r), nullptr);
}

TEST(Movie, MovieAtTheEndOfALargeFileCostsItsHeadersOnly) {
    // 4 GiB: ftyp, an mdat of 64-bit size over almost all of it, the moov at the end.
    const Bytes head = ftyp("isom", {"isom"});
    const Bytes moov = container("moov", {mvhd(0, 0, 0, 1000, 3600000), trak(TrackSpec{})});
    // 4 GiB does not fit a 32-bit size field, so the mdat needs the 64-bit form.
    const uint64_t total = 4ull << 30;
    Bytes mdat = sizedHeader(1, "mdat");
    // The size covers the box's own header, so mdat ends exactly where moov begins, or at the end
    // of the file when moov comes first.
    putU64be(mdat, total - head.size() - moov.size());
    for (bool atEnd : {true, false}) {
        SparseReader r(
            total,
            atEnd ? std::vector<std::pair<uint64_t, Bytes>>{{0, head}, {head.size(), mdat}, {total - moov.size(), moov}}
                  : std::vector<std::pair<uint64_t, Bytes>>{{0, joined({head, moov})},
                                                            {head.size() + moov.size(), mdat}});
        if (!atEnd) {
            // The same sizes with the movie first and the media data behind it.
            Bytes lead = sizedHeader(1, "mdat");
            putU64be(lead, total - head.size() - moov.size());
            r = SparseReader(total, {{0, joined({head, moov, lead})}});
        }
        Info got;
        // The same reader serves recognition and parsing, so the limit on fetched bytes below
        // covers both.
        ASSERT_NE(findReadableFormat(r), nullptr);
        parseBMFF(r, got);
        EXPECT_EQ(key(got, "Duration"), "1:00:00") << atEnd;
        // Nearly 4294967296 bytes over 3600 s: times 8 and divided by 3600 this is about 9,544,370
        // bits a second. The few hundred header bytes do not change the rounded figure.
        EXPECT_EQ(key(got, "Avg Bitrate"), "9544 kbps") << atEnd;
        EXPECT_LT(r.bytesFetched(), 256u * 1024) << atEnd;
    }
}

TEST(Movie, FragmentedRecordingKeepsItsMovieHeaders) {
    // A moov first, then more fragments (moof and mdat) than the file's box
    // budget: the movie is still read, and no bitrate comes from part of the media.
    Bytes file = joined({ftyp("iso6", {"dash"}), container("moov", {mvhd(0, 0, 0, 1000, 60000), trak(TrackSpec{})})});
    // 80,000 boxes of 8 and 12 bytes behind the movie. The moov comes before them, so its keys are
    // known before the budget runs out.
    for (int i = 0; i < 40000; ++i) append(file, joined({box("moof", {}), box("mdat", Bytes(4, 0))}));
    const Info got = readable(file);
    EXPECT_EQ(key(got, "Duration"), "0:01:00");
    EXPECT_EQ(key(got, "Video Codec"), "H.264");
    EXPECT_EQ(got.count("Avg Bitrate"), 0u);
}

TEST(MovieTags, ItunesItemsAndCover) {
    // The item names that continue with A, a, c or d are split after \xA9, because a hex escape
    // takes in every hex digit that follows; "\xA9nam" needs no split, as n is none. The expected
    // values show the encodings: a disc total of 0 is left out, giving "1", and gnre counts from
    // one in the ID3v1 genre list, so 18 is Rock.
    const Bytes cover = decodableJpeg(16, 16);
    const Bytes tags = itunesTags({
        ilstText("\xA9nam", "Caf\xC3\xA9 Song"),
        ilstText("\xA9"
                 "ART",
                 "The Band"),
        ilstText("aART", "Various"),
        ilstText("\xA9"
                 "alb",
                 "Record"),
        ilstText("\xA9wrt", "Writer"),
        ilstPair("trkn", 3, 12),
        ilstPair("disk", 1, 0),
        ilstText("\xA9"
                 "day",
                 "2021-04-05T00:00:00Z"),
        ilstItem("gnre", 0, Bytes{0, 18}),
        ilstText("\xA9"
                 "cmt",
                 "Nice"),
        ilstText("\xA9too", "Lavf59"),
        ilstItem("cpil", 21, Bytes{1}),
        ilstItem("tmpo", 21, Bytes{0, 120}),
        ilstItem("----", 1, bytesOf("freeform")),
        ilstItem("covr", 13, cover),
    });
    const Bytes file = movieFile("M4A ", {mvhd(0, 0, 0, 1000, 1000), trak(audioTrack()), tags});
    const Info got = readable(file);
    // These keys are checked one by one, so others may be present; the freeform "----" item has no
    // expectation of its own.
    const std::pair<const char*, const char*> want[] = {
        {"Title", "Caf\xC3\xA9 Song"},
        {"Artist", "The Band"},
        {"Album Artist", "Various"},
        {"Album", "Record"},
        {"Composer", "Writer"},
        {"Track", "3/12"},
        {"Disc", "1"},
        {"Year", "2021-04-05T00:00:00Z"},
        {"Genre", "Rock"},
        {"Comment", "Nice"},
        {"Encoder", "Lavf59"},
        {"Compilation", "Yes"},
        {"Beats Per Minute", "120"},
        {"Picture MIME Type", "image/jpeg"},
    };
    for (const auto& [k, v] : want) EXPECT_EQ(key(got, k), v) << k;

    MemoryReader r(file);
    EmbeddedPicture picture;
    ASSERT_TRUE(bmffPicture(r, picture));
    EXPECT_EQ(Bytes(picture.Bytes.begin(), picture.Bytes.end()), cover);
    // The same cover has to be found through the general preview search, with its kind told from
    // the bytes.
    const auto preview = findPreview(r, ".m4a", PreviewScope::EmbeddedOnly);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->Kind, PictureKind::Jpeg);

    // A cover that is neither JPEG nor PNG is no preview.
    const Bytes bmp = movieFile("M4A ", {itunesTags({ilstItem("covr", 27, bytesOf("BM......"))})});
    MemoryReader rb(bmp);
    EXPECT_FALSE(bmffPicture(rb, picture));
}

TEST(MovieTags, QuickTimeKeysUserDataAnd3gpp) {
    // Each key name is stored beside its value, and the reader maps the names to its own keys. The
    // creation date is rewritten with colons in the date and in the zone, so +0100 becomes +01:00.
    const Bytes keys = quickTimeKeys({
        {"com.apple.quicktime.make", "Apple"},
        {"com.apple.quicktime.model", "iPhone 15 Pro"},
        {"com.apple.quicktime.software", "17.1"},
        {"com.apple.quicktime.location.ISO6709", "+37.7749-122.4194+012.300/"},
        {"com.apple.quicktime.creationdate", "2024-01-02T03:04:05+0100"},
    });
    const Info apple = readable(movieFile("qt  ", {mvhd(0, 0, 0, 600, 600), keys}));
    EXPECT_EQ(key(apple, "Camera Make"), "Apple");
    EXPECT_EQ(key(apple, "Camera Model"), "iPhone 15 Pro");
    EXPECT_EQ(key(apple, "Software"), "17.1");
    EXPECT_EQ(key(apple, "GPS Position"), "37.774900, -122.419400");
    EXPECT_EQ(key(apple, "GPS Altitude"), "12.3 m");
    EXPECT_EQ(key(apple, "DateTime Original"), "2024:01:02 03:04:05+01:00");

    // The same facts under four-character names in udta, without the key table. The location has
    // no altitude part here.
    const Bytes udta = container("udta", {userText("\xA9xyz", "-33.8688+151.2093/"), userText("\xA9mak", "samsung"),
                                          userText("\xA9mod", "SM-G991B")});
    const Info android = readable(movieFile("mp42", {udta}));
    EXPECT_EQ(key(android, "GPS Position"), "-33.868800, 151.209300");
    EXPECT_EQ(key(android, "Camera Make"), "samsung");
    EXPECT_EQ(key(android, "Camera Model"), "SM-G991B");

    // 3GPP TS 26.244: language-tagged strings (UTF-8, or UTF-16 with its mark) and a location.
    Bytes titl = {0x15, 0xC7};
    // The length is given so that the terminating zero after the text is kept. The two bytes in
    // front are the packed language "eng".
    append(titl, std::string("Clip\0", 5));
    // FE FF marks big-endian UTF-16, so the text ends at a pair of zero bytes and not at the first
    // zero, which is half of the letter A.
    Bytes perf = {0x15, 0xC7, 0xFE, 0xFF, 0x00, 'A', 0x00, 'n', 0x00, 0x00};
    Bytes loci = {0x15, 0xC7, 'H', 'o', 'm', 'e', 0, 0};
    // Longitude comes first, then latitude and altitude, in 16.16 fixed point: 2.25 is stored as
    // 147456. The reported position turns the order round. The step through int32_t matters for
    // the negative values below, as converting a negative double straight to an unsigned type is
    // undefined.
    putU32be(loci, static_cast<uint32_t>(int32_t(2.25 * 65536)));
    putU32be(loci, static_cast<uint32_t>(int32_t(-48.5 * 65536)));
    putU32be(loci, static_cast<uint32_t>(int32_t(-10 * 65536)));
    // A big-endian year: 0x07E8 is 2024.
    Bytes yrrc = {0x07, 0xE8};
    const Info tgp =
        readable(movieFile("3gp6", {container("udta", {fullBox("titl", 0, 0, titl), fullBox("perf", 0, 0, perf),
                                                       fullBox("loci", 0, 0, loci), fullBox("yrrc", 0, 0, yrrc)})}));
    EXPECT_EQ(key(tgp, "Title"), "Clip");
    EXPECT_EQ(key(tgp, "Artist"), "An");
    EXPECT_EQ(key(tgp, "GPS Position"), "-48.500000, 2.250000");
    EXPECT_EQ(key(tgp, "GPS Altitude Ref"), "Below Sea Level");
    EXPECT_EQ(key(tgp, "Year"), "2024");
}

TEST(MovieTags, Iso6709Strings) {
    // The digits before the point tell the unit: two for the latitude are degrees, four add
    // minutes and six add seconds. So +4851.5 is 48 + 51.5/60 = 48.858333, and -0021740 is 2 +
    // 17/60 + 40/3600 = 2.294444, west. The last rows give nothing: a latitude over 90, no
    // longitude, no leading sign, seven digits, and empty text. A latitude of minus zero prints
    // without its sign.
    const struct {
        const char* Text;
        const char* Position;
        const char* Altitude;
    } cases[] = {
        {"+37.7749-122.4194/", "37.774900, -122.419400", "<none>"},
        {"+37.7749-122.4194-005.5/", "37.774900, -122.419400", "5.5 m"},
        {"+4851.5+00217.7/", "48.858333, 2.295000", "<none>"},   // degrees and minutes
        {"+485130-0021740/", "48.858333, -2.294444", "<none>"},  // and seconds
        {"-00.0000+000.0000/", "0.000000, 0.000000", "<none>"},
        {"+91.0000+000.0000/", "<none>", "<none>"},
        {"+37.7749/", "<none>", "<none>"},
        {"37.7749-122.4194/", "<none>", "<none>"},
        {"+1234567-122/", "<none>", "<none>"},
        {"", "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        // A fresh map for each row, so a rejected string cannot pass on an earlier row's position.
        Info got;
        bmff::iso6709(c.Text, got);
        EXPECT_EQ(key(got, "GPS Position"), c.Position) << c.Text;
        EXPECT_EQ(key(got, "GPS Altitude"), c.Altitude) << c.Text;
    }
}

namespace {

// Item 1 is the picture, with filler bytes for data, and item 2 its EXIF. Property indices count
// from one, so {1} ties ispe to the primary item, and the image size comes from there.
HeifSpec photo(const Bytes& tiff) {
    HeifSpec s;
    s.Items = {{1, "hvc1", "", Bytes(300, 0x11)}, {2, "Exif", "", exifItem(tiff)}};
    s.Properties = {ispe(4032, 3024)};
    s.PrimaryProperties = {1};
    return s;
}

}  // namespace

TEST(Heif, IlocVersionsAndFieldSizes) {
    // Offset, Length and Base are field widths in bytes. Width 0 means the field is absent and
    // counts as 0, so in the rows with Offset 0 the base alone places the item. Data inside idat
    // is tried with versions 1 and 2, since version 0 has no field to say so.
    const struct {
        uint8_t Version, Offset, Length, Base;
        bool InIdat;
    } cases[] = {
        {0, 4, 4, 0, false}, {0, 8, 8, 0, false}, {0, 0, 4, 4, false}, {1, 4, 8, 8, false},
        {1, 4, 4, 0, true},  {2, 8, 4, 0, false}, {2, 0, 8, 8, false}, {2, 4, 4, 4, true},
    };
    for (const auto& c : cases) {
        HeifSpec s = photo(cameraTiff(true));
        s.IlocVersion = c.Version, s.OffsetSize = c.Offset, s.LengthSize = c.Length, s.BaseOffsetSize = c.Base;
        s.Items[1].InIdat = c.InIdat;
        const Info got = readable(heifFile(s));
        EXPECT_EQ(key(got, "Camera Make"), "Canon") << int(c.Version) << int(c.Offset) << int(c.Length) << int(c.Base);
        EXPECT_EQ(key(got, "Image Width"), "4032");
    }
    // Field sizes outside 0, 4 and 8 mean a damaged box: no Exif item is found, the rest stays.
    HeifSpec bad = photo(cameraTiff(true));
    bad.OffsetSize = 2;
    const Info got = readable(heifFile(bad));
    EXPECT_EQ(got.count("Camera Make"), 0u);
    // The size is a property and needs no item location, so it survives a damaged iloc.
    EXPECT_EQ(key(got, "Image Height"), "3024");
}

TEST(Heif, ExifItemGivesTheCameraKeys) {
    const Info got = readable(heifFile(photo(photoTiff(false))));
    EXPECT_EQ(key(got, "Format"), "HEIC image");
    const std::pair<const char*, const char*> want[] = {
        {"Camera Make", "Nikon"},
        {"Artist", "Ren\xC3\xA9 Doe"},
        {"Exposure Time", "1/250"},
        {"F Number", "5.6"},
        {"ISO", "200"},
        {"Focal Length", "35.0 mm"},
        {"Lens Model", "NIKKOR Z 35mm f/1.8 S"},
        {"GPS Position", "48.858222, 2.294500"},
        {"GPS Altitude", "35.5 m"},
    };
    for (const auto& [k, v] : want) EXPECT_EQ(key(got, k), v) << k;

    // Without iref the first Exif item is the photo's; an Exif header offset past the item yields nothing.
    HeifSpec noRef = photo(cameraTiff(false));
    noRef.Iref = false;
    EXPECT_EQ(key(readable(heifFile(noRef)), "Camera Model"), "Canon EOS 5D Mark IV");
    HeifSpec badOffset = photo(cameraTiff(false));
    // The item starts with a four-byte big-endian offset to the TIFF header, and this is its
    // lowest byte.
    badOffset.Items[1].Data[3] = 0xF0;
    EXPECT_EQ(readable(heifFile(badOffset)).count("Camera Make"), 0u);
}

TEST(Heif, XmpItemFillsWhatExifLeavesOpen) {
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
        "xmp:Rating=\"4\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour</rdf:li></rdf:Alt></dc:title>"
        "<dc:creator><rdf:Seq><rdf:li>Someone Else</rdf:li></rdf:Seq></dc:creator>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>";
    HeifSpec s = photo(photoTiff(false));
    // The type "mime" says little by itself; the content type names the data as RDF.
    s.Items.push_back({3, "mime", "application/rdf+xml", Bytes(packet.begin(), packet.end())});
    const Info got = readable(heifFile(s));
    EXPECT_EQ(key(got, "Title"), "Harbour");
    EXPECT_EQ(key(got, "Rating"), "4");
    // EXIF's artist stands; the XMP creator that differs is kept beside it.
    EXPECT_EQ(key(got, "Artist"), "Ren\xC3\xA9 Doe");
    // The title and rating, which EXIF does not give here, take the plain keys. The creator meets
    // an artist already set and goes under a name of its own.
    EXPECT_EQ(key(got, "XMP Artist"), "Someone Else");
}

TEST(Heif, RotationAndMirrorAsTheOrientation) {
    // irot counts quarter turns anticlockwise, so one turn is 270 degrees clockwise. The
    // transforms apply in listed order, while the wanted text names the mirror first: turning
    // anticlockwise and then mirroring equals mirroring and then turning 90 clockwise. Swapping
    // the two therefore gives 270 instead.
    const struct {
        std::vector<Bytes> Transforms;
        const char* Want;
    } cases[] = {
        {{irot(0)}, "Horizontal (normal)"},
        {{irot(1)}, "Rotate 270 CW"},
        {{irot(2)}, "Rotate 180"},
        {{irot(3)}, "Rotate 90 CW"},
        {{imir(0)}, "Mirror horizontal"},
        {{imir(1)}, "Mirror vertical"},
        {{irot(1), imir(0)}, "Mirror horizontal and rotate 90 CW"},
        {{irot(3), imir(0)}, "Mirror horizontal and rotate 270 CW"},
        {{imir(0), irot(1)}, "Mirror horizontal and rotate 270 CW"},
        {{irot(2), imir(1)}, "Mirror horizontal"},
    };
    for (const auto& c : cases) {
        HeifSpec s = photo(cameraTiff(true));  // its EXIF says Orientation 1
        s.Properties = {ispe(4032, 3024)};
        s.PrimaryProperties = {1};
        for (const Bytes& t : c.Transforms) {
            s.Properties.push_back(t);
            // The size is taken after the push, so it is the one-based index of the new property:
            // the first transform is 2. The bit 0x80 marks it as essential and is no part of the
            // index.
            s.PrimaryProperties.push_back(static_cast<uint16_t>(s.Properties.size() | 0x80));
        }
        EXPECT_EQ(key(readable(heifFile(s)), "Orientation"), c.Want) << c.Want;
    }
    // Without transforms the EXIF orientation stays.
    EXPECT_EQ(key(readable(heifFile(photo(canonIfd0(8)))), "Orientation"), "Rotate 270 CW");
}

TEST(Heif, KindFromBrandsOrThePrimaryItem) {
    HeifSpec s = photo(cameraTiff(true));
    // The primary item is still hvc1 here, so the brand is what decides. Under the general brand
    // mif1 the item's type does.
    s.Brand = "avif";
    EXPECT_EQ(key(readable(heifFile(s)), "Format"), "AVIF image");
    s.Brand = "mif1";
    s.Items[0].Type = "av01";
    EXPECT_EQ(key(readable(heifFile(s)), "Format"), "AVIF image");
    s.Items[0].Type = "hvc1";
    EXPECT_EQ(key(readable(heifFile(s)), "Format"), "HEIC image");
}

TEST(Heif, HostileCountsAreBounded) {
    const Bytes head = ftyp("heic", {"mif1", "heic"});
    // An iloc (version 2) claiming 4 billion items, holding 500,000 of one extent
    // each, all of them item 2, then a count of extents in the millions for item 1.
    Bytes iloc = {0x44, 0x00};
    putU32be(iloc, 0xFFFFFFFF);
    // Each entry is an item number, two 16-bit fields of 0, an extent count of 65,535 and just
    // three extents. A reader that follows the count takes the later entries for extents, so the
    // work has to be bounded by more than the counts.
    for (int i = 0; i < 500000; ++i) {
        putU32be(iloc, 2);
        putU16be(iloc, 0);
        putU16be(iloc, 0);
        putU16be(iloc, 0xFFFF);
        for (int e = 0; e < 3; ++e) putU32be(iloc, 0), putU32be(iloc, 0);
    }
    Bytes ipma;
    putU32be(ipma, 0xFFFFFFFF);
    // Each entry names item 7 and claims 255 associations without writing any, so here too the
    // bytes of later entries stand where associations are expected.
    for (int i = 0; i < 200000; ++i) putU16be(ipma, 7), ipma.push_back(255);
    Bytes pitm = {0, 1};
    Bytes iinf = {0xFF, 0xFF};
    // 10,000 entries where 65,535 are declared, and all of them call item 2 an Exif item.
    for (int i = 0; i < 10000; ++i) {
        Bytes e = {0, 2, 0, 0, 'E', 'x', 'i', 'f', 0};
        append(iinf, fullBox("infe", 2, 0, e));
    }
    const Bytes meta = fullBox(
        "meta", 0, 0,
        joined({fullBox("pitm", 0, 0, pitm), fullBox("iinf", 0, 0, iinf),
                container("iprp", {box("ipco", {}), fullBox("ipma", 0, 0, ipma)}), fullBox("iloc", 2, 0, iloc)}));
    const Info got = readable(joined({head, meta}));
    // The brand in ftyp is enough for the format, whatever becomes of the meta box.
    EXPECT_EQ(key(got, "Format"), "HEIC image");
    EXPECT_EQ(got.count("Camera Make"), 0u);
}

TEST(Heif, TransformsComposeAsTheirOrder) {
    bmff::Transform t;
    EXPECT_EQ(t.orientation(), 1);
    // One, one and two quarter turns add up to a full one, back at orientation 1. Mirroring twice
    // on the same axis cancels out as well.
    t.rotateAnticlockwise(1);
    t.rotateAnticlockwise(1);
    t.rotateAnticlockwise(2);
    EXPECT_EQ(t.orientation(), 1);
    t.mirror(0);
    t.mirror(0);
    EXPECT_EQ(t.orientation(), 1);
}

TEST(Cr3, CanonBoxesGiveIfd0ExifAndGpsKeys) {
    // The thumbnail and the preview differ in size, so the byte comparison below tells which of
    // them was chosen.
    const Bytes file = cr3File(canonIfd0(6), canonExif(), canonGps(), decodableJpeg(16, 8), decodableJpeg(32, 16));
    const Info got = readable(file);
    const std::pair<const char*, const char*> want[] = {
        {"Format", "Canon CR3 raw"},
        {"Camera Make", "Canon"},
        {"Camera Model", "Canon EOS R5"},
        {"Orientation", "Rotate 90 CW"},
        {"DateTime Original", "2023:07:08 09:10:11"},
        {"Exposure Time", "1/500"},
        {"F Number", "4.0"},
        {"ISO", "400"},
        {"Lens Model", "RF24-105mm F4 L IS USM"},
        {"GPS Position", "-33.866667, 151.200000"},
        {"Image Width", "6000"},
        {"Image Height", "4000"},
    };
    for (const auto& [k, v] : want) EXPECT_EQ(key(got, k), v) << k;
    // A photo's track has no duration, rate or codec worth showing.
    for (const char* k : {"Duration", "Video Codec", "Frame Rate", "Avg Bitrate"}) EXPECT_EQ(got.count(k), 0u) << k;

    MemoryReader r(file);
    EmbeddedPicture picture;
    ASSERT_TRUE(bmffPicture(r, picture));
    EXPECT_EQ(Bytes(picture.Bytes.begin(), picture.Bytes.end()), decodableJpeg(32, 16));
    // The orientation comes from IFD0, apart from the JPEG's bytes, so a caller can turn the
    // preview.
    EXPECT_EQ(picture.Orientation, 6);

    // Without the preview box the thumbnail is the picture.
    Bytes noPreview = cr3File(canonIfd0(1), canonExif(), canonGps(), decodableJpeg(16, 8), Bytes{'x'});
    MemoryReader rn(noPreview);
    ASSERT_TRUE(bmffPicture(rn, picture));
    EXPECT_EQ(Bytes(picture.Bytes.begin(), picture.Bytes.end()), decodableJpeg(16, 8));
}

TEST(Cr3, GpsTagsCountOnlyInAGpsBlock) {
    // The GPS block read as IFD0 would give no position; read as CMT1 it gives none.
    const Info got = readable(cr3File(canonGps(), canonExif(), canonIfd0(1), {}, {}));
    // GPS tag numbers have other meanings in other directories, so the block a tag comes from has
    // to decide how it is read.
    EXPECT_EQ(got.count("GPS Position"), 0u);
}

TEST(BmffAnalysis, ExactReadingKeepsTheSignature) {
    TempDir d;
    const Bytes file = movieFile("isom", {mvhd(0, 0, 0, 1000, 5000), trak(TrackSpec{})});
    writeFile(d.path("clip.mp4"), file);
    const Meta m = analyzeFile(d.path("clip.mp4"));
    // Fatal, because the next line dereferences begin(), which an empty map does not allow.
    ASSERT_EQ(m.Info.size(), 1u);
    EXPECT_EQ(m.Info.begin()->first, "File Signature");
    EXPECT_EQ(key(m.Decoded, "Format"), "MP4 video");
    EXPECT_EQ(key(m.Decoded, "Duration"), "5.00 s");
    // The signature belongs to the exact reading alone; the decoded keys must not repeat it.
    EXPECT_EQ(m.Decoded.count("File Signature"), 0u);
}
