// The frames of an ID3 version 2 tag, wherever it stands: at the start of an
// MP3 (whose exact reading it is), or inside an AIFF or WAV chunk and in front
// of FLAC or AAC audio (read for the readable reading alone). Raw values are
// the bytes, trimmed: the text-encoding byte of a frame is not interpreted and
// nothing is converted. The decoded reading follows the encoding byte and adds
// the genre, track, album artist, composer and cover type.
#include "extractors/id3/id3reader.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "extractors/id3/id3genre.h"
#include "extractors/id3/id3tag.h"
#include "extractors/source/heavyfile.h"
#include "extractors/text/textdecode.h"
#include "platform/text.h"

namespace {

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

// Frames only the decoded reading shows: ID3v2.4 frames §4.2.1 (TCON, TPE2,
// TCOM), §4.2.2 (TRCK) and §4.14 (APIC).
constexpr std::array<FrameKey, 4> readableTextFrames = {{
    {"TCON", "Genre"},
    {"TRCK", "Track"},
    {"TPE2", "Album Artist"},
    {"TCOM", "Composer"},
}};

// ID3v2.2 §4: three-letter identifiers, read as the frames they became in 2.3.
constexpr std::array<FrameKey, 10> v22Frames = {{
    {"TT2", "TIT2"},
    {"TP1", "TPE1"},
    {"TAL", "TALB"},
    {"TYE", "TYER"},
    {"COM", "COMM"},
    {"TCO", "TCON"},
    {"TRK", "TRCK"},
    {"TP2", "TPE2"},
    {"TCM", "TCOM"},
    {"PIC", "PIC"},
}};

// NUL bytes off both ends first, then Unicode white space off both ends; a NUL
// that only becomes an end in the second step stays.
std::string trimValue(std::string_view s) {
    const size_t first = s.find_first_not_of('\0');
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of('\0');
    return platform::trimSpace(s.substr(first, last - first + 1));
}

template <size_t N>
const char* lookUp(const std::array<FrameKey, N>& table, std::string_view id) {
    for (const FrameKey& f : table)
        if (id == f.Id) return f.Key;
    return nullptr;
}

const char* keyOfFrame(std::string_view id) { return lookUp(frameKeys, id); }

// What a frame body costs while it is read, per byte: a version 2.4 list of
// one-letter texts ("a", NUL, ...) holds a string of its own per two bytes.
constexpr uint64_t textListCost = 16;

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
// only, or with several (version 2.4 allows a list) every non-empty one.
// next receives where the first text's terminator ends.
std::vector<std::string> decodeTextList(std::string_view body, size_t from, uint8_t enc, bool several,
                                        size_t* next = nullptr) {
    const bool wide = isWide(enc);
    bool bigEndian = enc == encUtf16be;
    std::vector<std::string> out;
    for (size_t at = from;;) {
        const size_t end = terminatorAt(body, at, wide);
        if (next) {
            *next = std::min(body.size(), end + (wide ? 2 : 1));
            next = nullptr;
        }
        std::string value = platform::trimSpace(decodeText(body.substr(at, end - at), enc, bigEndian));
        if (!value.empty()) out.push_back(std::move(value));
        if (!several || end >= body.size()) return out;
        at = end + (wide ? 2 : 1);
    }
}

std::string joined(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) {
        if (v.empty()) continue;
        if (!out.empty()) out += " / ";
        out += v;
    }
    return out;
}

std::string decodeTexts(std::string_view body, size_t from, uint8_t enc, bool several, size_t* next = nullptr) {
    return joined(decodeTextList(body, from, enc, several, next));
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

std::string_view textOf(const std::vector<uint8_t>& b) {
    return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

// What the decoded reading keeps of the tag besides the frames' keys.
struct ReadableTag {
    bool PictureSeen = false;
};

// The head of an attached picture's body: ID3v2.4 frames §4.14 gives the
// encoding and a MIME type ended by a NUL; ID3v2.2 §4.15 a three-letter image
// format in its place. Only these first bytes are read, never the picture.
std::string pictureMime(ByteSource& src, uint64_t bodyOff, uint32_t size, bool v22) {
    constexpr size_t longestMime = 64;
    uint8_t head[1 + longestMime + 1];
    const size_t n = std::min<size_t>(size, sizeof head);
    if (!src.read(bodyOff, head, n) || n < 1) return {};
    const std::string_view text(reinterpret_cast<const char*>(head + 1), n - 1);
    if (v22) {
        if (text.size() < 3) return {};
        const std::string format = platform::toUpper(text.substr(0, 3));
        if (format == "JPG") return "image/jpeg";
        if (format == "PNG") return "image/png";
        return {};
    }
    const size_t end = text.find('\0');
    if (end == std::string_view::npos) return {};
    return platform::trimSpace(decode::latin1(text.substr(0, end)));
}

// A frame that only the decoded reading shows; id is the version 2.3 form.
void readableFrame(ByteSource& src, std::string_view id, uint64_t bodyOff, uint32_t size, uint8_t major, Info& decoded,
                   ReadableTag& tag) {
    if (id == "APIC" || id == "PIC") {
        if (tag.PictureSeen) return;
        tag.PictureSeen = true;
        if (std::string mime = pictureMime(src, bodyOff, size, id == "PIC"); !mime.empty())
            decoded["Picture MIME Type"] = std::move(mime);
        return;
    }
    const char* key = lookUp(readableTextFrames, id);
    if (!key) return;
    HeavyFilePermit permit;
    permit.holding(uint64_t{size} * textListCost);
    std::vector<uint8_t> b;
    if (!src.bytes(bodyOff, size, b) || b.empty() || b[0] > encUtf8) return;
    std::vector<std::string> values = decodeTextList(textOf(b), 1, b[0], major == 4);
    if (id == "TCON")
        for (std::string& v : values) v = tconGenre(v);
    if (std::string text = joined(values); !text.empty()) decoded[key] = std::move(text);
}

// ID3v2.2 §3.2: six-byte frame headers, read for the decoded reading alone
// (the raw reading walks every version with ten-byte headers).
void walkV22Frames(ByteSource& src, const Id3TagHeader& tag, Info& decoded) {
    ReadableTag readable;
    walkId3Frames(src, tag, FrameWalkRules{}, [&](const Id3Frame& f) {
        if (!f.Whole) {
            if (f.Id == "PIC" && f.Size <= tag.DeclaredEnd - f.BodyOff)
                readableFrame(src, "PIC", f.BodyOff, f.Size, 2, decoded, readable);
            return false;
        }
        if (const char* id = lookUp(v22Frames, f.Id)) {
            const char* key = lookUp(frameKeys, id);
            HeavyFilePermit permit;
            permit.holding(uint64_t{f.Size} * textListCost);
            std::vector<uint8_t> body;
            std::string text;
            if (!key)
                readableFrame(src, id, f.BodyOff, f.Size, 2, decoded, readable);
            else if (src.bytes(f.BodyOff, f.Size, body) && decodeFrame(id, textOf(body), 2, text))
                decoded[key] = std::move(text);
        }
        return true;
    });
}

// The raw reading's walk: ten-byte headers in every version, any four bytes
// an identifier, as the exact reading has always taken them.
FrameWalkRules exactRules() {
    FrameWalkRules r;
    r.TenByteHeadersIn22 = true;
    r.StopAtPadding = false;
    r.RequireFrameId = false;
    return r;
}

}  // namespace

std::string trimId3Value(std::string_view s) { return trimValue(s); }

uint64_t readId3v2(ByteSource& src, uint64_t start, uint64_t limit, Info& info, Info& decoded) {
    Id3TagHeader tag;
    // A stray top bit in one of the size's bytes is ignored rather than rejected.
    if (!readTagHeader(src, start, limit, TagSizeReading::IgnoreTopBits, tag)) return start;
    const uint8_t major = tag.Major;
    info["ID3 Version"] = "2." + std::to_string(major);
    decoded["ID3 Version"] = info["ID3 Version"];

    // ID3v2.2 §3.1: the compression bit; no scheme was ever defined for it.
    constexpr uint8_t v22Compressed = 0x40;
    if (major == 2 && !(tag.Flags & v22Compressed)) walkV22Frames(src, tag, decoded);

    ReadableTag readable;
    walkId3Frames(src, tag, exactRules(), [&](const Id3Frame& f) {
        if (!f.Whole) {
            // A cover larger than the bound: its MIME type lies in its first bytes.
            if (f.Id == "APIC" && major != 2 && f.Size <= tag.DeclaredEnd - f.BodyOff)
                readableFrame(src, f.Id, f.BodyOff, f.Size, major, decoded, readable);
            return false;
        }
        if (const char* key = keyOfFrame(f.Id)) {
            HeavyFilePermit permit;
            permit.holding(uint64_t{f.Size} * textListCost);
            std::vector<uint8_t> body;
            if (!src.bytes(f.BodyOff, f.Size, body)) return false;
            info[key] = trimValue(textOf(body));
            // A version 2.2 tag's frames were decoded by its own walk.
            if (major != 2 && !decodeFrame(f.Id, textOf(body), major, decoded[key])) decoded[key] = info[key];
        } else if (major != 2) {
            readableFrame(src, f.Id, f.BodyOff, f.Size, major, decoded, readable);
        }
        return true;
    });
    return tag.Behind;
}
