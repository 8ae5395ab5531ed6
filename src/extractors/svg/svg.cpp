#include "extractors/svg/svg.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extractors/source/bytesource.h"
#include "extractors/xml/xmlprops.h"

namespace {

// The root element comes after at most an XML declaration, comments, a
// document type and white space; writers keep those short.
constexpr size_t prologLimit = 4096;
// The title and description lead the document; a drawing's paths may run to
// megabytes behind them and are not read.
constexpr uint64_t svgReadLimit = 1ull << 20;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Writers indent a title as they indent the document.
std::string trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// True when the first element of the text is svg (with or without a
// namespace prefix). XML 1.0 §2.8: the prolog holds the declaration,
// comments, processing instructions and the document type declaration.
bool rootIsSvg(std::string_view s) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    for (;;) {
        while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
        if (s.empty() || s.front() != '<') return false;
        size_t end = std::string_view::npos;
        if (s.substr(0, 4) == "<!--") {
            end = s.find("-->");
            if (end != std::string_view::npos) end += 3;
        } else if (s.substr(0, 2) == "<?") {
            end = s.find("?>");
            if (end != std::string_view::npos) end += 2;
        } else if (s.substr(0, 9) == "<!DOCTYPE") {
            // An internal subset in brackets may hold '>' of its own.
            const size_t bracket = s.find('[');
            const size_t close = s.find('>');
            if (bracket != std::string_view::npos && bracket < close) {
                end = s.find("]>", bracket);
                if (end != std::string_view::npos) end += 2;
            } else {
                end = close == std::string_view::npos ? close : close + 1;
            }
        } else {
            s.remove_prefix(1);
            size_t nameEnd = 0;
            while (nameEnd < s.size() && !isSpace(s[nameEnd]) && s[nameEnd] != '>' && s[nameEnd] != '/') ++nameEnd;
            const std::string_view name = s.substr(0, nameEnd);
            const size_t colon = name.find(':');
            return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "svg";
        }
        if (end == std::string_view::npos) return false;
        s.remove_prefix(end);
    }
}

}  // namespace

bool recognisesSVG(Reader& r, ByteView head) {
    // A cheap first look, so that every other file costs one comparison.
    size_t at = 0;
    if (head.has(0, 3) && head.at(0)[0] == 0xEF && head.at(0)[1] == 0xBB && head.at(0)[2] == 0xBF) at = 3;
    while (at < head.Size && isSpace(static_cast<char>(head.at(0)[at]))) ++at;
    if (at >= head.Size || head.at(0)[at] != '<') return false;
    std::array<uint8_t, prologLimit> prolog;
    const size_t n = r.readAt(0, prolog.data(), prolog.size());
    return rootIsSvg({reinterpret_cast<const char*>(prolog.data()), n});
}

void parseSVG(Reader& r, Info& readable) {
    readable["Format"] = "SVG image";
    ByteSource src(r, svgReadLimit);
    const std::vector<uint8_t> bytes = src.prefix(0, static_cast<size_t>(src.size()));
    const std::string_view xml(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Cut documents end at their cut, as malformed ones do: what came before it stays.
    visitXmlRoot(xml, [&](std::string_view, std::span<const XmlAttribute> attributes) {
        for (const XmlAttribute& a : attributes) {
            if (a.Name == "width") readable["Image Width"] = std::string(a.Value);
            if (a.Name == "height") readable["Image Height"] = std::string(a.Value);
            if (a.Name == "viewBox") readable["View Box"] = std::string(a.Value);
            if (a.Name == "version") readable["SVG Version"] = std::string(a.Value);
        }
    });
    std::string title, description;
    const XmlField fields[] = {{"title", &title}, {"desc", &description}};
    decodeXmlFields(xml, fields);
    if (const std::string t = trimmed(title); !t.empty()) readable["Title"] = t;
    if (const std::string t = trimmed(description); !t.empty()) readable["Description"] = t;
}
