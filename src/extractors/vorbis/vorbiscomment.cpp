/*
 * Reads a Vorbis comment block, a vendor string followed by length-prefixed NAME=value fields. One
 * walker checks the bounds and hands each field to a visitor, whose result says whether to go on.
 * The text reading gathers values during the walk and writes them afterwards, because fields may
 * come in any order; the picture reading stops at the first picture field. Pictures are base64
 * text around a FLAC picture structure.
 */
#include "extractors/vorbis/vorbiscomment.h"

#include <array>
#include <map>
#include <string_view>
#include <vector>

#include "extractors/flac/flacpicture.h"
#include "extractors/text/textdecode.h"
#include "platform/text.h"

namespace {

struct FieldKey {
    const char* Name;
    const char* Key;
};
// Field names of Vorbis I §5.2.2 and the ones taggers
// settled on beyond it (ALBUMARTIST, TRACKTOTAL, DISCNUMBER, COMPOSER, ENCODER).
constexpr std::array<FieldKey, 13> fieldKeys = {{
    {"TITLE", "Title"},
    {"ARTIST", "Artist"},
    {"ALBUM", "Album"},
    {"ALBUMARTIST", "Album Artist"},
    {"ALBUM ARTIST", "Album Artist"},
    {"TRACKNUMBER", "Track"},
    {"DISCNUMBER", "Disc"},
    {"DATE", "Year"},
    {"GENRE", "Genre"},
    {"COMPOSER", "Composer"},
    {"COMMENT", "Comment"},
    {"DESCRIPTION", "Comment"},
    {"COPYRIGHT", "Copyright"},
}};
// Totals that join their number as "3/12", as ID3 writes a track.
constexpr std::array<FieldKey, 4> totals = {{
    {"TRACKTOTAL", "Track"},
    {"TOTALTRACKS", "Track"},
    {"DISCTOTAL", "Disc"},
    {"TOTALDISCS", "Disc"},
}};
constexpr std::string_view pictureField = "METADATA_BLOCK_PICTURE";
constexpr std::string_view encoderField = "ENCODER";

// The comparison is exact, so name must already be upper-cased, as walkComments passes it.
template <size_t N>
const char* lookUp(const std::array<FieldKey, N>& table, std::string_view name) {
    for (const FieldKey& f : table)
        if (name == f.Name) return f.Key;
    return nullptr;
}

// Calls visit(name, value) for each field, name upper-cased; stops at the
// first field that does not fit the block or past the field bound.
template <class Visit>
void walkComments(ByteView block, std::string_view& vendor, Visit visit) {
    uint32_t length;
    if (!block.u32(0, false, length) || !block.has(4, length)) return;
    vendor = std::string_view(reinterpret_cast<const char*>(block.at(4)), length);
    // Kept in 64 bits so that a length near 4 GiB cannot wrap the offset back into the block. A
    // vendor string of 5 bytes puts the count at 9.
    uint64_t off = 4 + uint64_t{length};
    uint32_t count;
    if (!block.u32(off, false, count)) return;
    off += 4;
    // The count is the file's own claim, so it is bounded too; fields without '=' use up the bound
    // like the others.
    for (uint32_t i = 0; i < count && i < maxVorbisComments; ++i) {
        if (!block.u32(off, false, length) || !block.has(off + 4, length)) return;
        const std::string_view field(reinterpret_cast<const char*>(block.at(off + 4)), length);
        off += 4 + uint64_t{length};
        // Only the first '=' divides, so "A=B=C" is the name "A" with the value "B=C", and base64
        // padding stays in the value.
        const size_t eq = field.find('=');
        if (eq == std::string_view::npos) continue;
        if (!visit(platform::toUpper(field.substr(0, eq)), field.substr(eq + 1))) return;
    }
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// RFC 4648 §4, up to maxBytes decoded bytes; ends at padding or at the first
// character outside the alphabet.
std::string base64Decode(std::string_view text, uint64_t maxBytes) {
    std::string out;
    uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const int v = base64Value(c);
        if (v < 0 || out.size() >= maxBytes) break;
        // At most 12 bits are waiting at any time, so keeping 24 loses nothing. For "TWFu", T and
        // W are 19 and 22 and make 1238; the upper 8 of these 12 bits are 77, the letter M, and 4
        // bits wait for the next character.
        bits = (bits << 6 | static_cast<uint32_t>(v)) & 0xFFFFFF;
        held += 6;
        if (held >= 8) {
            held -= 8;
            out += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    return out;
}

ByteView viewOf(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Two ARTIST fields "A" and "B" become "A; B".
std::string joined(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) {
        if (!out.empty()) out += "; ";
        out += v;
    }
    return out;
}

}  // namespace

void parseVorbisComments(ByteView block, Info& readable) {
    std::map<std::string, std::vector<std::string>> values;
    std::map<std::string, std::string> totalOf;
    bool pictureSeen = false;
    std::string_view vendor;
    walkComments(block, vendor, [&](const std::string& name, std::string_view value) {
        if (name == pictureField) {
            // Only the first picture field is looked at, even when it gives no MIME type.
            if (pictureSeen) return true;
            pictureSeen = true;
            // The MIME type lies in the first bytes: decode only a head.
            constexpr uint64_t headBytes = 512;
            FlacPicture p;
            const std::string head = base64Decode(value, headBytes);
            if (parseFlacPicture(viewOf(head), p) && !p.Mime.empty()) readable["Picture MIME Type"] = p.Mime;
            return true;
        }
        std::string text = platform::trimSpace(decode::utf8(value));
        if (text.empty()) return true;
        // Names that share a key collect in one list, so COMMENT and DESCRIPTION end up joined. Of
        // several totals for one key, emplace keeps the first.
        if (const char* key = lookUp(fieldKeys, name))
            values[key].push_back(std::move(text));
        else if (const char* total = lookUp(totals, name))
            totalOf.emplace(total, std::move(text));
        else if (name == encoderField)
            values["Encoder"].push_back(std::move(text));
        return true;
    });
    for (auto& [key, list] : values) readable[key] = joined(list);
    // Runs once the numbers are written, as a total may come before its number in the block. Track
    // "3" with total "12" becomes "3/12"; a track that already has a '/' stays, and a total
    // without a number is dropped.
    for (const auto& [key, total] : totalOf) {
        const auto it = readable.find(key);
        if (it != readable.end() && it->second.find('/') == std::string::npos) it->second += "/" + total;
    }
    // The vendor string names the encoding library, so it serves only where no Encoder is set yet.
    if (!readable.count("Encoder")) {
        std::string v = platform::trimSpace(decode::utf8(vendor));
        if (!v.empty()) readable["Encoder"] = std::move(v);
    }
}

// Writes to out only when it returns true.
bool vorbisCommentPicture(ByteView block, EmbeddedPicture& out) {
    bool found = false;
    std::string_view vendor;
    walkComments(block, vendor, [&](const std::string& name, std::string_view value) {
        if (name != pictureField) return true;
        // Base64 holds three bytes in four characters; the picture's fields
        // come first, so a little more than the largest picture is decoded.
        constexpr uint64_t fieldsBound = 64 << 10;
        const std::string picture = base64Decode(value, maxPictureBytes + fieldsBound);
        FlacPicture p;
        // The stated length must lie within the limit and within what was decoded, so a picture
        // cut off by the decoding bound is refused rather than returned in part.
        if (parseFlacPicture(viewOf(picture), p) && p.DataLength > 0 && p.DataLength <= maxPictureBytes &&
            viewOf(picture).has(p.DataOffset, p.DataLength)) {
            std::string bytes = picture.substr(p.DataOffset, p.DataLength);
            if (pictureKind(bytes) != PictureKind::None) {
                out.Bytes = std::move(bytes);
                found = true;
            }
        }
        // Ends the walk at the first picture field, whether its picture was usable or not.
        return false;
    });
    return found;
}
