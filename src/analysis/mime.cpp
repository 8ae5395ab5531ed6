/*
 * Answers extension lookups from one table of MIME types, made on the first lookup and kept from
 * then on. The table starts from built-in types and takes in the system's entries on top, so a
 * system entry that is accepted replaces the built-in type of its extension. One parser decides
 * what counts as a media type, both for filtering those entries and for callers that only want a
 * yes or no.
 */
#include "analysis/mime.h"

#include <string_view>
#include <unordered_map>

#include "platform/mimeregistry.h"
#include "platform/text.h"

namespace {

bool isTokenChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return false;
    return std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

size_t skipSpace(const std::string& s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

size_t token(const std::string& s, size_t i) {
    while (i < s.size() && isTokenChar(s[i])) ++i;
    return i;
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Parses a media type; on success names holds its lower-cased parameter names.
bool parseMediaType(const std::string& s, std::string& type, std::vector<std::string>& names) {
    size_t i = skipSpace(s, 0);
    size_t j = token(s, i);
    // The end of the string is tested before s[j] is read: "text" alone leaves j at the end and
    // fails here, as does "/html" with its empty type.
    if (j == i || j >= s.size() || s[j] != '/') return false;
    size_t k = token(s, j + 1);
    if (k == j + 1) return false;
    type = lowerAscii(s.substr(i, k - i));
    i = skipSpace(s, k);
    while (i < s.size()) {
        if (s[i] != ';') return false;
        i = skipSpace(s, i + 1);
        if (i == s.size()) break;  // a trailing ";" is tolerated
        j = token(s, i);
        if (j == i || j >= s.size() || s[j] != '=') return false;
        names.push_back(lowerAscii(s.substr(i, j - i)));
        i = j + 1;
        if (i < s.size() && s[i] == '"') {
            ++i;
            while (i < s.size() && s[i] != '"') {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the value. A lone backslash at the very end leaves i at s.size() and fails as an
                // unclosed quote.
                if (s[i] == '\\' && i + 1 < s.size()) ++i;
                ++i;
            }
            if (i >= s.size()) return false;
            ++i;
        } else {
            k = token(s, i);
            if (k == i) return false;
            i = k;
        }
        i = skipSpace(s, i);
    }
    return true;
}

std::unordered_map<std::string, std::string> buildTable() {
    std::unordered_map<std::string, std::string> table = {
        {".avif", "image/avif"},
        {".css", "text/css; charset=utf-8"},
        {".gif", "image/gif"},
        {".htm", "text/html; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".jpeg", "image/jpeg"},
        {".jpg", "image/jpeg"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".pdf", "application/pdf"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".wasm", "application/wasm"},
        {".webp", "image/webp"},
        {".xml", "text/xml; charset=utf-8"},
    };
    // Accepted entries keep the spelling of their extension, so it is lowered here to match the
    // keys that lookups use. Where two differ only in case, the later one wins.
    for (auto& [ext, type] : acceptedRegistryTypes(platform::systemContentTypes()))
        table[platform::toLower(ext)] = type;
    return table;
}

}  // namespace

bool isMediaType(const std::string& s) {
    std::string type;
    std::vector<std::string> names;
    return parseMediaType(s, type, names);
}

std::vector<std::pair<std::string, std::string>> acceptedRegistryTypes(
    const std::vector<std::pair<std::string, std::string>>& raw) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [ext, value] : raw) {
        if (ext.size() < 2 || ext[0] != '.') continue;
        std::string type;
        std::vector<std::string> names;
        if (!parseMediaType(value, type, names)) continue;
        // Let through, such an entry would replace the built-in "text/javascript" when the table
        // is built.
        if (platform::toLower(ext) == ".js" && (value == "text/plain" || value == "text/plain; charset=utf-8"))
            continue;
        // Built from the value as given, not from the lowered type, so its case and other
        // parameters survive. Trailing blanks and semicolons go before the charset is added:
        // "text/css; " becomes "text/css; charset=utf-8", without a second ";".
        std::string stored = value;
        bool hasCharset = false;
        for (const auto& n : names) hasCharset |= n == "charset";
        if (type.rfind("text/", 0) == 0 && !hasCharset) {
            while (!stored.empty() && (stored.back() == ' ' || stored.back() == ';')) stored.pop_back();
            stored += "; charset=utf-8";
        }
        out.emplace_back(ext, stored);
    }
    return out;
}

std::string mimeLookup(const std::string& lowerExt) {
    // Initialised by the first call, once even when threads arrive together; later changes to the
    // system's entries are not seen.
    static const std::unordered_map<std::string, std::string> table = buildTable();
    const auto it = table.find(lowerExt);
    return it == table.end() ? std::string() : it->second;
}
