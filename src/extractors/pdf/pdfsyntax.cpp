/*
 * Scans PDF objects in place, cutting slices out of the bytes instead of building an object tree.
 * pdfDictionaryAt walks key and value pairs and lets pdfSkipObject find where each value ends;
 * pdfValue then picks a slice, which pdfUnsigned, pdfReference, pdfIsName or pdfUnsignedArray
 * interprets. Truncated means the data ended too early to decide, Bad that the syntax is wrong.
 * The slices point into the scanned data, which must outlive them. Start positions must not lie
 * past the end of the data, since substr throws there.
 */
#include "extractors/pdf/pdfsyntax.h"

namespace {

// A dictionary holds a few dozen entries; more are skipped, not kept.
constexpr size_t maxEntries = 1024;
// Nineteen nines are still below 2^64 (about 1.8e19), so a number of this length cannot overflow
// uint64_t; twenty digits could.
constexpr size_t maxDigits = 19;

bool isWhite(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool isDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}
// Signs and dots are regular too, so "-5" and "12.5" each stay one token and fail allDigits as a
// whole.
bool isRegular(char c) { return !isWhite(c) && !isDelimiter(c); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

size_t regularEnd(std::string_view d, size_t p) {
    while (p < d.size() && isRegular(d[p])) ++p;
    return p;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!isDigit(c)) return false;
    return true;
}

// A literal string from its "(": balanced parentheses, a backslash escaping
// the byte behind it (§7.3.4.2).
PdfScan skipLiteral(std::string_view d, size_t& p) {
    // p is still on the opening "(", so the first pass raises depth to 1 before any ")" can lower
    // it.
    size_t depth = 0;
    while (p < d.size()) {
        const char c = d[p++];
        if (c == '\\') {
            // After a final backslash this steps past the end; the loop then stops and the result
            // is Truncated.
            ++p;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return PdfScan::Done;
        }
    }
    return PdfScan::Truncated;
}

PdfScan skipHex(std::string_view d, size_t& p) {
    for (++p; p < d.size(); ++p) {
        if (d[p] == '>') {
            ++p;
            return PdfScan::Done;
        }
        if (!isHex(d[p]) && !isWhite(d[p])) return PdfScan::Bad;
    }
    return PdfScan::Truncated;
}

// Behind a number at depth 0: " G R" makes it a reference. Truncated when the
// data ends before that is known.
PdfScan skipReferenceTail(std::string_view d, size_t& p) {
    size_t q = pdfSkipSpace(d, p);
    const size_t genEnd = regularEnd(d, q);
    // A token touching the end of the data may go on in bytes not given, so it cannot be judged
    // yet.
    if (genEnd == d.size()) return PdfScan::Truncated;
    if (!allDigits(d.substr(q, genEnd - q))) return PdfScan::Done;
    q = pdfSkipSpace(d, genEnd);
    const size_t rEnd = regularEnd(d, q);
    if (rEnd == d.size()) return PdfScan::Truncated;
    // For "12 0 R" p moves behind the "R"; for "12 0 /Next" it stays behind "12", and the 0 is
    // left for the caller to meet.
    if (d.substr(q, rEnd - q) == "R") p = rEnd;
    return PdfScan::Done;
}

}  // namespace

size_t pdfSkipSpace(std::string_view d, size_t p) {
    while (p < d.size()) {
        if (isWhite(d[p])) {
            ++p;
        } else if (d[p] == '%') {
            while (p < d.size() && d[p] != '\r' && d[p] != '\n') ++p;
        } else {
            // The line end that closes a comment is taken as white space on the next pass.
            break;
        }
    }
    return p;
}

bool pdfKeywordAt(std::string_view d, size_t& p, std::string_view word) {
    const size_t q = pdfSkipSpace(d, p);
    const size_t end = regularEnd(d, q);
    // The whole token must match: "obj<<" yields "obj" because "<" ends it, while "object" is
    // refused.
    if (d.substr(q, end - q) != word) return false;
    p = end;
    return true;
}

bool pdfUnsignedAt(std::string_view d, size_t& p, uint64_t& v) {
    const size_t q = pdfSkipSpace(d, p);
    const size_t end = regularEnd(d, q);
    if (!pdfUnsigned(d.substr(q, end - q), v)) return false;
    p = end;
    return true;
}

bool pdfObjectHeaderAt(std::string_view d, size_t& p, uint64_t& number) {
    // Works on a copy, so p stays put on failure; number may already be overwritten by then.
    size_t q = p;
    uint64_t generation = 0;
    if (!pdfUnsignedAt(d, q, number) || !pdfUnsignedAt(d, q, generation) || !pdfKeywordAt(d, q, "obj")) return false;
    p = q;
    return true;
}

PdfScan pdfSkipObject(std::string_view d, size_t& p) {
    size_t depth = 0;
    // Skips exactly one object: a scalar ends after one pass, an array or dictionary once depth is
    // back at 0.
    do {
        p = pdfSkipSpace(d, p);
        if (p >= d.size()) return PdfScan::Truncated;
        const char c = d[p];
        PdfScan s = PdfScan::Done;
        if (c == '(') {
            s = skipLiteral(d, p);
        } else if (c == '<') {
            if (p + 1 >= d.size()) return PdfScan::Truncated;
            if (d[p + 1] == '<') {
                ++depth;
                p += 2;
            } else {
                s = skipHex(d, p);
            }
        } else if (c == '>') {
            if (p + 1 >= d.size()) return PdfScan::Truncated;
            if (d[p + 1] != '>' || depth == 0) return PdfScan::Bad;
            --depth;
            p += 2;
        } else if (c == '[') {
            ++depth;
            ++p;
        } else if (c == ']') {
            if (depth == 0) return PdfScan::Bad;
            --depth;
            ++p;
        } else if (c == '/') {
            p = regularEnd(d, p + 1);
        } else if (isDelimiter(c)) {
            // Only ")", "{" and "}" get here, and none of them can start an object.
            return PdfScan::Bad;
        } else {
            const size_t start = p;
            p = regularEnd(d, p);
            if (p == d.size()) return PdfScan::Truncated;
            // Inside a container the three parts of a reference are simply skipped as separate
            // tokens; only at depth 0 must they be joined into one value.
            if (depth == 0 && allDigits(d.substr(start, p - start))) s = skipReferenceTail(d, p);
        }
        if (s != PdfScan::Done) return s;
    } while (depth > 0);
    return PdfScan::Done;
}

PdfScan pdfDictionaryAt(std::string_view d, size_t& p, std::vector<PdfEntry>& entries) {
    entries.clear();
    size_t q = pdfSkipSpace(d, p);
    if (q + 1 >= d.size()) return PdfScan::Truncated;
    if (d[q] != '<' || d[q + 1] != '<') return PdfScan::Bad;
    q += 2;
    for (;;) {
        q = pdfSkipSpace(d, q);
        if (q + 1 >= d.size()) return PdfScan::Truncated;
        if (d[q] == '>' && d[q + 1] == '>') {
            p = q + 2;
            return PdfScan::Done;
        }
        if (d[q] != '/') return PdfScan::Bad;
        const size_t keyEnd = regularEnd(d, q + 1);
        const std::string_view key = d.substr(q + 1, keyEnd - q - 1);
        const size_t valueAt = pdfSkipSpace(d, keyEnd);
        q = valueAt;
        const PdfScan s = pdfSkipObject(d, q);
        if (s != PdfScan::Done) return s;
        // Entries past the limit are still scanned, so p ends up behind the real ">>".
        if (entries.size() < maxEntries) entries.push_back({key, d.substr(valueAt, q - valueAt)});
    }
}

std::string_view pdfValue(const std::vector<PdfEntry>& entries, std::string_view key) {
    // With duplicate keys the first one wins; an absent key gives an empty view.
    for (const PdfEntry& e : entries)
        if (e.Key == key) return e.Value;
    return {};
}

bool pdfUnsigned(std::string_view value, uint64_t& v) {
    if (!value.empty() && value[0] == '+') value.remove_prefix(1);
    if (!allDigits(value)) return false;
    size_t i = 0;
    while (i + 1 < value.size() && value[i] == '0') ++i;
    // Leading zeros don't count towards maxDigits, and the last digit is kept: "0000000016"
    // becomes "16" and "000" becomes "0".
    value.remove_prefix(i);
    if (value.size() > maxDigits) return false;
    v = 0;
    for (char c : value) v = v * 10 + static_cast<uint64_t>(c - '0');
    return true;
}

bool pdfReference(std::string_view value, uint64_t& number) {
    size_t p = 0;
    uint64_t generation = 0;
    if (!pdfUnsignedAt(value, p, number) || !pdfUnsignedAt(value, p, generation) || !pdfKeywordAt(value, p, "R"))
        return false;
    // Nothing but white space or comments may follow, so "12 0 R" gives 12 and "12 0 R 5" is
    // refused.
    return pdfSkipSpace(value, p) == value.size();
}

bool pdfIsName(std::string_view value, std::string_view name) {
    return !value.empty() && value[0] == '/' && value.substr(1) == name;
}

bool pdfUnsignedArray(std::string_view value, std::vector<uint64_t>& out, size_t max) {
    out.clear();
    if (value.size() < 2 || value.front() != '[' || value.back() != ']') return false;
    const std::string_view inner = value.substr(1, value.size() - 2);
    size_t p = pdfSkipSpace(inner, 0);
    while (p < inner.size()) {
        uint64_t v = 0;
        // Exactly max numbers are accepted; one more fails the whole array rather than cutting it,
        // as does any element that is not an unsigned integer.
        if (out.size() == max || !pdfUnsignedAt(inner, p, v)) return false;
        out.push_back(v);
        p = pdfSkipSpace(inner, p);
    }
    return true;
}
