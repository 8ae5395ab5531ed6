/*
 * Feeds short SVG texts from memory to the recogniser and the parser. recognised() passes a reader
 * plus at most readableHeadBytes of the text, while readSvg() parses without asking for
 * recognition first, so one text can be accepted and still yield little. Info is compared whole,
 * so an extra key fails a test just as a missing one does.
 */
#include <gtest/gtest.h>

#include "extractors/svg/svg.h"
#include "support/fixtures.h"

using namespace fixtures;

namespace {

bool recognised(const std::string& text) {
    const Bytes b = bytesOf(text);
    MemoryReader r(b);
    return recognisesSVG(r, ByteView{b.data(), std::min<size_t>(b.size(), readableHeadBytes)});
}

Info readSvg(const std::string& text) {
    const Bytes b = bytesOf(text);
    MemoryReader r(b);
    Info info;
    parseSVG(r, info);
    return info;
}

}  // namespace

TEST(Svg, RecognisedByItsRootElement) {
    EXPECT_TRUE(recognised("<svg/>"));
    // A byte order mark, blanks, the XML declaration and a comment containing '>' may precede the
    // root, whose name may carry a prefix.
    EXPECT_TRUE(recognised("\xEF\xBB\xBF  <?xml version='1.0'?>\n<!-- a > b -->\n<svg:svg xmlns:svg='x'/>"));
    // The quoted '>' in the entity value must not end the DOCTYPE early.
    EXPECT_TRUE(recognised("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x\" [ <!ENTITY a \">\"> ]><svg/>"));
    EXPECT_FALSE(recognised("<html><svg/></html>"));
    EXPECT_FALSE(recognised("<svgx/>"));
    EXPECT_FALSE(recognised("<!-- never closed <svg/>"));
    EXPECT_FALSE(recognised("svg"));
}

TEST(Svg, SizeViewBoxTitleAndDescription) {
    EXPECT_EQ(readSvg("<?xml version='1.0' encoding='UTF-8'?>\n"
                      "<svg xmlns='http://www.w3.org/2000/svg' width='210mm' height='297mm' viewBox='0 0 210 297' "
                      "version='1.1'>\n  <title>\n    Floor plan &amp; garden\n  </title>\n"
                      "  <desc>Drawn in 2026</desc><g><title>not the document's</title></g></svg>"),
              (Info{{"Format", "SVG image"},
                    {"Image Width", "210mm"},
                    {"Image Height", "297mm"},
                    {"View Box", "0 0 210 297"},
                    {"SVG Version", "1.1"},
                    {"Title", "Floor plan & garden"},
                    {"Description", "Drawn in 2026"}}));
}

TEST(Svg, EntityDeclarationsAreNotExpanded) {
    // A billion-laughs document ends at its declarations: nothing is read
    // from behind them, and nothing is expanded.
    std::string bomb = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'>";
    // Nine entities, b to j, each name the previous one three times: expanded, &j; would be 3^9 =
    // 19,683 copies of ten letters, or 196,830 characters.
    for (char c = 'b'; c <= 'j'; ++c)
        bomb += std::string("<!ENTITY ") + c + " '&" + static_cast<char>(c - 1) + ";&" + static_cast<char>(c - 1) +
                ";&" + static_cast<char>(c - 1) + ";'>";
    bomb += "]><svg width='1'><title>&j;</title></svg>";
    EXPECT_TRUE(recognised(bomb));
    // Even width='1' is absent, because it stands behind the declarations.
    EXPECT_EQ(readSvg(bomb), (Info{{"Format", "SVG image"}}));
}
