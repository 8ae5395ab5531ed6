#include <gtest/gtest.h>

#include <optional>

#include "extractors/extractors.h"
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
        std::string Body;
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

TEST(PdfInfo, BarePdfSignatureSetsOnlyThePageEstimate) {
    EXPECT_EQ(parse(raw("%PDF")), (Info{{"Pages (approx)", "0"}}));
    EXPECT_EQ(parse(Bytes{}), (Info{{"Pages (approx)", "0"}}));
}

TEST(PdfInfo, OnlyTheFirstFourMiBAreSearched) {
    constexpr size_t limit = 4u << 20;
    Bytes b = raw("%PDF-1.4\n");
    b.resize(limit - 16, ' ');
    // An entry cut by the bound: its ")" lies past it.
    append(b, "/Author (cut off)");
    append(b, "/Title (late) /Type /Page");
    ASSERT_GT(b.size(), limit);
    const Info info = parse(b);
    EXPECT_EQ(info, (Info{{"Pages (approx)", "0"}}));

    // The same entry ending exactly at the bound is found.
    Bytes fits = raw("%PDF-1.4\n");
    fits.resize(limit - 10, ' ');
    append(fits, "/Title (x)");
    ASSERT_EQ(fits.size(), limit);
    append(fits, "/Author (past)");
    EXPECT_EQ(parse(fits).at("Title"), "x");
    EXPECT_FALSE(parse(fits).count("Author"));
}
