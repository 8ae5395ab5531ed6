/*
 * Escapes control characters as \xNN, except line feed and tab, and bytes that are not valid
 * UTF-8. Input may be cut anywhere: feed keeps an incomplete last character in pending_ and puts
 * it before the next piece, and finish escapes what never got completed.
 */
#include "cli/terminal.h"

#include "platform/text.h"

namespace {

void appendEscaped(std::string& out, unsigned char b) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 15];
}

// Whether s[i..] is the start of a UTF-8 character that more bytes could complete.
bool incompleteCharacter(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Bytes that cannot start a character, such as 0x80, 0xC0 or 0xF5, give 0 and are escaped at
    // once instead of waiting for more.
    const size_t len = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    if (len == 0 || s.size() - i >= len) return false;
    for (size_t k = i + 1; k < s.size(); ++k)
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return false;
    return true;
}

}  // namespace

std::string TerminalFilter::feed(std::string_view data) {
    std::string in = std::move(pending_);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    pending_.clear();
    in.append(data);
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F)
                appendEscaped(out, b);
            else
                out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t cp;
        const size_t n = platform::decodeUtf8(in, i, cp);
        if (n == 0) {
            if (incompleteCharacter(in, i)) {
                pending_ = in.substr(i);
                break;
            }
            // Only this one byte is given up; decoding starts again at the next.
            appendEscaped(out, b);
            ++i;
        } else if (cp >= 0x80 && cp <= 0x9F) {
            // These are control characters too, in two bytes: U+009B comes out as \xc2\x9b.
            for (size_t k = 0; k < n; ++k) appendEscaped(out, static_cast<unsigned char>(in[i + k]));
            i += n;
        } else {
            out.append(in, i, n);
            i += n;
        }
    }
    return out;
}

std::string TerminalFilter::finish() {
    std::string out;
    for (const char c : pending_) appendEscaped(out, static_cast<unsigned char>(c));
    pending_.clear();
    return out;
}

std::string escapeForTerminal(std::string_view text) {
    TerminalFilter f;
    return f.feed(text) + f.finish();
}
