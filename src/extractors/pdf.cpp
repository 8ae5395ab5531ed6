// Document-information entries and a rough page count, found by scanning the
// raw bytes of the file's first 4 MiB. No object structure is parsed: no
// cross-reference table, no streams, no string decoding or escapes.
#include <array>
#include <string>
#include <string_view>

#include "extractors/bytesource.h"
#include "extractors/extractors.h"

namespace {

constexpr uint64_t pdfLimit = 4ull << 20;

// Entries written as literal strings (PDF 1.7 §14.3.3, Table 317), searched
// in this order; the key is the entry name itself.
constexpr std::array<std::string_view, 8> infoEntries = {
    "Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate",
};

constexpr std::string_view pageType = "/Type /Page";

// White space as PDF 1.7 §7.2.2 lists it, less NUL: tab, line feed, form
// feed, carriage return and space. Vertical tab is not PDF white space.
bool isPdfSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The leftmost "/Name", white space, "(", value, ")" in data. The value runs
// to the first ")" after the "(": escapes and nesting are not honoured.
bool findLiteralEntry(std::string_view data, std::string_view name, std::string& value) {
    const std::string slashName = "/" + std::string(name);
    size_t from = 0;
    while (true) {
        const size_t at = data.find(slashName, from);
        if (at == std::string_view::npos) return false;
        size_t p = at + slashName.size();
        while (p < data.size() && isPdfSpace(data[p])) ++p;
        if (p < data.size() && data[p] == '(') {
            const size_t close = data.find(')', p + 1);
            // No ")" behind this "(" means none behind any later one either.
            if (close == std::string_view::npos) return false;
            value.assign(data.substr(p + 1, close - p - 1));
            return true;
        }
        // A reference or a hexadecimal string: look further on.
        from = at + 1;
    }
}

// Each "/Type /Page" counts once; page-tree nodes ("/Type /Pages") count too.
uint64_t countPageTypes(std::string_view data) {
    uint64_t count = 0;
    for (size_t at = data.find(pageType); at != std::string_view::npos; at = data.find(pageType, at + pageType.size()))
        ++count;
    return count;
}

}  // namespace

void parsePDF(Reader& r, Info& info) {
    ByteSource src(r, pdfLimit);
    // Every search covers the whole prefix, so it is read in one piece.
    const std::vector<uint8_t> bytes = src.prefix(0, static_cast<size_t>(src.size()));
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    for (std::string_view name : infoEntries) {
        std::string value;
        if (findLiteralEntry(data, name, value)) info[std::string(name)] = std::move(value);
    }
    info["Pages (approx)"] = std::to_string(countPageTypes(data));
}
