// ID3 version 2 text frames at the start of the file and the ID3 version 1
// trailer at its end. Raw values are the bytes, trimmed: the text-encoding
// byte of a frame is not interpreted and nothing is converted. The decoded
// reading follows the encoding byte, prefers version 2 over version 1, and
// adds the genre, track, album artist, composer, cover type and the first
// audio frame's properties.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "extractors/extractors.h"
#include "extractors/id3/id3genre.h"
#include "extractors/id3/id3tag.h"
#include "extractors/mp3/mpegaudio.h"
#include "extractors/source/bytes.h"
#include "extractors/source/bytesource.h"
#include "extractors/source/heavyfile.h"
#include "extractors/text/textdecode.h"
#include "platform/text.h"

namespace {

constexpr uint64_t id3Limit = 2ull << 20;

constexpr uint8_t flagFooter = 0x10;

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
// ID3v2.2 §3.2: identifier and a 24-bit size.
constexpr size_t v22FrameHeaderSize = 6;

// ID3v1: "TAG" and five fixed fields in the file's last 128 bytes; version
// 1.1 puts a track number at 126 behind a zero byte, and 127 is the genre.
constexpr size_t trailerSize = 128;
constexpr size_t trailerTrackMarker = 125, trailerTrack = 126, trailerGenre = 127;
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

template <size_t N>
const char* lookUp(const std::array<FrameKey, N>& table, std::string_view id) {
    for (const FrameKey& f : table)
        if (id == f.Id) return f.Key;
    return nullptr;
}

const char* keyOfFrame(const uint8_t* id) {
    return lookUp(frameKeys, std::string_view(reinterpret_cast<const char*>(id), 4));
}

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
void walkV22Frames(ByteSource& src, uint64_t tagEnd, uint64_t declaredEnd, Info& decoded) {
    ReadableTag tag;
    for (uint64_t off = tagHeaderSize; off <= tagEnd && v22FrameHeaderSize <= tagEnd - off;) {
        uint8_t fh[v22FrameHeaderSize];
        if (!src.read(off, fh, v22FrameHeaderSize) || fh[0] == 0) return;
        const uint32_t size = uint32_t{fh[3]} << 16 | uint32_t{fh[4]} << 8 | fh[5];
        const uint64_t bodyOff = off + v22FrameHeaderSize;
        if (size == 0) return;
        const std::string_view id22(reinterpret_cast<const char*>(fh), 3);
        if (size > tagEnd - bodyOff) {
            if (id22 == "PIC" && size <= declaredEnd - bodyOff)
                readableFrame(src, "PIC", bodyOff, size, 2, decoded, tag);
            return;
        }
        if (const char* id = lookUp(v22Frames, id22)) {
            const char* key = lookUp(frameKeys, id);
            HeavyFilePermit permit;
            permit.holding(uint64_t{size} * textListCost);
            std::vector<uint8_t> body;
            std::string text;
            if (!key)
                readableFrame(src, id, bodyOff, size, 2, decoded, tag);
            else if (src.bytes(bodyOff, size, body) && decodeFrame(id, textOf(body), 2, text))
                decoded[key] = std::move(text);
        }
        off = bodyOff + size;
    }
}

// Returns where the tag ends in the file (0 without a tag): the audio follows.
uint64_t parseId3v2(ByteSource& src, Info& info, Info& decoded) {
    uint8_t h[tagHeaderSize];
    if (!src.read(0, h, tagHeaderSize) || std::memcmp(h, "ID3", 3) != 0) return 0;
    const uint8_t major = h[3];
    info["ID3 Version"] = "2." + std::to_string(major);
    decoded["ID3 Version"] = info["ID3 Version"];

    // The tag size is synchsafe (ID3v2.4 structure §3.1); a stray top bit in
    // one of its bytes is ignored rather than rejected.
    const uint32_t tagSize = (h[6] & 0x7Fu) << 21 | (h[7] & 0x7Fu) << 14 | (h[8] & 0x7Fu) << 7 | (h[9] & 0x7Fu);
    const uint64_t tagEnd = std::min<uint64_t>(uint64_t{tagSize} + tagHeaderSize, src.size());
    // ID3v2.4 structure §3.4: a footer repeats the header behind the frames.
    const uint64_t audioStart = uint64_t{tagSize} + tagHeaderSize + (major == 4 && (h[5] & flagFooter) ? 10 : 0);

    // ID3v2.2 §3.1: the compression bit; no scheme was ever defined for it.
    constexpr uint8_t v22Compressed = 0x40;
    const uint64_t declaredEnd = uint64_t{tagSize} + tagHeaderSize;
    if (major == 2 && !(h[5] & v22Compressed)) walkV22Frames(src, tagEnd, declaredEnd, decoded);

    uint64_t off;
    if (!firstFrameOffset(src, major, h[5], tagEnd, off)) return audioStart;
    ReadableTag readable;
    const bool synchsafeSizes = major == 4 && !plainSizesIn24(src, off, tagEnd);
    while (off <= tagEnd && frameHeaderSize <= tagEnd - off) {
        uint8_t fh[frameHeaderSize];
        if (!src.read(off, fh, frameHeaderSize)) return audioStart;
        uint32_t size;
        if (synchsafeSizes) {
            // ID3v2.4 structure §4: frame sizes are synchsafe from 2.4 on.
            if (!synchsafe32(fh + 4, size)) return audioStart;
        } else {
            size = u32be(fh + 4);
        }
        // A zero size is padding behind the last frame; a size with its top
        // bit set is garbage.
        if (size == 0 || size >= 0x80000000u) return audioStart;
        const uint64_t bodyOff = off + frameHeaderSize;
        const std::string_view id(reinterpret_cast<const char*>(fh), 4);
        if (size > tagEnd - bodyOff) {
            // A cover larger than the bound: its MIME type lies in its first bytes.
            if (id == "APIC" && major != 2 && size <= declaredEnd - bodyOff)
                readableFrame(src, id, bodyOff, size, major, decoded, readable);
            return audioStart;
        }
        if (const char* key = keyOfFrame(fh)) {
            HeavyFilePermit permit;
            permit.holding(uint64_t{size} * textListCost);
            std::vector<uint8_t> body;
            if (!src.bytes(bodyOff, size, body)) return audioStart;
            info[key] = trimValue(textOf(body));
            // A version 2.2 tag's frames were decoded by its own walk.
            if (major != 2 && !decodeFrame(id, textOf(body), major, decoded[key])) decoded[key] = info[key];
        } else if (major != 2) {
            readableFrame(src, id, bodyOff, size, major, decoded, readable);
        }
        off = bodyOff + size;
    }
    return audioStart;
}

// How many bytes at the end of a full field are a UTF-8 sequence cut short by
// the field's width (0 when none): writers copy UTF-8 text into the 30 bytes
// without regard to its characters.
size_t cutSequence(std::string_view t) {
    for (size_t cut = 1; cut <= 3 && cut <= t.size(); ++cut) {
        const auto lead = static_cast<unsigned char>(t[t.size() - cut]);
        if (lead >= 0x80 && lead < 0xC0) continue;
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        return length > cut && lead <= 0xF4 ? cut : 0;
    }
    return 0;
}

// Version 1 fields say nothing of their encoding: UTF-8 where the text is
// valid UTF-8, else ISO-8859-1; a field ends at its first NUL.
std::string trailerText(std::string_view field) {
    const size_t nul = field.find('\0');
    std::string_view t = field.substr(0, nul);
    if (nul == std::string_view::npos && !decode::isValidUtf8(t)) {
        // Only text that is UTF-8 beyond ASCII before the cut counts as cut:
        // a full ISO-8859-1 field may end in a byte that begins a sequence.
        const size_t cut = cutSequence(t);
        const std::string_view rest = t.substr(0, t.size() - cut);
        const bool wide = std::any_of(rest.begin(), rest.end(), [](char c) { return (c & 0x80) != 0; });
        if (cut && wide && decode::isValidUtf8(rest)) t = rest;
    }
    return platform::trimSpace(decode::isValidUtf8(t) ? std::string(t) : decode::latin1(t));
}

// In the decoded reading the version 2 tag wins: the trailer fills a key only
// where the tag left it unset or empty.
void fillBlank(Info& decoded, const char* key, std::string value) {
    const auto it = decoded.find(key);
    if (it == decoded.end())
        decoded.emplace(key, std::move(value));
    else if (it->second.empty())
        it->second = std::move(value);
}

// The trailer sits at the real end of the file, past the 2 MiB bound. An
// empty field fills a raw key only where the version 2 tag left it unset, so
// that a blank version 1 title does not erase a version 2 one; a non-empty one
// replaces it. Returns whether there is a trailer.
bool parseId3v1(ByteSource& src, Info& info, Info& decoded) {
    const uint64_t fileSize = src.fileSize();
    if (fileSize < trailerSize) return false;
    uint8_t t[trailerSize];
    if (!src.readFromFile(fileSize - trailerSize, t, trailerSize) || std::memcmp(t, "TAG", 3) != 0) return false;
    for (const TrailerField& f : trailerFields) {
        const std::string_view field(reinterpret_cast<const char*>(t + f.Offset), f.Length);
        std::string value = trimValue(field);
        if (!value.empty() || !info.count(f.Key)) info[f.Key] = std::move(value);
        fillBlank(decoded, f.Key, trailerText(field));
    }
    if (t[trailerTrackMarker] == 0 && t[trailerTrack] != 0)
        fillBlank(decoded, "Track", std::to_string(t[trailerTrack]));
    // 255 is no genre, and nothing past the list has a name.
    if (const char* genre = id3v1GenreName(t[trailerGenre])) fillBlank(decoded, "Genre", genre);
    return true;
}

}  // namespace

namespace {

// The audio frame is looked for only when the decoded reading is wanted: the
// raw reading alone reads no more than its tags.
void parseTags(Reader& r, Info& info, Info& decoded, bool readable) {
    ByteSource src(r, id3Limit);
    const uint64_t audioStart = parseId3v2(src, info, decoded);
    const bool trailer = parseId3v1(src, info, decoded);
    if (!readable) return;
    const uint64_t fileSize = src.fileSize();
    const uint64_t audioEnd = trailer ? fileSize - trailerSize : fileSize;
    readMpegAudio(src, audioStart, audioEnd, decoded);
}

}  // namespace

void parseMP3(Reader& r, Info& info) {
    Info decoded;
    parseTags(r, info, decoded, false);
}

void parseMP3(Reader& r, Info& info, Info& decoded) { parseTags(r, info, decoded, true); }
