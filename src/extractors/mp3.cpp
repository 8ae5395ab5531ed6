// ID3 version 2 text frames at the start of the file and the ID3 version 1
// trailer at its end. Raw values are the bytes, trimmed: the text-encoding
// byte of a frame is not interpreted and nothing is converted. The decoded
// reading follows the encoding byte.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "extractors/bytes.h"
#include "extractors/bytesource.h"
#include "extractors/extractors.h"
#include "extractors/textdecode.h"
#include "platform/text.h"

namespace {

constexpr uint64_t id3Limit = 2ull << 20;

// ID3v2.4 structure §3.1: "ID3", version, revision, flags, synchsafe size.
constexpr size_t tagHeaderSize = 10;
constexpr uint8_t flagExtendedHeader = 0x40;
// ID3v2.4 structure §4: identifier, size, flags.
constexpr size_t frameHeaderSize = 10;

struct FrameKey {
    const char* Id;
    const char* Key;
};
// Text frames of ID3v2.4 frames §4.2 and the comment frame of §4.10; TYER is
// the year frame of ID3v2.3 §4.2.1, which TDRC replaced.
constexpr std::array<FrameKey, 6> frameKeys = {{
    {"COMM", "Comment"},
    {"TIT2", "Title"},
    {"TPE1", "Artist"},
    {"TALB", "Album"},
    {"TDRC", "Year"},
    {"TYER", "Year"},
}};

// ID3v1: "TAG" and five fixed fields in the file's last 128 bytes; the genre
// byte at 127 is not read.
constexpr size_t trailerSize = 128;
struct TrailerField {
    size_t Offset;
    size_t Length;
    const char* Key;
};
constexpr std::array<TrailerField, 5> trailerFields = {{
    {3, 30, "Title"},
    {33, 30, "Artist"},
    {63, 30, "Album"},
    {93, 4, "Year"},
    {97, 30, "Comment"},
}};

// NUL bytes off both ends first, then Unicode white space off both ends; a NUL
// that only becomes an end in the second step stays.
std::string trimValue(std::string_view s) {
    const size_t first = s.find_first_not_of('\0');
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of('\0');
    return platform::trimSpace(s.substr(first, last - first + 1));
}

const char* keyOfFrame(const uint8_t* id) {
    for (const FrameKey& f : frameKeys)
        if (std::memcmp(id, f.Id, 4) == 0) return f.Key;
    return nullptr;
}

// ID3v2.4 structure §4: the encoding byte in front of a text.
enum : uint8_t { encLatin1 = 0, encUtf16 = 1, encUtf16be = 2, encUtf8 = 3 };

bool isWide(uint8_t enc) { return enc == encUtf16 || enc == encUtf16be; }

// Where the text starting at from ends: at its terminator (a NUL byte, or a
// NUL code unit in UTF-16), or at the end of the body.
size_t terminatorAt(std::string_view s, size_t from, bool wide) {
    if (!wide) return std::min(s.find('\0', from), s.size());
    for (size_t i = from; i + 1 < s.size(); i += 2)
        if (s[i] == '\0' && s[i + 1] == '\0') return i;
    return s.size();
}

// One text in the frame's encoding. A UTF-16 text follows its byte-order
// mark; without one it keeps the order of the text before it in the frame,
// little-endian for the first, as Windows writers leave it out.
std::string decodeText(std::string_view t, uint8_t enc, bool& bigEndian) {
    if (enc == encLatin1) return decode::latin1(t);
    if (enc == encUtf8) return decode::utf8(t);
    if (t.size() >= 2 && (t.substr(0, 2) == "\xFF\xFE" || t.substr(0, 2) == "\xFE\xFF")) {
        bigEndian = t[0] == '\xFE';
        t.remove_prefix(2);
    }
    return decode::utf16(t, bigEndian);
}

// The texts of a frame body from from on, each decoded and trimmed: the first
// only, or with several (version 2.4 allows a list) every non-empty one
// joined with " / ". next receives where the first text's terminator ends.
std::string decodeTexts(std::string_view body, size_t from, uint8_t enc, bool several, size_t* next = nullptr) {
    const bool wide = isWide(enc);
    bool bigEndian = enc == encUtf16be;
    std::string out;
    for (size_t at = from;;) {
        const size_t end = terminatorAt(body, at, wide);
        if (next) {
            *next = std::min(body.size(), end + (wide ? 2 : 1));
            next = nullptr;
        }
        const std::string value = platform::trimSpace(decodeText(body.substr(at, end - at), enc, bigEndian));
        if (!value.empty()) {
            if (!out.empty()) out += " / ";
            out += value;
        }
        if (!several || end >= body.size()) return out;
        at = end + (wide ? 2 : 1);
    }
}

// A frame body in the decoded reading; false when it cannot be decoded (no
// encoding byte, an unknown one, a comment too short for its language).
bool decodeFrame(std::string_view id, std::string_view body, uint8_t major, std::string& out) {
    if (body.empty() || uint8_t(body[0]) > encUtf8) return false;
    const auto enc = uint8_t(body[0]);
    if (id != "COMM") {
        out = decodeTexts(body, 1, enc, major == 4);
        return true;
    }
    // ID3v2.4 frames §4.10: encoding, language, description, text.
    constexpr size_t descriptionAt = 4;
    if (body.size() < descriptionAt) return false;
    size_t textAt = body.size();
    const std::string description = decodeTexts(body, descriptionAt, enc, false, &textAt);
    if (terminatorAt(body, descriptionAt, isWide(enc)) >= body.size()) {
        // No terminator: what there is is the text, with no description.
        out = description;
        return true;
    }
    const std::string text = decodeTexts(body, textAt, enc, false);
    out = description.empty() ? text : description + ": " + text;
    return true;
}

bool isFrameId(const uint8_t* id) {
    for (int i = 0; i < 4; ++i)
        if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9'))) return false;
    return true;
}

// Where the first frame starts: behind the header, and behind the extended
// header when the flags announce one. Returns false when that does not fit.
bool firstFrameOffset(ByteSource& src, uint8_t major, uint8_t flags, uint64_t tagEnd, uint64_t& off) {
    off = tagHeaderSize;
    if (!(flags & flagExtendedHeader) || (major != 3 && major != 4)) return true;
    uint8_t b[4];
    if (off > tagEnd || 4 > tagEnd - off || !src.read(off, b, 4)) return false;
    uint64_t extSize;
    if (major == 3) {
        // ID3v2.3 §3.2: a plain big-endian size that does not count itself.
        extSize = uint64_t{4} + u32be(b);
    } else {
        // Some 2.4 writers set the flag without writing the extended header:
        // a frame identifier where its size would stand means the frames start here.
        if (isFrameId(b)) return true;
        // ID3v2.4 structure §3.2: a synchsafe size of the whole extended
        // header, never fewer than six bytes.
        uint32_t v;
        if (!synchsafe32(b, v) || v < 6) return false;
        extSize = v;
    }
    if (extSize > tagEnd - off) return false;
    off += extSize;
    return true;
}

enum class WalkEnd { Clean, Broken, Other };

// Walks the frame headers only, to judge one reading of the frame sizes:
// Clean when it reaches the padding (a zero byte where an identifier would
// start) or the tag's end through valid identifiers; Broken when it meets an
// invalid identifier or, read synchsafe, a size byte with its top bit set.
WalkEnd walkFrameHeaders(ByteSource& src, uint64_t off, uint64_t tagEnd, bool synchsafe) {
    while (off < tagEnd) {
        uint8_t fh[frameHeaderSize];
        if (frameHeaderSize > tagEnd - off) {
            uint8_t first;
            return src.read(off, &first, 1) && first == 0 ? WalkEnd::Clean : WalkEnd::Other;
        }
        if (!src.read(off, fh, frameHeaderSize)) return WalkEnd::Other;
        if (fh[0] == 0) return WalkEnd::Clean;
        if (!isFrameId(fh)) return WalkEnd::Broken;
        uint32_t size;
        if (synchsafe) {
            if (!synchsafe32(fh + 4, size)) return WalkEnd::Broken;
        } else {
            size = u32be(fh + 4);
        }
        const uint64_t bodyOff = off + frameHeaderSize;
        if (size == 0 || size > tagEnd - bodyOff) return WalkEnd::Other;
        off = bodyOff + size;
    }
    return WalkEnd::Clean;
}

// Frame sizes of a 2.4 tag are synchsafe, but iTunes and others wrote plain
// 32-bit sizes under that version for years. As the mature readers do, the
// form is decided once per tag: plain only when the synchsafe walk breaks and
// the plain one gets through.
bool plainSizesIn24(ByteSource& src, uint64_t off, uint64_t tagEnd) {
    return walkFrameHeaders(src, off, tagEnd, true) == WalkEnd::Broken &&
           walkFrameHeaders(src, off, tagEnd, false) == WalkEnd::Clean;
}

void parseId3v2(ByteSource& src, Info& info, Info& decoded) {
    uint8_t h[tagHeaderSize];
    if (!src.read(0, h, tagHeaderSize) || std::memcmp(h, "ID3", 3) != 0) return;
    const uint8_t major = h[3];
    info["ID3 Version"] = "2." + std::to_string(major);
    decoded["ID3 Version"] = info["ID3 Version"];

    // The tag size is synchsafe (ID3v2.4 structure §3.1); a stray top bit in
    // one of its bytes is ignored rather than rejected.
    const uint32_t tagSize = (h[6] & 0x7Fu) << 21 | (h[7] & 0x7Fu) << 14 | (h[8] & 0x7Fu) << 7 | (h[9] & 0x7Fu);
    const uint64_t tagEnd = std::min<uint64_t>(uint64_t{tagSize} + tagHeaderSize, src.size());

    uint64_t off;
    if (!firstFrameOffset(src, major, h[5], tagEnd, off)) return;
    const bool synchsafeSizes = major == 4 && !plainSizesIn24(src, off, tagEnd);
    while (off <= tagEnd && frameHeaderSize <= tagEnd - off) {
        uint8_t fh[frameHeaderSize];
        if (!src.read(off, fh, frameHeaderSize)) return;
        uint32_t size;
        if (synchsafeSizes) {
            // ID3v2.4 structure §4: frame sizes are synchsafe from 2.4 on.
            if (!synchsafe32(fh + 4, size)) return;
        } else {
            size = u32be(fh + 4);
        }
        // A zero size is padding behind the last frame; a size with its top
        // bit set is garbage.
        if (size == 0 || size >= 0x80000000u) return;
        const uint64_t bodyOff = off + frameHeaderSize;
        if (size > tagEnd - bodyOff) return;
        if (const char* key = keyOfFrame(fh)) {
            std::vector<uint8_t> body;
            if (!src.bytes(bodyOff, size, body)) return;
            const std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
            info[key] = trimValue(bytes);
            if (!decodeFrame(std::string_view(reinterpret_cast<const char*>(fh), 4), bytes, major, decoded[key]))
                decoded[key] = info[key];
        }
        off = bodyOff + size;
    }
}

// The trailer sits at the real end of the file, past the 2 MiB bound. An
// empty field fills a key only where the version 2 tag left it unset, so that
// a blank version 1 title does not erase a version 2 one. Decoded, a field is
// ISO-8859-1 up to its first NUL, and the same rule holds over those texts.
void parseId3v1(ByteSource& src, Info& info, Info& decoded) {
    const uint64_t fileSize = src.fileSize();
    if (fileSize < trailerSize) return;
    uint8_t t[trailerSize];
    if (!src.readFromFile(fileSize - trailerSize, t, trailerSize) || std::memcmp(t, "TAG", 3) != 0) return;
    for (const TrailerField& f : trailerFields) {
        const std::string_view field(reinterpret_cast<const char*>(t + f.Offset), f.Length);
        std::string value = trimValue(field);
        if (!value.empty() || !info.count(f.Key)) info[f.Key] = std::move(value);
        std::string text = platform::trimSpace(decode::latin1(field.substr(0, field.find('\0'))));
        if (!text.empty() || !decoded.count(f.Key)) decoded[f.Key] = std::move(text);
    }
}

}  // namespace

void parseMP3(Reader& r, Info& info) {
    Info decoded;
    parseMP3(r, info, decoded);
}

void parseMP3(Reader& r, Info& info, Info& decoded) {
    ByteSource src(r, id3Limit);
    parseId3v2(src, info, decoded);
    parseId3v1(src, info, decoded);
}
