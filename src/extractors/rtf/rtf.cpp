// RTF 1.9.1: the "Information Group" (\info) and "User
// Properties" (\userprops): text fields in the document's ANSI code page
// (\ansicpg), with \'hh bytes and \uN characters, and time groups of
// \yr \mo \dy \hr \min \sec.
#include "extractors/rtf/rtf.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "extractors/ole2/ole2.h"
#include "extractors/source/bytesource.h"
#include "extractors/text/codepage.h"
#include "platform/text.h"

namespace {

// The information group follows the font, colour and style tables, which
// take some hundreds of KiB at most; the document's text is not read.
constexpr uint64_t rtfLimit = uint64_t{8} << 20;
// Caps the text of one field: textByte and textUnicode drop what comes past it, and the field
// keeps its beginning.
constexpr size_t maxFieldBytes = 64 << 10;
constexpr size_t maxUserProperties = 64;
// Group state (the \uc skip count) is kept this deep; deeper groups share it.
constexpr size_t maxTrackedDepth = 1024;
constexpr size_t chunkBytes = 16 << 10;
// How many bytes run still scans behind the closed information group.
constexpr uint64_t userPropsReach = 4096;

struct Destination {
    std::string_view Word;
    const char* Key;
};

// An empty key marks a field whose text is gathered and then dropped in endField.
constexpr std::array<Destination, 11> textFields{{
    {"title", "Title"},
    {"subject", "Subject"},
    {"author", "Author"},
    {"manager", "Manager"},
    {"company", "Company"},
    {"operator", "Last Modified By"},
    {"category", "Category"},
    {"keywords", "Keywords"},
    {"doccomm", "Description"},
    {"hlinkbase", "Hyperlink Base"},
    {"comment", ""},
}};

constexpr std::array<Destination, 3> timeFields{{
    {"creatim", "Created"},
    {"revtim", "Modified"},
    {"printim", "Last Printed"},
}};

constexpr std::array<Destination, 5> numberFields{{
    {"nofpages", "Pages"},
    {"nofwords", "Words"},
    {"nofchars", "Characters"},
    {"version", "Revision"},
    {"edmins", "Editing Time"},
}};

// Pads with leading zeros and turns negatives into 0: padded(7, 2) is "07" and padded(-3, 2) is
// "00". A longer number is not cut.
std::string padded(int64_t v, size_t width) {
    std::string d = std::to_string(v < 0 ? 0 : v);
    if (d.size() < width) d.insert(0, width - d.size(), '0');
    return d;
}

// A single pass over the bytes with pos_ as the cursor. Braces go to open and close, which keep
// depth_; backslashes go through controlAt to control; other bytes go to textByte. A known word at
// the right depth starts a field, its text gathers in bytes_ and text_, and the brace that closes
// the field's group has endField store the result in readable_.
class RtfReader {
public:
    RtfReader(ByteSource& src, Info& readable) : src_(src), readable_(readable) {}

    void run() {
        uint8_t c = 0;
        while (!done_ && !pastInfo() && byteAt(pos_, c)) {
            if (c == '{') {
                ++pos_;
                open();
            } else if (c == '}') {
                ++pos_;
                close();
            } else if (c == '\\') {
                controlAt();
            } else {
                ++pos_;
                // Raw line breaks only wrap the RTF source; a break in the text comes as \par or
                // \line.
                if (c != '\r' && c != '\n') textByte(c);
            }
        }
        if (!userName_.empty() && !userValue_.empty()) putUser();
    }

private:
    // One field is gathered at a time: control starts one only while this is None.
    enum class Field { None, Text, Time, UserName, UserValue };

    // The byte at off through a window that moves on as the reading does.
    bool byteAt(uint64_t off, uint8_t& c) {
        // On a miss the new window starts at off itself, so a token that crosses the old window's
        // end reads on without a gap. An empty window means the data has ended.
        if (off < chunkAt_ || off - chunkAt_ >= chunk_.size()) {
            chunkAt_ = off;
            chunk_ = src_.prefix(off, chunkBytes);
            if (chunk_.empty()) return false;
        }
        c = chunk_[static_cast<size_t>(off - chunkAt_)];
        return true;
    }

    void open() {
        ++depth_;
        if (ucStack_.size() < maxTrackedDepth) ucStack_.push_back(uc());
    }

    void close() {
        // A closing brace without an open group ends the reading, which also keeps the unsigned
        // depth_ from wrapping.
        if (depth_ == 0) {
            done_ = true;
            return;
        }
        // Only the brace of the field's own group ends it, so {\title A{\b B}} gives "AB".
        if (field_ != Field::None && depth_ == fieldDepth_) endField();
        // depth_ is at least 1 here, so a stored depth of 0, which stands for no open group, never
        // matches.
        if (depth_ == infoDepth_) {
            infoDepth_ = 0;
            infoEnd_ = pos_;
        }
        if (depth_ == userDepth_) {
            userDepth_ = 0;
            done_ = true;
        }
        // Groups deeper than maxTrackedDepth pushed nothing, so closing them must not pop an outer
        // group's count.
        if (depth_ <= maxTrackedDepth && !ucStack_.empty()) ucStack_.pop_back();
        --depth_;
    }

    // The information group comes once; behind it only the user properties
    // that writers put right after it are looked for.
    bool pastInfo() const {
        return infoSeen_ && infoDepth_ == 0 && userDepth_ == 0 && pos_ - infoEnd_ > userPropsReach;
    }

    size_t uc() const { return ucStack_.empty() ? 1 : ucStack_.back(); }

    void controlAt() {
        // RTF 1.9.1 "Control words": a backslash, letters, an optional
        // signed number, and one optional space. A token that the data ends
        // inside ends the reading.
        uint64_t p = pos_ + 1;
        uint8_t c = 0;
        if (!byteAt(p, c)) return end();
        // \'e9 becomes the byte 14 * 16 + 9 = 233, which flush later decodes by code page. With a
        // bad digit the whole token is passed over and adds no text.
        if (c == '\'') {
            uint8_t h = 0, l = 0;
            if (!byteAt(p + 1, h) || !byteAt(p + 2, l)) return end();
            pos_ = p + 3;
            const int hi = hex(h), lo = hex(l);
            if (hi >= 0 && lo >= 0) textByte(static_cast<uint8_t>(hi * 16 + lo));
            return;
        }
        if (!isLetter(c)) {
            pos_ = p + 1;
            if (c == '\\' || c == '{' || c == '}') textByte(c);
            if (c == '~') textUnicode(0xA0);
            return;
        }
        std::string word;
        while (byteAt(p, c) && isLetter(c) && word.size() < 32) {
            word += static_cast<char>(c);
            ++p;
        }
        bool negative = false, hasNumber = false;
        int64_t n = 0;
        if (byteAt(p, c) && c == '-') {
            negative = true;
            ++p;
        }
        // Ten digits keep n at 9999999999 or less, so the sum cannot overflow int64_t.
        for (int digits = 0; digits < 10 && byteAt(p, c) && c >= '0' && c <= '9'; ++digits, ++p) {
            n = n * 10 + (c - '0');
            hasNumber = true;
        }
        // This space belongs to the control word; a second one would be text.
        if (byteAt(p, c) && c == ' ') ++p;
        pos_ = p;
        control(word, hasNumber ? (negative ? -n : n) : 0, hasNumber);
    }

    void end() { done_ = true; }

    void control(std::string_view word, int64_t n, bool hasNumber) {
        if (word == "ansicpg" && hasNumber && n > 0)
            codePage_ = static_cast<uint32_t>(n);
        else if (word == "uc" && hasNumber && n >= 0 && !ucStack_.empty())
            ucStack_.back() = static_cast<size_t>(n);
        else if (word == "u" && hasNumber)
            unicode(n);
        else if (word == "info" && !infoSeen_) {
            infoSeen_ = true;
            infoDepth_ = depth_;
        } else if (word == "userprops" && !userSeen_) {
            userSeen_ = true;
            userDepth_ = depth_;
        } else if (infoDepth_ && (depth_ == infoDepth_ || depth_ == infoDepth_ + 1) && field_ == Field::None) {
            startInfoField(word, n, hasNumber);
        } else if (userDepth_ && depth_ == userDepth_ + 1 && field_ == Field::None) {
            if (word == "propname") startField(Field::UserName, "");
            if (word == "staticval") startField(Field::UserValue, "");
        } else if (field_ == Field::Time) {
            timePart(word, n);
        } else if (word == "par" || word == "line") {
            textByte('\n');
        } else if (word == "tab") {
            textByte('\t');
        }
    }

    void startInfoField(std::string_view word, int64_t n, bool hasNumber) {
        // Text and time fields need a group of their own directly inside \info; the numbers below
        // are also taken at the level of \info itself.
        if (depth_ == infoDepth_ + 1) {
            for (const Destination& d : textFields)
                if (word == d.Word) return startField(Field::Text, d.Key);
            for (const Destination& d : timeFields)
                if (word == d.Word) {
                    // Parts that the group leaves out stay 0 instead of keeping those of the
                    // previous time field.
                    time_.fill(0);
                    return startField(Field::Time, d.Key);
                }
        }
        for (const Destination& d : numberFields) {
            // RTF parameters are 32-bit at most.
            if (word != d.Word || !hasNumber || n < 0 || n > INT32_MAX) continue;
            const std::string_view key = d.Key;
            // \edmins counts minutes, so 90 is passed on as 5400 seconds.
            if (key == "Editing Time")
                readable_[d.Key] = editingTimeText(static_cast<uint64_t>(n) * 60);
            else if (!readable_.count(d.Key))
                readable_[d.Key] = std::to_string(n);
        }
    }

    // Remembers the depth whose closing brace ends the field, and clears skip_ so that a fallback
    // still due from earlier text cannot swallow the first characters.
    void startField(Field f, const char* key) {
        field_ = f;
        fieldDepth_ = depth_;
        key_ = key;
        bytes_.clear();
        text_.clear();
        skip_ = 0;
    }

    void endField() {
        // Bytes still waiting must be decoded before text_ is stored.
        flush();
        const Field f = field_;
        field_ = Field::None;
        if (f == Field::Time) {
            // \yr0 marks an unset time, as writers put one for a never printed document.
            if (time_[0] <= 0) return;
            // {\creatim\yr2024\mo3\dy7\hr9\min5} gives "2024-03-07T09:05:00".
            readable_.emplace(key_, padded(time_[0], 4) + "-" + padded(time_[1], 2) + "-" + padded(time_[2], 2) + "T" +
                                        padded(time_[3], 2) + ":" + padded(time_[4], 2) + ":" + padded(time_[5], 2));
        } else if (f == Field::UserName) {
            if (userName_.size() && userValue_.size()) putUser();
            userName_ = text_;
            userValue_.clear();
        } else if (f == Field::UserValue) {
            // The value completes the pair, so the property is stored at once, even with an empty
            // value; without a name putUser stores nothing.
            userValue_ = text_;
            putUser();
        } else if (!key_.empty() && !text_.empty()) {
            // The first of a repeated field stands: it is the document's own.
            readable_.emplace(key_, text_);
        }
    }

    // Both strings are cleared even when nothing is stored, so a value never attaches to a later
    // name.
    void putUser() {
        if (!userName_.empty() && users_ < maxUserProperties) {
            ++users_;
            readable_["Custom " + userName_] = userValue_;
        }
        userName_.clear();
        userValue_.clear();
    }

    void timePart(std::string_view word, int64_t n) {
        static constexpr std::array<std::string_view, 6> parts = {"yr", "mo", "dy", "hr", "min", "sec"};
        for (size_t i = 0; i < parts.size(); ++i)
            if (word == parts[i]) time_[i] = n;
    }

    // \uN: a signed 16-bit code unit; the next \uc characters stand in for it.
    void unicode(int64_t n) {
        if (field_ == Field::None || field_ == Field::Time) return;
        const uint32_t unit = static_cast<uint32_t>(n < 0 ? n + 65536 : n) & 0xFFFF;
        skip_ = uc();
        if (unit >= 0xD800 && unit < 0xDC00) {
            highSurrogate_ = unit;
            return;
        }
        char32_t cp = unit;
        if (unit >= 0xDC00 && unit < 0xE000) {
            if (!highSurrogate_) {
                // A low surrogate without a high one before it becomes the replacement character.
                cp = 0xFFFD;
            } else {
                // 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
            }
        }
        highSurrogate_ = 0;
        textUnicode(cp);
    }

    void textUnicode(char32_t cp) {
        if (field_ == Field::None || field_ == Field::Time) return;
        // The bytes gathered so far stand before this character, so they are decoded first to keep
        // the order.
        flush();
        if (text_.size() < maxFieldBytes) platform::appendUtf8(text_, cp);
    }

    void textByte(uint8_t b) {
        if (field_ == Field::None || field_ == Field::Time) return;
        // A \'hh counts as one character here, just like a plain byte.
        if (skip_ > 0) {
            --skip_;
            return;
        }
        if (bytes_.size() + text_.size() < maxFieldBytes) bytes_ += static_cast<char>(b);
    }

    // Bytes are decoded in runs and not singly, since a character can take two bytes in code pages
    // such as 932.
    void flush() {
        if (bytes_.empty()) return;
        text_ += decode::codePage(codePage_, bytes_);
        bytes_.clear();
    }

    static bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static int hex(uint8_t c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    ByteSource& src_;
    Info& readable_;
    std::vector<uint8_t> chunk_;
    // chunkAt_ is the offset of the window's first byte, pos_ that of the next byte to interpret.
    uint64_t chunkAt_ = 0, pos_ = 0;
    bool done_ = false;
    uint64_t infoEnd_ = 0;
    uint64_t depth_ = 0, infoDepth_ = 0, userDepth_ = 0, fieldDepth_ = 0;
    bool infoSeen_ = false, userSeen_ = false;
    std::vector<size_t> ucStack_;
    // Used until an \ansicpg names another page.
    uint32_t codePage_ = 1252;
    Field field_ = Field::None;
    // bytes_ holds text still in the document's code page, text_ what is already UTF-8.
    std::string key_, bytes_, text_, userName_, userValue_;
    size_t skip_ = 0, users_ = 0;
    // 0 while no high surrogate waits for its low half.
    uint32_t highSurrogate_ = 0;
    std::array<int64_t, 6> time_{};
};

}  // namespace

bool recognisesRtf(Reader&, ByteView head) { return head.has(0, 5) && std::memcmp(head.Data, "{\\rtf", 5) == 0; }

void parseRtf(Reader& r, Info& readable) {
    // Set before the reading, so it stands even when the document has no information group.
    readable["Format"] = "RTF document";
    ByteSource src(r, rtfLimit);
    RtfReader(src, readable).run();
}
