#include "extractors/pdf/pdfstring.h"

#include "extractors/text/textdecode.h"

namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// White space of PDF 1.7 §7.2.2, NUL included.
bool isWhite(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Two digits at text[at] within [lo, hi].
bool twoDigits(std::string_view text, size_t at, int lo, int hi, int& v) {
    if (at + 2 > text.size() || !isDigit(text[at]) || !isDigit(text[at + 1])) return false;
    v = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return v >= lo && v <= hi;
}

void appendTwo(std::string& out, int v) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

}  // namespace

bool pdfLiteralString(std::string_view data, size_t open, std::string& bytes) {
    bytes.clear();
    int depth = 1;
    size_t i = open + 1;
    while (i < data.size()) {
        const char c = data[i++];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return true;
        } else if (c == '\r') {
            // An unescaped end of line, whichever form, is one line feed.
            if (i < data.size() && data[i] == '\n') ++i;
            bytes += '\n';
            continue;
        } else if (c == '\\') {
            if (i >= data.size()) return false;
            const char e = data[i++];
            switch (e) {
            case 'n': bytes += '\n'; break;
            case 'r': bytes += '\r'; break;
            case 't': bytes += '\t'; break;
            case 'b': bytes += '\b'; break;
            case 'f': bytes += '\f'; break;
            case '\r':
                // A backslash before an end of line continues the string.
                if (i < data.size() && data[i] == '\n') ++i;
                break;
            case '\n': break;
            default:
                if (isOctal(e)) {
                    // One to three octal digits; overflow past a byte is dropped.
                    unsigned v = unsigned(e - '0');
                    for (int k = 0; k < 2 && i < data.size() && isOctal(data[i]); ++k)
                        v = v * 8 + unsigned(data[i++] - '0');
                    bytes += static_cast<char>(v & 0xFF);
                } else {
                    // \( \) \\ and any other character: the backslash is dropped.
                    bytes += e;
                }
            }
            continue;
        }
        bytes += c;
    }
    return false;
}

bool pdfHexString(std::string_view data, size_t open, std::string& bytes) {
    bytes.clear();
    size_t i = open + 1;
    if (i < data.size() && data[i] == '<') return false;
    int high = -1;
    for (; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '>') {
            // An odd last digit stands for its high half.
            if (high >= 0) bytes += static_cast<char>(high << 4);
            return true;
        }
        if (isWhite(c)) continue;
        const int v = hexValue(c);
        if (v < 0) return false;
        if (high < 0) {
            high = v;
        } else {
            bytes += static_cast<char>(high << 4 | v);
            high = -1;
        }
    }
    return false;
}

std::string pdfText(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return decode::utf16(bytes.substr(2), true);
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return decode::utf8(bytes.substr(3));
    return decode::pdfDoc(bytes);
}

bool pdfDate(std::string_view text, std::string& out) {
    size_t at = 0;
    if (text.substr(0, 2) == "D:") at = 2;
    if (at + 4 > text.size()) return false;
    for (size_t k = 0; k < 4; ++k)
        if (!isDigit(text[at + k])) return false;
    std::string s(text.substr(at, 4));
    at += 4;

    // Month, day, hour, minute, second: each present only behind the one before.
    static constexpr struct {
        int Lo, Hi;
        const char* Before;
    } fields[] = {{1, 12, "-"}, {1, 31, "-"}, {0, 23, " "}, {0, 59, ":"}, {0, 59, ":"}};
    int given = 0;
    for (const auto& f : fields) {
        int v;
        if (!twoDigits(text, at, f.Lo, f.Hi, v)) break;
        s += f.Before;
        appendTwo(s, v);
        at += 2;
        ++given;
    }
    if (given < 5 && at < text.size() && isDigit(text[at])) return false;  // a field out of range
    if (given >= 3)
        for (int k = given; k < 5; ++k) s += ":00";

    // An offset belongs to a time of day: behind a year or a month, "-05"
    // would be a month or a day written with a separator, not an offset.
    if (given >= 3 && at < text.size() && (text[at] == 'Z' || text[at] == '+' || text[at] == '-')) {
        const char sign = text[at] == '-' ? '-' : '+';
        int hh = 0, mm = 0;
        ++at;
        if (twoDigits(text, at, 0, 23, hh)) {
            at += 2;
            if (at < text.size() && text[at] == '\'') ++at;
            if (twoDigits(text, at, 0, 59, mm)) {
                at += 2;
                if (at < text.size() && text[at] == '\'') ++at;
            }
        } else if (text[at - 1] != 'Z') {
            return false;
        }
        s += ' ';
        s += sign;
        appendTwo(s, hh);
        s += ':';
        appendTwo(s, mm);
    }
    while (at < text.size() && isWhite(text[at])) ++at;
    if (at != text.size()) return false;
    out = std::move(s);
    return true;
}
