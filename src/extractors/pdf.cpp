// Document-information entries and a rough page count, found by scanning the
// raw bytes of the file's first 4 MiB. No object structure is parsed: no
// cross-reference table, no streams, no string decoding or escapes.
#include <array>
#include <memory>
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

// The entry's "/Name" at slash: the name, white space, "(" and the value up
// to the first ")" behind it; escapes and nesting are not honoured. Returns
// false when this occurrence does not match. noClose is set when there is no
// ")" behind the "(": then no later occurrence of any name can match either.
bool literalEntryAt(std::string_view data, size_t slash, std::string_view name, std::string& value,
                    bool& noClose) {
    if (data.size() - slash - 1 < name.size() || data.compare(slash + 1, name.size(), name) != 0) return false;
    size_t p = slash + 1 + name.size();
    while (p < data.size() && isPdfSpace(data[p])) ++p;
    if (p >= data.size() || data[p] != '(') return false;  // a reference or a hexadecimal string
    const size_t close = data.find(')', p + 1);
    if (close == std::string_view::npos) {
        noClose = true;
        return false;
    }
    value.assign(data.substr(p + 1, close - p - 1));
    return true;
}

// Reads the bounded prefix in one piece. The buffer is kept from file to
// file: fresh memory for every PDF would cost a page fault per 4 KiB, more
// than the copy itself, and it need not be zero-filled as it is overwritten.
std::string_view readPrefix(ByteSource& src) {
    thread_local std::unique_ptr<char[]> buf;
    thread_local size_t capacity = 0;
    size_t len = static_cast<size_t>(src.size());
    if (len > capacity) {
        buf.reset(new char[len]);
        capacity = len;
    }
    auto* out = reinterpret_cast<uint8_t*>(buf.get());
    if (src.read(0, out, len)) return {buf.get(), len};
    // A short read shrank the data: take what is there now.
    len = static_cast<size_t>(src.size());
    if (src.read(0, out, len)) return {buf.get(), len};
    return {};
}

}  // namespace

void parsePDF(Reader& r, Info& info) {
    ByteSource src(r, pdfLimit);
    const std::string_view data = readPrefix(src);

    // One pass over every "/" serves the eight entries, each taking its
    // leftmost match, and the page estimate.
    std::array<std::string, infoEntries.size()> values;
    std::array<bool, infoEntries.size()> found{};
    size_t entriesLeft = infoEntries.size();
    bool noClose = false;
    uint64_t pages = 0;
    for (size_t at = data.find('/'); at != std::string_view::npos; at = data.find('/', at + 1)) {
        // Each "/Type /Page" counts once; page-tree nodes ("/Type /Pages") count too.
        if (data.compare(at, pageType.size(), pageType) == 0) ++pages;
        if (entriesLeft == 0 || noClose) continue;
        for (size_t i = 0; i < infoEntries.size(); ++i) {
            if (found[i] || !literalEntryAt(data, at, infoEntries[i], values[i], noClose)) continue;
            found[i] = true;
            --entriesLeft;
        }
    }
    for (size_t i = 0; i < infoEntries.size(); ++i)
        if (found[i]) info[std::string(infoEntries[i])] = std::move(values[i]);
    info["Pages (approx)"] = std::to_string(pages);
}
