/*
 * Checks the RTF parser on documents written as string literals, comparing the resulting maps of
 * keys and values. Most go through the info helper, which puts the given groups into an
 * information group between a font table and a line of body text; cases that need another header
 * or broken nesting spell out the whole document. The last test keeps its own reader so that it
 * can count the bytes fetched.
 */
#include <gtest/gtest.h>

#include "extractors/rtf/rtf.h"
#include "support/parse.h"

using namespace fixtures;

namespace {

Info rtf(const std::string& text) { return parseBytes(parseRtf, bytesOf(text)); }

// The groups must be empty or begin with a brace or a backslash, since a letter there would run on
// into the control word before it.
std::string info(const std::string& groups) {
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times;}}{\\info" + groups + "}\\pard Body\\par}";
}

}  // namespace

TEST(Rtf, InformationGroupGivesEveryField) {
    // A time without seconds gets 00, and month and day are padded to two digits. The print time
    // is all zeros and gives no key; neither does the comment group, as Description comes from
    // doccomm. The 45 editing minutes become 0:45:00.
    const std::string doc = info(
        "{\\title Quarterly Report}{\\subject Finance}{\\author Ada Lovelace}{\\manager Grace Hopper}"
        "{\\company Engines Ltd}{\\operator Charles Babbage}{\\category Reports}{\\keywords figures quarter}"
        "{\\doccomm Figures for Q3}{\\*\\hlinkbase http://example.com/}{\\comment LibreOffice}"
        "{\\creatim\\yr2023\\mo7\\dy1\\hr9\\min30}{\\revtim\\yr2023\\mo10\\dy2\\hr17\\min5\\sec9}"
        "{\\printim\\yr0\\mo0\\dy0\\hr0\\min0}\\version7\\edmins45\\nofpages3\\nofwords512\\nofchars2918");
    EXPECT_EQ(rtf(doc), (Info{
                            {"Format", "RTF document"},
                            {"Title", "Quarterly Report"},
                            {"Subject", "Finance"},
                            {"Author", "Ada Lovelace"},
                            {"Manager", "Grace Hopper"},
                            {"Company", "Engines Ltd"},
                            {"Last Modified By", "Charles Babbage"},
                            {"Category", "Reports"},
                            {"Keywords", "figures quarter"},
                            {"Description", "Figures for Q3"},
                            {"Hyperlink Base", "http://example.com/"},
                            {"Created", "2023-07-01T09:30:00"},
                            {"Modified", "2023-10-02T17:05:09"},
                            {"Revision", "7"},
                            {"Editing Time", "0:45:00"},
                            {"Pages", "3"},
                            {"Words", "512"},
                            {"Characters", "2918"},
                        }));
}

TEST(Rtf, EscapesAndCodePages) {
    const struct {
        const char* Name;
        std::string Doc;
        std::string Title;
    } cases[] = {
        {"\\'hh in Windows-1252", info("{\\title Caf\\'e9 \\'80}"), "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"\\uN with its one-character fallback skipped", info("{\\title Caf\\u233\\'e9!}"), "Caf\xC3\xA9!"},
        {"\\uc2 skips two", info("{\\title \\uc2 a\\u233 xyb}"),
         "a\xC3\xA9"
         "b"},
        {"\\uc0 skips none", info("{\\title \\uc0 a\\u233 b}"),
         "a\xC3\xA9"
         "b"},
        {"\\uc holds in its group only", info("{\\title {\\uc2 \\u233 xy}\\u233 xz}"), "\xC3\xA9\xC3\xA9z"},
        {"a negative \\uN", info("{\\title \\u-3913 ?}"), "\xEF\x82\xB7"},
        {"a surrogate pair", info("{\\title \\u-10179 ?\\u-8704 ?}"), "\xF0\x9F\x98\x80"},
        {"escaped braces and backslash", info("{\\title a\\{b\\}c\\\\d}"), "a{b}c\\d"},
        {"nested groups inside a field", info("{\\title a {\\b bold} b}"), "a bold b"},
        {"line ends are not text", info("{\\title a\r\nb}"), "ab"},
        {"UTF-8 code page", "{\\rtf1\\ansi\\ansicpg65001{\\info{\\title caf\\'c3\\'a9}}}", "caf\xC3\xA9"},
        {"a code page without a table", "{\\rtf1\\ansi\\ansicpg1251{\\info{\\title a\\'e9}}}", "a\xEF\xBF\xBD"},
        {"the first author of several", info("{\\title T}{\\author A}{\\author B}"), "T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Info i = rtf(c.Doc);
        // Stops this test if the title is missing, before at would throw.
        ASSERT_TRUE(i.count("Title"));
        EXPECT_EQ(i.at("Title"), c.Title);
    }
    // The first of several equal fields is kept, not the last.
    EXPECT_EQ(rtf(info("{\\author A}{\\author B}")).at("Author"), "A");
}

TEST(Rtf, UserPropertiesAfterTheInformationGroup) {
    // Each name is paired with the value group that follows it, and the key is the name behind the
    // prefix Custom. The property type does not change the text: type 11 with value 1 stays 1.
    const std::string doc =
        "{\\rtf1{\\info{\\title T}}{\\*\\userprops{\\propname Project}\\proptype30{\\staticval "
        "Apollo}{\\propname Done}\\proptype11{\\staticval 1}}\\pard x}";
    EXPECT_EQ(rtf(doc),
              (Info{{"Format", "RTF document"}, {"Title", "T"}, {"Custom Project", "Apollo"}, {"Custom Done", "1"}}));
}

TEST(Rtf, HostileNestingAndTruncation) {
    // At this depth a parser that called itself for each brace could exhaust the stack.
    const std::string deep(1000000, '{');
    const std::string closed(1000000, '}');
    // A title whose group is still open at the end of the file gives no key, even when some of its
    // text was read. The extra closing braces end the document at the first one, so the later
    // information group is ignored. A number too long to represent drops its key, while the format
    // key remains in every case.
    const struct {
        const char* Name;
        std::string Doc;
        Info Expected;
    } cases[] = {
        {"a million nested braces, then the information group",
         "{\\rtf1" + deep + closed + "{\\info{\\title T}}}",
         {{"Format", "RTF document"}, {"Title", "T"}}},
        {"a million braces never closed", "{\\rtf1" + deep + "{\\info{\\title T", {{"Format", "RTF document"}}},
        {"a field cut by the file's end", info("").substr(0, 60) + "{\\title Ab", {{"Format", "RTF document"}}},
        {"an escape cut by the file's end", "{\\rtf1{\\info{\\title a\\'", {{"Format", "RTF document"}}},
        {"more closing braces than opening", "{\\rtf1}}}}{\\info{\\title T}}", {{"Format", "RTF document"}}},
        {"a number of many digits", info("\\nofpages99999999999999999999"), {{"Format", "RTF document"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(rtf(c.Doc), c.Expected);
    }
}

TEST(Rtf, TheTextBehindTheInformationGroupIsNotRead) {
    // The 4 MiB of letters follow the closing brace of the document. Fetching less than 64 KiB
    // shows that the parser stops early and does not load the whole input first.
    const std::string doc = info("{\\title T}") + std::string(4 << 20, 'x');
    const Bytes bytes = bytesOf(doc);
    MemoryReader r(bytes);
    Info i;
    parseRtf(r, i);
    EXPECT_EQ(i.at("Title"), "T");
    EXPECT_LT(r.bytesFetched(), uint64_t{64} << 10);
}
