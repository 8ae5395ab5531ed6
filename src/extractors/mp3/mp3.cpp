// ID3 version 2 text frames at the start of the file (the shared tag reader)
// and the ID3 version 1 trailer at its end. Raw values are the bytes,
// trimmed. The decoded reading prefers version 2 over version 1, and adds the
// genre, track and the first audio frame's properties.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "extractors/extractors.h"
#include "extractors/id3/id3genre.h"
#include "extractors/id3/id3reader.h"
#include "extractors/mp3/mpegaudio.h"
#include "extractors/source/bytes.h"
#include "extractors/source/bytesource.h"
#include "extractors/text/textdecode.h"
#include "platform/text.h"

namespace {

constexpr uint64_t id3Limit = id3ReadLimit;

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
        std::string value = trimId3Value(field);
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
    const uint64_t audioStart = readId3v2(src, 0, src.size(), info, decoded);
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
