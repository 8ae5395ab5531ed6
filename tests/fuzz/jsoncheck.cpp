/*
 * Parses JSON strictly, so that text which breaks the grammar is refused instead of repaired.
 * parseJson first checks the whole text as UTF-8, then a recursive descent parser fills a tree of
 * JsonValue and demands that nothing follows the value. Callers look up members in that tree and
 * use losslessBytes to turn a field back into its original bytes, whether it was written as a
 * string or as base64.
 */
#include "jsoncheck.h"

#include <cstdint>

// Names and Values run in parallel, so one index serves both. With a repeated name the first one
// wins. The pointer leads into this value and lasts only as long as Values is left unchanged.
const JsonValue* JsonValue::member(std::string_view name) const {
    for (size_t i = 0; i < Names.size(); ++i)
        if (Names[i] == name) return &Values[i];
    return nullptr;
}

bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte tells how many continuation bytes follow. C0 and C1 could only start
        // overlong forms, and F5 and above would pass 0x10FFFF, so none of them is accepted.
        if (c >= 0xC2 && c <= 0xDF)
            n = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3, cp = c & 0x07;
        else
            return false;
        if (n > s.size() - i - 1) return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = cp << 6 | (b & 0x3F);
        }
        // Refuses overlong forms, values past the Unicode range and surrogates: ED A0 80 has a
        // valid shape but decodes to 0xD800. Two-byte forms need no check, as a lead of C2 already
        // gives at least 0x80.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

namespace {

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For example 0xE9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Holds a cursor that only moves forward over text it does not own, so both the text and the error
// string must outlive the parser. Call value() once for the whole tree, then end().
class Parser {
public:
    Parser(std::string_view t, std::string& why) : t_(t), why_(why) {}

    // The depth limit bounds the recursion through object() and array(). A number inside 32 arrays
    // is read at depth 32 and passes; inside 33 it fails.
    bool value(JsonValue& v, int depth) {
        if (depth > 32) return fail("nested too deep");
        space();
        if (p_ >= t_.size()) return fail("value expected");
        const char c = t_[p_];
        if (c == '{') return object(v, depth);
        if (c == '[') return array(v, depth);
        if (c == '"') {
            v.Type = JsonValue::Kind::String;
            return string(v.Text);
        }
        if (c == '-' || (c >= '0' && c <= '9')) return number(v);
        for (const char* lit : {"null", "true", "false"}) {
            const std::string_view l(lit);
            // Only the literal's own letters are compared. In "nullx" the x is left over, and
            // fails in the caller that expects a comma, a bracket or the end.
            if (t_.substr(p_, l.size()) == l) {
                v.Type = l == "null" ? JsonValue::Kind::Null : JsonValue::Kind::Bool;
                v.Text = l;
                p_ += l.size();
                return true;
            }
        }
        return fail("unknown value");
    }
    bool end() {
        space();
        return p_ == t_.size() || fail("text after the value");
    }

private:
    // Returns false so that a caller can record the reason and give up in one expression.
    bool fail(const char* what) {
        why_ = std::string(what) + " at byte " + std::to_string(p_);
        return false;
    }
    void space() {
        while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
    }
    // Skips the space even when the character does not match, so a failure reported next points at
    // the offending byte.
    bool eat(char c) {
        space();
        if (p_ < t_.size() && t_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool object(JsonValue& v, int depth) {
        v.Type = JsonValue::Kind::Object;
        ++p_;
        // The empty object is settled here because the loop below insists on a member after every
        // comma; that is what refuses {"a":1,}.
        if (eat('}')) return true;
        do {
            space();
            std::string key;
            // A failure inside the key's string is overwritten by this more general message.
            if (p_ >= t_.size() || t_[p_] != '"' || !string(key)) return fail("member name expected");
            if (!eat(':')) return fail("':' expected");
            JsonValue item;
            if (!value(item, depth + 1)) return false;
            // Both lists grow together, and only after the value has parsed, which keeps their
            // indexes matched. Repeated names are all kept.
            v.Names.push_back(std::move(key));
            v.Values.push_back(std::move(item));
        } while (eat(','));
        return eat('}') || fail("'}' expected");
    }
    bool array(JsonValue& v, int depth) {
        v.Type = JsonValue::Kind::Array;
        ++p_;
        if (eat(']')) return true;
        do {
            JsonValue item;
            if (!value(item, depth + 1)) return false;
            v.Items.push_back(std::move(item));
        } while (eat(','));
        return eat(']') || fail("']' expected");
    }
    // The number is checked but kept as written, so a large 64-bit size is not rounded by a
    // conversion to floating point.
    bool number(JsonValue& v) {
        v.Type = JsonValue::Kind::Number;
        const size_t start = p_;
        auto digits = [&] {
            const size_t at = p_;
            while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
            return p_ > at;
        };
        if (t_[p_] == '-') ++p_;
        // A leading zero stands alone: "012" ends the number after the 0, and the digits left over
        // fail in the caller.
        if (p_ < t_.size() && t_[p_] == '0')
            ++p_;
        else if (!digits())
            return fail("digits expected");
        // The comma operator steps over the point before digits() runs, so "1." fails for want of
        // a fraction.
        if (p_ < t_.size() && t_[p_] == '.' && (++p_, !digits())) return fail("fraction expected");
        if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
            ++p_;
            if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
            if (!digits()) return fail("exponent expected");
        }
        v.Text = t_.substr(start, p_ - start);
        return true;
    }
    // On success the cursor lies just behind the four digits, where string() looks for the second
    // half of a surrogate pair.
    bool hex4(uint32_t& u) {
        if (t_.size() - p_ < 4) return false;
        u = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = t_[p_++];
            u <<= 4;
            if (c >= '0' && c <= '9')
                u |= c - '0';
            else if (c >= 'a' && c <= 'f')
                u |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                u |= c - 'A' + 10;
            else
                return false;
        }
        return true;
    }
    // Expects the cursor on the opening quote and leaves it behind the closing one. It appends to
    // out, so out should start empty.
    bool string(std::string& out) {
        ++p_;
        for (;;) {
            if (p_ >= t_.size()) return fail("string not closed");
            const auto c = static_cast<unsigned char>(t_[p_]);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return fail("raw control character in a string");
            // Bytes from 0x80 up are copied without a check because parseJson has already
            // validated the whole text.
            if (c != '\\') {
                out += static_cast<char>(c);
                ++p_;
                continue;
            }
            if (++p_ >= t_.size()) return fail("escape not finished");
            const char e = t_[p_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t u;
                if (!hex4(u)) return fail("bad \\u escape");
                if (u >= 0xDC00 && u <= 0xDFFF) return fail("lone low surrogate");
                if (u >= 0xD800 && u <= 0xDBFF) {
                    uint32_t low;
                    if (t_.substr(p_, 2) != "\\u") return fail("lone high surrogate");
                    p_ += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail("bad surrogate pair");
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, u);
                break;
            }
            default: return fail("unknown escape");
            }
        }
    }

    std::string_view t_;
    std::string& why_;
    // Index of the next unread byte. It never passes t_.size(), which keeps the substr calls from
    // throwing and the subtraction in hex4() from wrapping.
    size_t p_ = 0;
};

bool base64Decode(std::string_view in, std::string& out) {
    if (in.size() % 4 != 0) return false;
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    for (size_t i = 0; i < in.size(); i += 4) {
        const bool last = i + 4 == in.size();
        // Padding counts only in the last group. Elsewhere, or in the first two places of a group,
        // val() turns '=' down.
        const int pad = last ? (in[i + 3] == '=') + (in[i + 2] == '=') : 0;
        // One '=' must be the last character, so "QQ=A" is refused.
        if (pad == 1 && in[i + 2] == '=') return false;
        uint32_t v = 0;
        for (int k = 0; k < 4 - pad; ++k) {
            const int d = val(in[i + k]);
            if (d < 0) return false;
            // Four 6-bit digits fill 24 bits from the top. "TWE=" has the digits 19, 22 and 4,
            // which make 0x4D6100; with one pad the two bytes "Ma" come out.
            v |= static_cast<uint32_t>(d) << (18 - 6 * k);
        }
        out += static_cast<char>(v >> 16);
        if (pad < 2) out += static_cast<char>(v >> 8 & 0xFF);
        if (pad < 1) out += static_cast<char>(v & 0xFF);
    }
    return true;
}

}  // namespace

// Pass a fresh out, since the parser adds to what it holds. After a failure it may be partly
// filled, and why gives the reason.
bool parseJson(std::string_view text, JsonValue& out, std::string& why) {
    if (!validUtf8(text)) {
        why = "not valid UTF-8";
        return false;
    }
    Parser p(text, why);
    return p.value(out, 0) && p.end();
}

bool losslessBytes(const JsonValue& v, std::string& out) {
    out.clear();
    if (v.Type == JsonValue::Kind::String) {
        out = v.Text;
        return true;
    }
    // An object counts only with "base64" as its single member. The size is tested first, so that
    // index 0 exists.
    if (v.Type != JsonValue::Kind::Object || v.Names.size() != 1 || v.Names[0] != "base64" ||
        v.Values[0].Type != JsonValue::Kind::String)
        return false;
    return base64Decode(v.Values[0].Text, out);
}
