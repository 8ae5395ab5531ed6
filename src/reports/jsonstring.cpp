/*
 * Appends strings to JSON output in two ways. appendJsonString yields readable text and replaces
 * ill-formed bytes; appendJsonLossless checks the whole string first and falls back to base64 when
 * that replacement would lose bytes.
 */
#include "reports/jsonstring.h"

#include <cstdio>

#include "platform/text.h"

namespace {

bool validUtf8(const std::string& s) {
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        const size_t n = platform::decodeUtf8(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void appendHex4(std::string& out, unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", v & 0xFFFF);
    out += buf;
}

void appendBase64(std::string& out, const std::string& s) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    // Three bytes make four digits of 6 bits. The casts keep bytes from 0x80 up from turning
    // negative and spoiling the higher bits.
    for (; i + 2 < s.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(s[i]) << 16 | static_cast<unsigned char>(s[i + 1]) << 8 |
                           static_cast<unsigned char>(s[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    // One or two bytes are left, padded with zero bits and "=" to four characters: the single byte
    // 0xFF gives "/w==".
    if (i < s.size()) {
        const bool two = i + 1 < s.size();
        const unsigned v =
            static_cast<unsigned char>(s[i]) << 16 | (two ? static_cast<unsigned char>(s[i + 1]) << 8 : 0);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += two ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
}

}  // namespace

void appendJsonString(std::string& out, const std::string& s) {
    out += '"';
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t n = platform::decodeUtf8(s, i, cp);
        // An ill-formed sequence gives up one byte at a time, so the loop moves on. A length of 1
        // also tells this replacement from a real U+FFFD, which takes three bytes and is copied.
        if (n == 0) {
            cp = 0xFFFD;
            n = 1;
        }
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Controls, DEL, C1 and the two separators JavaScript takes as line ends.
            if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029)
                appendHex4(out, cp);
            else if (cp == 0xFFFD && n == 1)
                out += "\xEF\xBF\xBD";
            else
                out.append(s, i, n);
        }
        i += n;
    }
    out += '"';
}

// The bytes exactly: a string where they are valid UTF-8, else base64.
void appendJsonLossless(std::string& out, const std::string& s) {
    if (validUtf8(s)) {
        appendJsonString(out, s);
        return;
    }
    out += "{\"base64\":\"";
    // Needs no escaping, as base64 digits include neither quote nor backslash.
    appendBase64(out, s);
    out += "\"}";
}
