#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "extractors/ebml/ebml.h"
#include "extractors/matroska/matroska.h"
#include "extractors/readable.h"
#include "support/matroska_fixtures.h"
#include "support/parse.h"

using namespace fixtures;

namespace {

Info mkv(const Bytes& b) { return parseBytes(parseMatroska, b); }

const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 0xFF, 0xD9};

// Counts what a parser asks for, to show that it leaves the Clusters unread.
class CountingReader final : public Reader {
public:
    explicit CountingReader(const Bytes& b) : inner_(b) {}
    uint64_t size() const override { return inner_.size(); }
    size_t readAt(uint64_t off, uint8_t* out, size_t len) override {
        const size_t n = inner_.readAt(off, out, len);
        fetched_ += n;
        return n;
    }

private:
    MemoryReader inner_;
};

// Top-level elements behind a SeekHead that points at those named, by their
// place in the Segment's body.
Bytes withSeekHead(const std::string& docType, const std::vector<Bytes>& elements,
                   const std::vector<std::pair<uint32_t, size_t>>& pointers) {
    std::vector<std::pair<uint32_t, uint64_t>> entries;
    for (const auto& [id, index] : pointers) entries.emplace_back(id, 0);
    uint64_t position = mkvSeekHead(entries).size();
    std::vector<uint64_t> positions;
    for (const Bytes& e : elements) {
        positions.push_back(position);
        position += e.size();
    }
    for (size_t i = 0; i < pointers.size(); ++i) entries[i].second = positions[pointers[i].second];
    std::vector<Bytes> top = {mkvSeekHead(entries)};
    top.insert(top.end(), elements.begin(), elements.end());
    return matroskaFile(docType, top);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(Ebml, SizesOfEveryLengthAndUnknown) {
    for (unsigned length = 1; length <= 8; ++length) {
        const uint64_t size = length == 1 ? 5 : (uint64_t{1} << (7 * (length - 1))) + 3;
        Bytes b = ebmlId(0x4489);
        append(b, ebmlSize(size, length));
        EbmlElement e;
        ASSERT_TRUE(readEbmlHeader(ByteView{b.data(), b.size()}, 0, e)) << length;
        EXPECT_EQ(e.Id, 0x4489u);
        EXPECT_EQ(e.Body, 2u + length);
        EXPECT_EQ(e.Size, size);
        EXPECT_FALSE(e.Unknown);
        // A small value written long is still that value.
        Bytes padded = ebmlId(0xEC);
        append(padded, ebmlSize(1, length));
        ASSERT_TRUE(readEbmlHeader(ByteView{padded.data(), padded.size()}, 0, e));
        EXPECT_EQ(e.Size, 1u);
        Bytes unknown = ebmlId(0x18538067);
        append(unknown, ebmlUnknownSize(length));
        ASSERT_TRUE(readEbmlHeader(ByteView{unknown.data(), unknown.size()}, 0, e));
        EXPECT_TRUE(e.Unknown) << length;
        EXPECT_EQ(e.Body, 4u + length);
    }
    // IDs of one to four bytes; a first byte of zero is no length at all, an
    // ID of five bytes is none either, and a header cut short is not read.
    for (uint32_t id : {0xECu, 0x4286u, 0x2AD7B1u, 0x1A45DFA3u}) {
        const Bytes b = ebml(id, {1});
        EbmlElement e;
        ASSERT_TRUE(readEbmlHeader(ByteView{b.data(), b.size()}, 0, e));
        EXPECT_EQ(e.Id, id);
    }
    EbmlElement e;
    for (const Bytes& bad :
         {Bytes{0x00, 0x81}, Bytes{0x08, 1, 2, 3, 4, 0x81}, Bytes{0x1A, 0x45}, Bytes{0xEC, 0x01}, Bytes{0xEC}})
        EXPECT_FALSE(readEbmlHeader(ByteView{bad.data(), bad.size()}, 0, e));
    // Signed values sign-extend from their own width; floats of 4 and 8 bytes.
    int64_t s;
    const Bytes minusTwo = {0xFE};
    ASSERT_TRUE(ebmlSigned(ByteView{minusTwo.data(), 1}, s));
    EXPECT_EQ(s, -2);
    double f;
    const Bytes f32 = {0x47, 0x2C, 0x44, 0x00};
    ASSERT_TRUE(ebmlFloat(ByteView{f32.data(), 4}, f));
    EXPECT_EQ(f, 44100.0);
    EXPECT_FALSE(ebmlFloat(ByteView{f32.data(), 3}, f));
}

TEST(Matroska, HeadersTracksTagsAndCover) {
    // 2024-05-06 07:08:09 UTC, in nanoseconds from 2001-01-01.
    const int64_t date = (int64_t{1714979289} - 978307200) * 1000000000;
    const Bytes b = matroskaFile(
        "matroska",
        {mkvInfo(5025.0, "Film", "mkvmerge v74", date),
         mkvTracks({mkvVideoTrack("V_MPEG4/ISO/AVC", 1920, 1080, 41708333), mkvAudioTrack("A_AAC", 2, 48000)}),
         mkvTags({mkvTag({{"ARTIST", "Director"}, {"DATE_RELEASED", "2024"}, {"GENRE", "Drama"}}, 50),
                  mkvTag({{"ENCODER", "Lavc libx264"}, {"TITLE", "track title"}}, 0, 77)}),
         mkvAttachments(
             {mkvAttachment("notes.txt", "text/plain", bytesOf("x")), mkvAttachment("cover.jpg", "image/jpeg", jpeg)}),
         mkvCluster(100)});
    const Info expected = {
        {"Format", "Matroska video"},
        {"Duration", "5.03 s"},
        {"Title", "Film"},
        {"Muxing Application", "libebml"},
        {"Writing Application", "mkvmerge v74"},
        {"Create Date", "2024-05-06 07:08:09 +00:00"},
        {"Video Codec", "V_MPEG4/ISO/AVC"},
        {"Image Width", "1920"},
        {"Image Height", "1080"},
        {"Frame Rate", "23.976"},
        {"Audio Codec", "A_AAC"},
        {"Channels", "2"},
        {"Sample Rate", "48000"},
        {"Artist", "Director"},
        {"Year", "2024"},
        {"Genre", "Drama"},
        {"Picture MIME Type", "image/jpeg"},
    };
    EXPECT_EQ(mkv(b), expected);
    MemoryReader r(b);
    EXPECT_EQ(findReadableFormat(r)->parse, &parseMatroska);
    EmbeddedPicture p;
    ASSERT_TRUE(matroskaPicture(r, p));
    EXPECT_EQ(p.Bytes, std::string(jpeg.begin(), jpeg.end()));
}

TEST(Matroska, FormatNamesAndSongTags) {
    const Bytes audio =
        matroskaFile("webm", {mkvTracks({mkvAudioTrack("A_OPUS", 1, 48000)}),
                              mkvTags({mkvTag({{"TITLE", "The Album"}, {"ARTIST", "Band"}, {"TOTAL_PARTS", "12"}}, 50),
                                       mkvTag({{"TITLE", "Song"}, {"ARTIST", "Singer"}, {"PART_NUMBER", "3"}}, 30)})});
    const Info got = mkv(audio);
    EXPECT_EQ(got.at("Format"), "WebM audio");
    EXPECT_EQ(got.at("Title"), "Song");
    EXPECT_EQ(got.at("Artist"), "Singer");
    EXPECT_EQ(got.at("Album"), "The Album");
    EXPECT_EQ(got.at("Album Artist"), "Band");
    EXPECT_EQ(got.at("Track"), "3/12");
    EXPECT_EQ(mkv(matroskaFile("webm", {mkvTracks({mkvVideoTrack("V_VP9", 640, 360, 0)})})).at("Format"), "WebM video");
    // Another DocType is not Matroska, and nor is an EBML header alone.
    for (const Bytes& other : {matroskaFile("mka2", {}), ebmlHeader("matroska")}) {
        MemoryReader r(other);
        const ReadableFormat* f = findReadableFormat(r);
        EXPECT_TRUE(f == nullptr || f->parse != &parseMatroska || mkv(other).size() == 1u);
    }
    const Bytes pdfLike = bytesOf("%PDF-1.7");
    MemoryReader r(pdfLike);
    EXPECT_FALSE(recognisesMatroska(r, ByteView{pdfLike.data(), pdfLike.size()}));
}

TEST(Matroska, SeekHeadPointsPastClusters) {
    // Info and Tracks in front, Tags and the cover behind 4 MiB of Clusters,
    // as mkvmerge and ffmpeg lay files out; the Clusters stay unread.
    std::vector<Bytes> elements = {mkvInfo(1000, "Far", "app"), mkvTracks({mkvAudioTrack("A_FLAC", 2, 44100)})};
    for (int i = 0; i < 4; ++i) elements.push_back(mkvCluster(1 << 20));
    elements.push_back(mkvTags({mkvTag({{"ARTIST", "Behind"}})}));
    elements.push_back(mkvAttachments({mkvAttachment("cover.png", "image/png", Bytes(64, 0x89))}));
    const Bytes b = withSeekHead("matroska", elements, {{0x1549A966, 0}, {0x1254C367, 6}, {0x1941A469, 7}});
    CountingReader r(b);
    Info got;
    parseMatroska(r, got);
    EXPECT_EQ(got.at("Artist"), "Behind");
    EXPECT_EQ(got.at("Title"), "Far");
    EXPECT_EQ(got.at("Picture MIME Type"), "image/png");
    EXPECT_LT(r.bytesFetched(), 256u << 10);
    // A pointer to the wrong element, or past the Segment, is not followed.
    const Bytes wrong = withSeekHead("matroska", elements, {{0x1254C367, 7}});
    EXPECT_EQ(mkv(wrong).count("Artist"), 0u);
}

TEST(Matroska, UnknownSizes) {
    // A live recording: the Segment and its first Cluster of unknown size.
    Bytes cluster = ebmlId(0x1F43B675);
    append(cluster, ebmlUnknownSize(8));
    append(cluster, Bytes(50, 0));
    Info got = mkv(matroskaFile("webm", {mkvInfo(0, "Live", "app"), cluster}, true));
    EXPECT_EQ(got.at("Title"), "Live");
    EXPECT_EQ(got.at("Format"), "WebM video");
    // Info of unknown size ends where the next top-level element starts.
    Bytes info = ebmlId(0x1549A966);
    append(info, ebmlUnknownSize(1));
    append(info, ebmlText(0x7BA9, "Open"));
    got = mkv(matroskaFile("matroska", {info, mkvTracks({mkvVideoTrack("V_AV1", 64, 48, 40000000)})}, true));
    EXPECT_EQ(got.at("Title"), "Open");
    EXPECT_EQ(got.at("Video Codec"), "V_AV1");
    EXPECT_EQ(got.at("Frame Rate"), "25");
}

TEST(Matroska, HostileFiles) {
    const auto start = std::chrono::steady_clock::now();
    // An element nested 10^5 deep, each level of unknown size, inside Info and
    // inside Tags: walked flat, never followed down.
    Bytes deep;
    for (int i = 0; i < 100000; ++i) {
        append(deep, ebmlId(0x67C8));
        append(deep, ebmlUnknownSize(1));
    }
    Info got = mkv(matroskaFile("matroska", {mkvInfo(10, "Top", "app"), ebml(0x1254C367, ebml(0x7373, deep))}));
    EXPECT_EQ(got.at("Title"), "Top");
    // Segments nested in Segments, 10^5 deep.
    Bytes nested = ebmlHeader("matroska");
    for (int i = 0; i < 100000; ++i) {
        append(nested, ebmlId(0x18538067));
        append(nested, ebmlUnknownSize(1));
    }
    EXPECT_EQ(mkv(nested).at("Format"), "Matroska video");
    // 10^6 SimpleTags.
    Bytes many;
    for (int i = 0; i < 1000000; ++i) append(many, ebml(0x67C8, ebmlText(0x45A3, "X")));
    append(many, ebml(0x67C8, ebmlJoin({ebmlText(0x45A3, "ARTIST"), ebmlText(0x4487, "A")})));
    got = mkv(matroskaFile("matroska", {ebml(0x1254C367, ebml(0x7373, many))}));
    EXPECT_EQ(got.at("Artist"), "A");
    // Sizes of 2^56-2 on the Segment's children and on a cover's data (each
    // read as far as its parent holds it, nothing allocated from them); a
    // SeekHead that points at itself and at a SeekHead that points back.
    Bytes huge = ebmlId(0x1549A966);
    append(huge, ebmlSize((uint64_t{1} << 56) - 2, 8));
    append(huge, ebmlText(0x7BA9, "Cut"));
    got = mkv(matroskaFile("matroska", {huge}));
    EXPECT_EQ(got.at("Title"), "Cut");
    Bytes hugeData = ebmlJoin({ebmlText(0x466E, "cover.jpg"), ebmlText(0x4660, "image/jpeg"), ebmlId(0x465C)});
    append(hugeData, ebmlSize((uint64_t{1} << 56) - 2, 8));
    append(hugeData, jpeg);
    const Bytes hugeCover = matroskaFile("matroska", {mkvAttachments({ebml(0x61A7, hugeData)})});
    MemoryReader r(hugeCover);
    EmbeddedPicture p;
    ASSERT_TRUE(matroskaPicture(r, p));
    EXPECT_EQ(p.Bytes.size(), jpeg.size());
    const Bytes loop = withSeekHead("matroska", {mkvSeekHead({{0x114D9B74, 0}}), mkvInfo(1, "Loop", "app")},
                                    {{0x114D9B74, 0}, {0x114D9B74, 0}});
    EXPECT_EQ(mkv(loop).at("Title"), "Loop");
    // Cut anywhere, the file still reads without fault.
    const Bytes whole =
        matroskaFile("matroska", {mkvInfo(3, "T", "a"), mkvTracks({mkvAudioTrack("A_OPUS", 2, 48000)})});
    for (size_t n = 0; n < whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + n);
        mkv(cut);
    }
    EXPECT_LT(secondsSince(start), 20.0);
}
