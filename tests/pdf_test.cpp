/*
 * Checks both readings of parsePDF: the raw one, which searches the bytes for entry names and page
 * marks, and the decoded one, which follows startxref, the cross-reference sections and the
 * catalog. Files are built in memory, run through parse or structureKeys, and mostly compared as
 * whole maps, so an unexpected key fails a case just as a missing one does. The builders between
 * the two groups of tests each produce one kind of cross-reference layout. The last tests cover
 * cost: bytes fetched from a real file, and waiting for the heavy-file permit on a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "extractors/extractors.h"
#include "extractors/source/heavyfile.h"
#include "platform/file.h"
#include "support/parse.h"
#include "support/pdf_fixtures.h"

using namespace fixtures;

namespace {

Info parse(const Bytes& b) { return parseBytes(parsePDF, b); }

Bytes raw(const std::string& s) { return bytesOf(s); }

}  // namespace

TEST(PdfInfo, DocumentInformationEntriesAndPageEstimate) {
    const Info info = parse(infoDictPdf());
    const Info expected = {
        {"Title", "Quarterly report"},
        {"Author", "A. Writer"},
        {"Subject", "Sales"},
        {"Keywords", "q3, sales"},
        {"Creator", "Writer"},
        {"Producer", "Printer 1.0"},
        {"CreationDate", "D:20240102030405+01'00'"},
        {"ModDate", "D:20240203040506Z"},
        // Three pages and the page-tree node.
        {"Pages (approx)", "4"},
    };
    EXPECT_EQ(info, expected);
}

TEST(PdfInfo, LiteralStringMatchRules) {
    const struct {
        const char* What;
        // A std::string with an explicit length where the body holds a NUL: "/Title\0(No)" is 11
        // bytes, and built from a plain literal it would end after "/Title".
        std::string Body;
        // nullopt means the key must be absent, while "" means it must be present with an empty
        // value; "/Title ()" is the second case.
        std::optional<std::string> Title;
    } cases[] = {
        {"line break and spaces before (", "/Title\r\n  \t\f(Spaced)", "Spaced"},
        {"no white space", "/Title(Tight)", "Tight"},
        {"NUL is not white space", std::string("/Title\0(No)", 11), std::nullopt},
        {"vertical tab is not white space", "/Title\v(No)", std::nullopt},
        {"escaped ) ends the value", "/Title (a\\) b)", "a\\"},
        {"nested pair ends at inner )", "/Title (a (b) c)", "a (b"},
        {"multi-line value", "/Title (line 1\nline 2\r\n)", "line 1\nline 2\r\n"},
        {"empty value", "/Title ()", ""},
        {"first of two wins", "/Title (First) /Title (Second)", "First"},
        {"names are case-sensitive", "/title (lower)", std::nullopt},
        {"hex string skipped", "/Title <FEFF0041>", std::nullopt},
        {"literal after hex string", "/Title <FEFF0041> /Title (Later)", "Later"},
        {"literal after reference", "/Title 7 0 R\n7 0 obj (Obj) endobj /Title(Later)", "Later"},
        {"longer name with the same start", "/TitleX (x) /Title (y)", "y"},
        {"NUL and high bytes inside", std::string("/Title (\xFE\xFF\0A)", 13), std::string("\xFE\xFF\0A", 4)},
        {"no closing parenthesis", "/Title (open", std::nullopt},
        {"name without a value", "/Title", std::nullopt},
    };
    for (const auto& c : cases) {
        const Info info = parse(buildPdf(c.Body));
        const auto it = info.find("Title");
        // Looks the key up with find, so that an absent entry becomes nullopt and is reported
        // under the case's name instead of throwing.
        const std::optional<std::string> got = it == info.end() ? std::nullopt : std::optional(it->second);
        EXPECT_EQ(got, c.Title) << c.What;
    }
}

TEST(PdfInfo, EveryEntryIsSearchedOnItsOwn) {
    // A hexadecimal author sets nothing; each name finds its own leftmost match.
    const Info info = parse(buildPdf("/Author <FEFF> /Subject(S) /Keywords\n(K) /Producer ()"));
    EXPECT_FALSE(info.count("Author"));
    EXPECT_EQ(info.at("Subject"), "S");
    EXPECT_EQ(info.at("Keywords"), "K");
    EXPECT_EQ(info.at("Producer"), "");
    EXPECT_FALSE(info.count("Title"));
}

// The estimate counts the text "/Type /Page" with exactly one space. "/Type /Pages" begins with
// the same bytes and counts too, so one tree node and three pages give 4, while "/Type/Page" and
// the form with two spaces give 0.
TEST(PdfInfo, PageEstimate) {
    const struct {
        const char* Body;
        const char* Pages;
    } cases[] = {
        {"", "0"},
        {"/Type /Pages /Type /Page /Type /Page /Type /Page", "4"},
        {"/Type/Page /Type  /Page", "0"},
        {"/Type /Page/Type /Page", "2"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(buildPdf(c.Body)).at("Pages (approx)"), c.Pages) << c.Body;
}

// The estimate is set even when there is nothing to search: four signature bytes and an empty
// input both give "0" and no other key.
TEST(PdfInfo, BarePdfSignatureSetsOnlyThePageEstimate) {
    EXPECT_EQ(parse(raw("%PDF")), (Info{{"Pages (approx)", "0"}}));
    EXPECT_EQ(parse(Bytes{}), (Info{{"Pages (approx)", "0"}}));
}

TEST(PdfInfo, OnlyTheFirstFourMiBAreSearched) {
    constexpr size_t limit = 4u << 20;
    Bytes b = raw("%PDF-1.4\n");
    // "/Author (cut off)" is 17 bytes long. Starting 16 bytes before the bound, it has everything
    // but its ")" inside, and a value without a closing parenthesis sets nothing.
    b.resize(limit - 16, ' ');
    // An entry cut by the bound: its ")" lies past it.
    append(b, "/Author (cut off)");
    append(b, "/Title (late) /Type /Page");
    ASSERT_GT(b.size(), limit);
    const Info info = parse(b);
    EXPECT_EQ(info, (Info{{"Pages (approx)", "0"}}));

    // The same entry ending exactly at the bound is found.
    Bytes fits = raw("%PDF-1.4\n");
    // "/Title (x)" is 10 bytes, so it fills the range up to the bound exactly. An off-by-one in
    // the bound shows either here or in the cut entry above.
    fits.resize(limit - 10, ' ');
    append(fits, "/Title (x)");
    ASSERT_EQ(fits.size(), limit);
    append(fits, "/Author (past)");
    EXPECT_EQ(parse(fits).at("Title"), "x");
    EXPECT_FALSE(parse(fits).count("Author"));
}

namespace {

const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
std::string pagesOf(int count) { return "<< /Type /Pages /Kids [] /Count " + std::to_string(count) + " >>"; }
const std::string infoDict = "<< /Title (Report) /Author <FEFF0041> >>";

// The decoded keys this reader adds, with the page estimate left out.
Info structureKeys(const Bytes& b, Info* decodedOut = nullptr) {
    MemoryReader r(b);
    Info raw, decoded;
    parsePDF(r, raw, decoded);
    Info keys;
    // Copies just the keys that are present, so a key the reader left out stays out and the
    // comparison with expectKeys sees the difference.
    for (const char* k : {"PDF Version", "Linearized", "Encrypted", "Page Count"})
        if (decoded.count(k)) keys[k] = decoded.at(k);
    if (decodedOut) *decodedOut = decoded;
    return keys;
}

// A null pointer leaves the key out: no page count when the catalog or its count cannot be
// reached, and no "Encrypted" either when no trailer was found. The version is fixed at 1.7, which
// holds for the PdfWriter files here; cases with another header spell out their own map.
Info expectKeys(const char* pages, const char* encrypted = "No", const char* linearized = "No") {
    Info k = {{"PDF Version", "1.7"}, {"Linearized", linearized}};
    if (encrypted) k["Encrypted"] = encrypted;
    if (pages) k["Page Count"] = pages;
    return k;
}

Bytes classic(int count) {
    PdfWriter w;
    w.object(1, catalog);
    w.object(2, pagesOf(count));
    w.object(3, infoDict);
    w.xrefTable("/Size 4 /Root 1 0 R /Info 3 0 R");
    return w.bytes();
}

// The catalog and the page tree exist only inside object stream 5, behind object 4, so the reader
// has to unpack the stream and pick the right member rather than the first. The Info dictionary
// stays a plain object.
Bytes compressed(bool predictor) {
    PdfWriter w;
    w.object(3, infoDict);
    w.objectStream(5, {{4, "<< /Producer (x) >>"}, {1, catalog}, {2, pagesOf(12)}});
    w.xrefStream(6, "/Size 7 /Root 1 0 R /Info 3 0 R", predictor);
    return w.bytes();
}

// Object 2 is written twice, with 3 and then 5 pages, and a cross-reference section follows each.
// Only a reader that lets the newest section win answers 5. As a stream, the second section is
// itself object 3, hence /Size 4 in place of 3.
Bytes updated(bool streamUpdate) {
    PdfWriter w;
    w.object(1, catalog);
    w.object(2, pagesOf(3));
    w.xrefTable("/Size 3 /Root 1 0 R");
    w.object(2, pagesOf(5));
    if (streamUpdate)
        w.xrefStream(3, "/Size 4 /Root 1 0 R");
    else
        w.xrefTable("/Size 3 /Root 1 0 R");
    return w.bytes();
}

Bytes hybrid() {
    PdfWriter w;
    w.object(1, catalog);
    w.objectStream(5, {{2, pagesOf(8)}});
    // Must be taken before xrefStream writes anything, because /XRefStm needs the offset at which
    // that stream object starts.
    const uint64_t stream = w.size();
    w.xrefStream(6, "/Size 7", true, false);
    // The table lists the compressed object as free, as hybrid files do.
    w.free(2);
    w.xrefTable("/Size 7 /Root 1 0 R /XRefStm " + std::to_string(stream));
    return w.bytes();
}

// The optional first object is numbered 7 but written ahead of the others, since the linearized
// flag depends on what stands first in the file. Callers that pass it need /Size 8 to cover number
// 7.
Bytes withTrailer(const std::string& trailer, const std::string& first = "") {
    PdfWriter w;
    if (!first.empty()) w.object(7, first);
    w.object(1, catalog);
    w.object(2, pagesOf(2));
    w.xrefTable(trailer);
    return w.bytes();
}

// Edits the last occurrence and returns the text unchanged when there is none. Bytes behind the
// edit shift by the difference in length, while offsets already written into the file keep their
// old values. Putting "99999" before the startxref number makes it point far past the end; "0\n%"
// makes it 0 and turns the old number into a comment.
std::string replaced(Bytes b, const std::string& from, const std::string& to) {
    std::string s(b.begin(), b.end());
    const size_t at = s.rfind(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

}  // namespace

TEST(PdfStructure, VersionFlagsAndPageCount) {
    // Builds the same two objects as withTrailer to learn where its table will start. A /Prev with
    // that offset leads back to the section being read, so a reader that did not remember visited
    // sections would loop. The two builders have to stay in step.
    const uint64_t selfAt = [] {
        PdfWriter w;
        w.object(1, catalog);
        w.object(2, pagesOf(2));
        return w.size();
    }();
    const struct {
        const char* What;
        Bytes File;
        Info Keys;
    } cases[] = {
        {"classic table", classic(3), expectKeys("3")},
        {"xref stream, objects in an object stream", compressed(true), expectKeys("12")},
        {"xref stream without predictor", compressed(false), expectKeys("12")},
        {"incremental update changes /Count", updated(false), expectKeys("5")},
        {"update written as an xref stream", updated(true), expectKeys("5")},
        {"hybrid: free in the table, in the /XRefStm stream", hybrid(), expectKeys("8")},
        {"encrypted", withTrailer("/Size 3 /Root 1 0 R /Encrypt 9 0 R /ID [<00> <00>]"), expectKeys("2", "Yes")},
        {"linearized", withTrailer("/Size 8 /Root 1 0 R", "<< /Linearized 1 /L 1000 /N 2 >>"),
         expectKeys("2", "No", "Yes")},
        {"/Linearized in a later object only", withTrailer("/Size 8 /Root 1 0 R", "<< /Type /X >> /Linearized 1"),
         expectKeys("2")},
        {"/Prev pointing at itself", withTrailer("/Size 3 /Root 1 0 R /Prev " + std::to_string(selfAt)),
         expectKeys("2")},
        {"no startxref", infoDictPdf(), Info{{"PDF Version", "1.4"}, {"Linearized", "No"}}},
        {"startxref past the end", bytesOf(replaced(classic(3), "startxref\n", "startxref\n99999")),
         expectKeys(nullptr, nullptr)},
        {"startxref at no section", bytesOf(replaced(classic(3), "startxref\n", "startxref\n0\n%")),
         expectKeys(nullptr, nullptr)},
        {"no /Root", withTrailer("/Size 3"), expectKeys(nullptr)},
        {"/Root at a free object", withTrailer("/Size 3 /Root 0 0 R"), expectKeys(nullptr)},
        {"/Count not a number", bytesOf(replaced(classic(3), "/Count 3", "/Count -3")), expectKeys(nullptr)},
        {"header without version", bytesOf("%PDF\n"), Info{{"Linearized", "No"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(structureKeys(c.File), c.Keys) << c.What;
}

// The count is an indirect reference, so the reader has to resolve object 4 as well, whose whole
// body is the number 17.
TEST(PdfStructure, CountByReference) {
    PdfWriter w;
    w.object(1, catalog);
    w.object(2, "<< /Type /Pages /Kids [] /Count 4 0 R >>");
    w.object(4, "17");
    w.xrefTable("/Size 5 /Root 1 0 R");
    EXPECT_EQ(structureKeys(w.bytes()).at("Page Count"), "17");
}

TEST(PdfStructure, EncryptedLeavesOutCiphertextOnlyWhenDecoded) {
    PdfWriter w;
    w.object(1, catalog);
    w.object(2, pagesOf(1));
    // The literal is split after \x13 because a hexadecimal escape takes in every hex digit that
    // follows, and the "c" of "ciph" is one.
    w.object(3,
             "<< /Title (\x8F\x13"
             "ciph) /Producer (\xAA) >>");
    w.xrefTable("/Size 4 /Root 1 0 R /Info 3 0 R /Encrypt << /Filter /Standard >>");
    Info decoded;
    structureKeys(w.bytes(), &decoded);
    EXPECT_EQ(decoded.count("Title"), 0u);
    EXPECT_EQ(decoded.count("Producer"), 0u);
    EXPECT_EQ(decoded.at("Encrypted"), "Yes");
    // The page tree's count stands in for the estimate in the readable reading.
    EXPECT_EQ(decoded.at("Page Count"), "1");
    EXPECT_EQ(decoded.count("Pages (approx)"), 0u);
    // The raw estimate is 1 because the file holds "/Type /Pages" once; "/Type /Catalog" does not
    // match. It agrees with the real count only by the choice of one page.
    EXPECT_EQ(parse(w.bytes()).at("Pages (approx)"), "1");
    // The raw reading keeps the bytes as they stand.
    EXPECT_EQ(parse(w.bytes()).at("Title"),
              "\x8F\x13"
              "ciph");
}

TEST(PdfStructure, RawReadingIsUnchangedByTheStructure) {
    for (const Bytes& b : {classic(3), compressed(true), updated(false), hybrid()}) {
        MemoryReader r(b);
        Info raw, decoded;
        parsePDF(r, raw, decoded);
        EXPECT_EQ(raw, parse(b));
        // The sum is zero only if both keys are absent, so the structure's keys must not leak into
        // the raw map.
        EXPECT_EQ(raw.count("Page Count") + raw.count("PDF Version"), 0u);
    }
}

// The xref section and the two objects past the 4 MiB prefix cost a few
// small reads; the raw reading alone reads no more than before.
TEST(PdfStructure, ReadsLittleBeyondThePrefix) {
    PdfWriter w;
    w.object(3, infoDict);
    // Six million bytes of stream data exceed the 4,194,304 of the prefix, so the pages, the
    // catalog, the page tree and the table all land beyond it. The Info dictionary, written first,
    // stays inside.
    w.raw("4 0 obj << /Length 6000000 >> stream\n" + std::string(6000000, 'x') + "\nendstream endobj\n");
    // Numbers 10 to 2999 make 2990 page objects, the figure given as /Count below.
    for (uint64_t i = 10; i < 3000; ++i) w.object(i, "<< /Type /Page /Parent 2 0 R >>");
    w.object(1, catalog);
    w.object(2, pagesOf(2990));
    w.xrefTable("/Size 3000 /Root 1 0 R /Info 3 0 R");
    TempDir dir;
    writeFile(dir.path("big.pdf"), w.bytes());
    // Opens the file anew for each call, so the byte counts of the two readings do not add up. The
    // open is checked with EXPECT_TRUE because ASSERT_TRUE returns without a value, which a lambda
    // returning a count cannot do.
    auto fetched = [&](bool decodedToo, Info& decoded) {
        platform::InputFile in;
        EXPECT_TRUE(in.open(dir.path("big.pdf")));
        FileReader r(in);
        Info raw;
        if (decodedToo)
            parsePDF(r, raw, decoded);
        else
            parsePDF(r, raw);
        return r.bytesFetched();
    };
    Info decoded;
    const uint64_t rawOnly = fetched(false, decoded);
    const uint64_t both = fetched(true, decoded);
    EXPECT_EQ(rawOnly, 4u << 20);
    EXPECT_EQ(decoded.at("Page Count"), "2990");
    // The subtraction is unsigned: if the decoded reading fetched less than the raw one, the
    // difference would wrap to a huge number and fail here too.
    EXPECT_LT(both - rawOnly, 64u << 10);
    std::printf("PDF of %llu bytes: %llu bytes fetched beyond the raw reading's\n",
                static_cast<unsigned long long>(w.size()), static_cast<unsigned long long>(both - rawOnly));
}

// A PDF holding more than heavyFileBytes of text waits for the one heavy-file
// permit; an ordinary one goes on while another file holds it.
TEST(PdfInfo, HeavyTextTakesTheHeavyFilePermit) {
    using namespace std::chrono_literals;
    const Bytes heavy = buildPdf("/Title (" + std::string(heavyFileBytes, 'x') + ")");
    // Held in an optional so that reset can release the permit at a chosen moment, while the
    // reader thread is waiting.
    std::optional<HeavyFilePermit> other;
    other.emplace();
    other->holding(heavyFileBytes + 1);
    // Runs on the thread that keeps the permit taken. If an ordinary file needed it, this call
    // would never return.
    EXPECT_EQ(parse(infoDictPdf()).at("Title"), "Quarterly report");

    // Atomic because this thread reads it while the reader may be writing it.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        MemoryReader r(heavy);
        Info raw, decoded;
        parsePDF(r, raw, decoded);
        done = true;
    });
    std::this_thread::sleep_for(100ms);
    // EXPECT rather than ASSERT: leaving the test here would destroy a thread that has not been
    // joined, which ends the program.
    EXPECT_FALSE(done) << "a heavy PDF went on while another file held the permit";
    // Has to come before join, since the reader finishes only once the permit is free; in the
    // other order both threads would wait forever.
    other.reset();
    reader.join();
    EXPECT_TRUE(done);
}
