/*
 * Tests the way from a file on disk to its record: recognising the format, analysing one file, and
 * running a session over a queue. Fixtures build small files in a temporary folder, and the
 * assertions compare the fields of the resulting Meta with the expected text. The session tests
 * fill the queue first, run analyzeAll, then look at the records it left behind. Tests that need
 * POSIX calls or /proc are compiled only outside Windows.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "analysis/analyze.h"
#include "analysis/queue.h"
#include "analysis/session.h"
#include "extractors/extractors.h"
#include "support/fixtures.h"
#include "support/id3_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/office_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/png_fixtures.h"
#include "support/riff_fixtures.h"

using fixtures::Bytes;
using fixtures::TempDir;
using fixtures::writeFile;

// Many rows pair a head with an extension that disagrees, to show which one wins: JPEG, PNG and
// PDF heads beat .mp3, while .mp3 beats RIFF and ZIP heads. A head one byte short (2 of 3 for
// JPEG, 7 of 8 for PNG) gives Other even with the matching extension.
TEST(Recognise, FirstMatchingRowWins) {
    const struct {
        const char* Head;
        size_t N;
        const char* Ext;
        Family Want;
    } cases[] = {
        {"\xFF\xD8\xFF", 3, ".mp3", Family::JPEG},
        {"\xFF\xD8", 2, ".jpg", Family::Other},
        {"\x89PNG\r\n\x1A\n", 8, ".MP3", Family::PNG},
        {"\x89PNG\r\n\x1A", 7, ".png", Family::Other},
        {"%PDF-1.7", 8, ".mp3", Family::PDF},
        {"%pdf", 4, ".pdf", Family::Other},
        {"ID3\x04", 4, ".wav", Family::MP3},
        {"RIFF....WAVE", 12, ".Mp3", Family::MP3},
        {"PK\x03\x04", 4, ".mp3", Family::MP3},
        {"", 0, ".MP3", Family::MP3},
        {"RIFF", 4, ".wav", Family::RIFF},
        {"PK\x03\x04", 4, ".jar", Family::ZIP},
        {"PK\x05\x06", 4, ".zip", Family::Other},
        {"", 0, "", Family::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recognise(reinterpret_cast<const unsigned char*>(c.Head), c.N, c.Ext), c.Want)
            << c.Head << " " << c.Ext;
}

namespace {

// name may include a folder, as "my.photos/readme" does.
Meta analyzeBytes(const TempDir& d, const std::string& name, const Bytes& bytes) {
    writeFile(d.path(name), bytes);
    return analyzeFile(d.path(name));
}

}  // namespace

// The signature is the first 16 bytes in lower-case hex, or fewer if the file is shorter: 100
// times 'A' (0x41) gives 32 digits. An empty file keeps the key with an empty value.
TEST(AnalyzeFile, SignatureOfUnrecognisedHeads) {
    TempDir d;
    const struct {
        const char* Name;
        Bytes Content;
        const char* Signature;
    } cases[] = {
        {"empty.bin", {}, ""},
        {"two.jpg", {0xFF, 0xD8}, "ffd8"},
        {"seven.png", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}, "89504e470d0a1a"},
        {"text.txt", Bytes(100, 'A'), "41414141414141414141414141414141"},
    };
    for (const auto& c : cases) {
        const Meta m = analyzeBytes(d, c.Name, c.Content);
        EXPECT_EQ(m.Status, "OK") << c.Name;
        EXPECT_EQ(m.Info, (Info{{"File Signature", c.Signature}})) << c.Name;
    }
}

// The analysis reads a file once from its start for the format check and
// hands that page on to the parser: every family must come out as its parser
// reads the same bytes from memory, also where the metadata lies past the page.
TEST(AnalyzeFile, EachFamilyReadsAsFromMemory) {
    using namespace fixtures;
    TempDir d;
    Id3v1 trailer;
    trailer.Title = "Trailer title";
    // The 40000 zero bytes part the tag at the front from the ID3v1 trailer in the last 128 bytes.
    // late.png does the same with 20000 bytes of image data ahead of its Title chunk.
    Bytes mp3WithTrailer = taggedMp3(3);
    append(mp3WithTrailer, Bytes(40000, 0));
    append(mp3WithTrailer, id3v1(trailer));
    const struct {
        const char* Name;
        Bytes Content;
        void (*Parse)(Reader&, Info&);
    } cases[] = {
        {"photo.jpg", buildCameraJpeg(true), parseJPEG},
        {"text.png", buildTextPng(), parsePNG},
        {"late.png", pngOf(1, 1, {pngChunk("IDAT", Bytes(20000, 0)), tEXtChunk("Title", "late"), iendChunk()}),
         parsePNG},
        {"doc.pdf", infoDictPdf(), parsePDF},
        {"song.mp3", mp3WithTrailer, parseMP3},
        {"take.wav", pcmWav(), parseRIFF},
        {"doc.docx", buildDocx(), static_cast<void (*)(Reader&, Info&)>(parseOffice)},
    };
    for (const auto& c : cases) {
        Info expected;
        MemoryReader memory(c.Content);
        c.Parse(memory, expected);
        // Without this check, two empty results would pass as equal and prove nothing.
        ASSERT_FALSE(expected.empty()) << c.Name;
        const Meta m = analyzeBytes(d, c.Name, c.Content);
        EXPECT_EQ(m.Status, "OK") << c.Name;
        EXPECT_EQ(m.Info, expected) << c.Name;
    }
}

TEST(AnalyzeFile, FactsOfAnOrdinaryFile) {
    TempDir d;
    const Meta m = analyzeBytes(d, "empty.bin", {});
    EXPECT_EQ(m.Path, d.path("empty.bin"));
    EXPECT_EQ(m.Name, "empty.bin");
    EXPECT_EQ(m.Size, "0 B");
    EXPECT_EQ(m.Type, "BIN file");
    EXPECT_EQ(m.MIME, "");
    // 19 is the length of a stamp such as "2024-07-01 14:00:00"; the value depends on when the
    // test runs, so only the length is checked.
    EXPECT_EQ(m.Modified.size(), 19u);

    // 1152 bytes are exactly 1.125 KB, a tie that must come out as 1.12, not 1.13. The upper-case
    // extension must still find its MIME type.
    const Meta page = analyzeBytes(d, "Page.HTML", Bytes(1152, ' '));
    EXPECT_EQ(page.Size, "1.12 KB");
    EXPECT_EQ(page.Type, "HTML file");
    EXPECT_EQ(page.MIME, "text/html; charset=utf-8");

    // A dot in a folder name never makes an extension.
    const Meta dotted = analyzeBytes(d, "my.photos/readme", {'x'});
    // With no extension, the space that would follow it remains at the front.
    EXPECT_EQ(dotted.Type, " file");
    EXPECT_EQ(dotted.MIME, "");
}

TEST(AnalyzeFile, MissingFileGivesAnErrorRecordWithOnlyPathAndName) {
    TempDir d;
    const Meta m = analyzeFile(d.path("gone.jpg"));
    EXPECT_EQ(m.Status, "Error");
    EXPECT_EQ(m.Name, "gone.jpg");
    EXPECT_EQ(m.Path, d.path("gone.jpg"));
    EXPECT_TRUE(m.Size.empty() && m.Modified.empty() && m.Type.empty() && m.MIME.empty() && m.Info.empty());
}

TEST(AnalyzeFile, FolderCannotBeOpenedAsAFile) {
    TempDir d;
    // Writing a file inside dir.jpg is what makes dir.jpg a folder. Its record still has type and
    // MIME, which follow from the name, and a size, although the analysis fails.
    writeFile(d.path("dir.jpg/x"), "x");
    const Meta m = analyzeFile(d.path("dir.jpg"));
    EXPECT_EQ(m.Status, "Error");
    EXPECT_EQ(m.Type, "JPEG image");
    EXPECT_EQ(m.MIME, "image/jpeg");
    EXPECT_FALSE(m.Size.empty());
    EXPECT_TRUE(m.Info.empty());
}

#ifndef _WIN32
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <sys/time.h>

TEST(AnalyzeFile, HeadThatCannotBeReadIsAnErrorNotAnEmptyFile) {
    // /proc/self/mem opens as an ordinary file, but reading offset 0 fails.
    const Meta m = analyzeFile("/proc/self/mem");
    EXPECT_EQ(m.Status, "Error");
    // The size is filled in although the read fails. Status is what tells this record from that of
    // an empty file, which is OK.
    EXPECT_EQ(m.Size, "0 B");
    EXPECT_EQ(m.Type, " file");
    EXPECT_TRUE(m.Info.empty());
}

TEST(AnalyzeFile, NamedPipeIsAnErrorAndNeverBlocks) {
    TempDir d;
    ASSERT_EQ(mkfifo(d.path("pipe.mp3").c_str(), 0600), 0);
    // A plain blocking open of a pipe without a writer would wait for one, and the test would hang
    // here.
    const Meta m = analyzeFile(d.path("pipe.mp3"));
    EXPECT_EQ(m.Status, "Error");
    EXPECT_EQ(m.Type, "MP3 audio");
}

TEST(AnalyzeFile, ModifiedIsLocalTimeOfThatDate) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; afterwards old only tells
    // whether TZ was set at all.
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library take up the changed TZ, so that the expected texts do not depend on the
    // machine's own zone.
    tzset();
    TempDir d;
    // The first time lies before 1970 and is therefore negative. The other two are both 12:00:00
    // UTC, so they differ only in the daylight saving hour.
    const struct {
        time_t When;
        const char* Local;
    } cases[] = {
        {-14182940, "1969-07-20 21:17:40"},   // 1969-07-20 20:17:40 UTC, CET (+1)
        {1719835200, "2024-07-01 14:00:00"},  // summer: CEST (+2)
        {1704110400, "2024-01-01 13:00:00"},  // winter: CET (+1)
    };
    for (const auto& c : cases) {
        writeFile(d.path("t.bin"), "x");
        // The first entry is the access time, the second the modification time that the record
        // shows.
        const struct timeval tv[2] = {{c.When, 0}, {c.When, 0}};
        ASSERT_EQ(utimes(d.path("t.bin").c_str(), tv), 0);
        EXPECT_EQ(analyzeFile(d.path("t.bin")).Modified, c.Local) << c.When;
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
#endif

// Byte order is not natural order: "10.txt" precedes "9.txt" because '1' is less than '9', and "B"
// (0x42) precedes "a" (0x61).
TEST(AnalyzeAll, SortsTheQueueByBytesAndReportsTheCount) {
    TempDir d;
    AnalysisSession session;
    for (const char* n : {"a.jpg", "B.jpg", "9.txt", "10.txt"}) writeFile(d.path(n), "x");
    // gone.txt is queued but never written: it gives an Error record and still counts among the
    // five.
    for (const char* n : {"a.jpg", "B.jpg", "9.txt", "10.txt", "gone.txt"}) addOne(session.Queue, d.path(n));
    std::string status;
    session.OnStatus = [&](const std::string& s) { status = s; };
    session.analyzeAll();
    const std::vector<std::string> want = {d.path("10.txt"), d.path("9.txt"), d.path("B.jpg"), d.path("a.jpg"),
                                           d.path("gone.txt")};
    EXPECT_EQ(session.Queue.paths(), want);
    ASSERT_EQ(session.Records.size(), 5u);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(session.Records[i].Path, want[i]);
    EXPECT_EQ(session.Records[4].Status, "Error");
    EXPECT_EQ(status, "Analysis complete: 5 file(s).");
    EXPECT_FALSE(session.running());

    // A run over an empty queue must also drop the records of the run before.
    session.Queue.clear();
    session.analyzeAll();
    EXPECT_TRUE(session.Records.empty());
    EXPECT_EQ(status, "Analysis complete: 0 file(s).");
}

TEST(AnalyzeAll, AFaultIsContainedInItsOwnFallBackRecord) {
    TempDir d;
    AnalysisSession session;
    writeFile(d.path("a.txt"), "x");
    writeFile(d.path("b.txt"), "x");
    addOne(session.Queue, d.path("a.txt"));
    addOne(session.Queue, d.path("b.txt"));
    // Throws for the first path in the queue only, so the second shows whether the run goes on
    // after a fault.
    session.Analyzer = [](const std::string& p) -> Meta {
        if (p.ends_with("a.txt")) throw std::runtime_error("malformed");
        return analyzeFile(p);
    };
    session.analyzeAll();
    const std::vector<Meta>& metas = session.Records;
    ASSERT_EQ(metas.size(), 2u);
    EXPECT_EQ(metas[0].Status, "Error");
    EXPECT_EQ(metas[0].Name, "a.txt");
    // The analyzer returned nothing for this path, so the fields that need the file stay empty.
    EXPECT_TRUE(metas[0].Size.empty() && metas[0].Type.empty() && metas[0].Info.empty());
    EXPECT_EQ(metas[1].Status, "OK");
}
