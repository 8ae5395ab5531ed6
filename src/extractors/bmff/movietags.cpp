#include "extractors/bmff/movietags.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "extractors/exif/exifvalues.h"
#include "extractors/id3/id3genre.h"
#include "extractors/picture.h"
#include "extractors/text/textdecode.h"

namespace bmff {

namespace {

using exifvalue::decimal;

// A tag's text beyond this is not read: titles and comments are short.
constexpr uint64_t maxTextBytes = 64 * 1024;
constexpr uint64_t maxKeyBytes = 256;
constexpr size_t maxKeys = 1024;

enum class Kind { Text, Date, Track, Genre, Flag, Number, Cover, Position };

struct Tag {
    uint32_t Code;
    const char* Key;
    Kind As;
};

// iTunes' item list atoms and QuickTime's user data texts of the same codes.
constexpr Tag tags[] = {
    {fourcc("\xA9nam"), "Title", Kind::Text},
    {fourcc("\xA9"
            "ART"),
     "Artist", Kind::Text},
    {fourcc("aART"), "Album Artist", Kind::Text},
    {fourcc("\xA9"
            "alb"),
     "Album", Kind::Text},
    {fourcc("\xA9wrt"), "Composer", Kind::Text},
    {fourcc("trkn"), "Track", Kind::Track},
    {fourcc("disk"), "Disc", Kind::Track},
    {fourcc("\xA9"
            "day"),
     "Year", Kind::Text},
    {fourcc("\xA9gen"), "Genre", Kind::Text},
    {fourcc("gnre"), "Genre", Kind::Genre},
    {fourcc("\xA9"
            "cmt"),
     "Comment", Kind::Text},
    {fourcc("\xA9too"), "Encoder", Kind::Text},
    {fourcc("cpil"), "Compilation", Kind::Flag},
    {fourcc("tmpo"), "Beats Per Minute", Kind::Number},
    {fourcc("covr"), "", Kind::Cover},
    {fourcc("\xA9mak"), "Camera Make", Kind::Text},
    {fourcc("\xA9mod"), "Camera Model", Kind::Text},
    {fourcc("\xA9swr"), "Software", Kind::Text},
    {fourcc("\xA9xyz"), "", Kind::Position},
};

struct NamedKey {
    const char* Name;
    const char* Key;
    Kind As;
};

// QuickTime metadata keys (the 'mdta' namespace) that phones and editors write.
constexpr NamedKey namedKeys[] = {
    {"com.apple.quicktime.location.ISO6709", "", Kind::Position},
    {"com.apple.quicktime.make", "Camera Make", Kind::Text},
    {"com.apple.quicktime.model", "Camera Model", Kind::Text},
    {"com.apple.quicktime.software", "Software", Kind::Text},
    {"com.apple.quicktime.creationdate", "DateTime Original", Kind::Date},
    {"com.apple.quicktime.title", "Title", Kind::Text},
    {"com.apple.quicktime.artist", "Artist", Kind::Text},
    {"com.apple.quicktime.album", "Album", Kind::Text},
    {"com.apple.quicktime.genre", "Genre", Kind::Text},
    {"com.apple.quicktime.comment", "Comment", Kind::Text},
    {"com.apple.quicktime.author", "Author", Kind::Text},
    // ffmpeg's name for its own version when it writes keys.
    {"encoder", "Encoder", Kind::Text},
};

// 3GPP TS 26.244 §8: user data boxes of 3GP files.
struct Asset {
    uint32_t Code;
    const char* Key;
};
constexpr Asset assets[] = {
    {fourcc("titl"), "Title"}, {fourcc("perf"), "Artist"},  {fourcc("auth"), "Author"},    {fourcc("albm"), "Album"},
    {fourcc("gnre"), "Genre"}, {fourcc("dscp"), "Comment"}, {fourcc("cprt"), "Copyright"},
};

void fill(Info& readable, const std::string& key, std::string value) {
    if (key.empty() || value.empty()) return;
    readable.emplace(key, std::move(value));
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
    return s;
}

// "2024-01-02T03:04:05+0100" as the readable dates are written,
// "2024:01:02 03:04:05+01:00"; other text stays as it is.
std::string isoDate(const std::string& s) {
    auto digits = [&](size_t from, size_t n) {
        for (size_t i = from; i < from + n; ++i)
            if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        return true;
    };
    if (!(digits(0, 4) && s.size() >= 19 && s[4] == '-' && digits(5, 2) && s[7] == '-' && digits(8, 2) &&
          s[10] == 'T' && digits(11, 2) && s[13] == ':' && digits(14, 2) && s[16] == ':' && digits(17, 2)))
        return s;
    std::string out = s.substr(0, 4) + ":" + s.substr(5, 2) + ":" + s.substr(8, 2) + " " + s.substr(11, 8);
    std::string zone = s.substr(19);
    if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-') && digits(20, 4))
        zone = zone.substr(0, 3) + ":" + zone.substr(3);
    return out + zone;
}

// The text of an item's value by its well-known type (1 UTF-8, 2 UTF-16).
std::string valueText(const std::vector<uint8_t>& v, uint32_t type) {
    const std::string_view bytes(reinterpret_cast<const char*>(v.data()), v.size());
    if (type == 2) return trimmed(decode::utf16(bytes, true));
    return trimmed(decode::utf8OrWindows1252(bytes));
}

// A big-endian integer of 1, 2, 4 or 8 bytes (well-known types 21 and 22).
bool valueNumber(const std::vector<uint8_t>& v, uint64_t& n) {
    if (v.empty() || v.size() > 8 || v.size() == 3 || (v.size() > 4 && v.size() < 8)) return false;
    n = 0;
    for (uint8_t c : v) n = n << 8 | c;
    return true;
}

void setValue(Walker& w, Info& readable, const Box& data, const std::string& key, Kind as, CoverAt& cover);

// The iTunes metadata item's first 'data' box: a type indicator, a locale,
// then the value.
void readItem(Walker& w, const Box& item, const std::string& key, Kind as, Info& readable, CoverAt& cover) {
    Box data;
    if (child(w, item, fourcc("data"), data)) setValue(w, readable, data, key, as, cover);
}

void setValue(Walker& w, Info& readable, const Box& data, const std::string& key, Kind as, CoverAt& cover) {
    uint32_t type = 0;
    if (!w.u32(data, 0, type)) return;
    type &= 0xFFFFFF;
    constexpr uint64_t valueAt = 8;
    if (data.payloadSize() < valueAt) return;
    const uint64_t length = data.payloadSize() - valueAt;
    if (as == Kind::Cover) {
        if (cover.Found) return;
        uint8_t head[8] = {};
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length, sizeof head));
        if (!w.read(data.Payload + valueAt, head, n)) return;
        const PictureKind kind = pictureKind(std::string_view(reinterpret_cast<const char*>(head), n));
        if (kind == PictureKind::None) return;
        cover = {true, data.Payload + valueAt, length};
        readable.emplace("Picture MIME Type", kind == PictureKind::Jpeg ? "image/jpeg" : "image/png");
        return;
    }
    std::vector<uint8_t> v;
    if (!w.bytes(data, valueAt, std::min(length, maxTextBytes), maxTextBytes, v)) return;
    switch (as) {
    case Kind::Text: fill(readable, key, valueText(v, type)); break;
    case Kind::Date: fill(readable, key, isoDate(valueText(v, type))); break;
    case Kind::Position: iso6709(valueText(v, type), readable); break;
    case Kind::Track:
        // Reserved, number, total: "3" or "3/12" as the ID3 reader writes it.
        if (v.size() >= 6) {
            const unsigned n = unsigned{v[2]} << 8 | v[3], total = unsigned{v[4]} << 8 | v[5];
            if (n != 0) fill(readable, key, decimal(n) + (total != 0 ? "/" + decimal(total) : std::string()));
        }
        break;
    case Kind::Genre:
        // The ID3 version 1 genre, counted from 1.
        if (v.size() >= 2) {
            const unsigned n = unsigned{v[0]} << 8 | v[1];
            if (n != 0)
                if (const char* name = id3v1GenreName(n - 1)) fill(readable, key, name);
        }
        break;
    case Kind::Flag:
        if (uint64_t n = 0; valueNumber(v, n)) fill(readable, key, n != 0 ? "Yes" : "No");
        break;
    case Kind::Number:
        if (uint64_t n = 0; valueNumber(v, n)) fill(readable, key, decimal(n));
        break;
    case Kind::Cover: break;
    }
}

const Tag* tagOf(uint32_t code) {
    for (const Tag& t : tags)
        if (t.Code == code) return &t;
    return nullptr;
}

// QuickTime's user data text (QuickTime File Format, "User data text
// strings"): a 16-bit length and language code, then the text. Mac
// language codes mean a Mac encoding; writers of today put UTF-8 there, and
// other bytes are read as Windows-1252.
void readUserText(Walker& w, const Box& b, const Tag& tag, Info& readable) {
    uint16_t length = 0;
    std::vector<uint8_t> v;
    if (!w.u16(b, 0, length) || !w.bytes(b, 4, length, maxTextBytes, v)) return;
    const std::string text = valueText(v, 1);
    if (tag.As == Kind::Position)
        iso6709(text, readable);
    else
        fill(readable, tag.Key, text);
}

// 3GPP TS 26.244 §8.2 to §8.5: a full box, a packed language code, then a
// NUL-terminated string, UTF-16 where it starts with a byte-order mark.
void readAsset(Walker& w, const Box& b, const char* key, Info& readable) {
    constexpr uint64_t textAt = 6;
    if (b.payloadSize() < textAt) return;
    std::vector<uint8_t> v;
    if (!w.bytes(b, textAt, std::min(b.payloadSize() - textAt, maxTextBytes), maxTextBytes, v)) return;
    std::string text;
    if (v.size() >= 2 && v[0] == 0xFE && v[1] == 0xFF) {
        size_t n = 2;
        while (n + 1 < v.size() && (v[n] | v[n + 1]) != 0) n += 2;
        text = decode::utf16(std::string_view(reinterpret_cast<const char*>(v.data()) + 2, n - 2), true);
    } else {
        size_t n = 0;
        while (n < v.size() && v[n] != 0) ++n;
        text = decode::utf8OrWindows1252(std::string_view(reinterpret_cast<const char*>(v.data()), n));
    }
    fill(readable, key, trimmed(text));
}

// ISO/IEC 14496-12 §8.11.1 makes meta a full box; QuickTime's moov/meta is
// a plain box whose first child is its handler. A payload that starts with
// a box named 'hdlr' is read as the plain form.
uint64_t metaSkip(Walker& w, const Box& meta) {
    uint32_t type = 0;
    return w.u32(meta, 4, type) && type == fourcc("hdlr") ? 0 : fullBoxHeader;
}

// QuickTime File Format, metadata keys box: a full box, a count, then the
// keys as size, namespace and name.
std::vector<std::string> readKeys(Walker& w, const Box& keys) {
    std::vector<std::string> names;
    uint32_t count = 0;
    if (!w.u32(keys, 4, count)) return names;
    uint64_t off = 8;
    for (uint32_t i = 0; i < count && names.size() < maxKeys; ++i) {
        uint32_t size = 0;
        if (!w.u32(keys, off, size) || size < 8) break;
        std::vector<uint8_t> name;
        if (size - 8 <= maxKeyBytes && w.bytes(keys, off + 8, size - 8, maxKeyBytes, name))
            names.emplace_back(name.begin(), name.end());
        else
            names.emplace_back();
        off += size;
    }
    return names;
}

void readMeta(Walker& w, const Box& meta, Info& readable, CoverAt& cover) {
    const uint64_t skip = metaSkip(w, meta);
    Box keysBox, ilst, item;
    std::vector<std::string> keys;
    if (child(w, meta, fourcc("keys"), keysBox, skip)) keys = readKeys(w, keysBox);
    if (!child(w, meta, fourcc("ilst"), ilst, skip)) return;
    for (Boxes items(w, ilst); items.next(item);) {
        // With a keys box, an item's type is the number of its key, from 1.
        if (!keys.empty() && item.Type >= 1 && item.Type <= keys.size()) {
            for (const NamedKey& k : namedKeys)
                if (keys[item.Type - 1] == k.Name) readItem(w, item, k.Key, k.As, readable, cover);
            continue;
        }
        // Freeform '----' items (iTunes' mean and name) map to none of the keys shown.
        if (const Tag* tag = tagOf(item.Type)) readItem(w, item, tag->Key, tag->As, readable, cover);
    }
}

std::string signedText(double v);

// 3GPP TS 26.244 §8.10, location information: a full box, a language, a
// name (NUL-terminated, UTF-8 or UTF-16 with its byte-order mark), the
// role, then longitude, latitude and altitude as signed 16.16 numbers.
void readLoci(Walker& w, const Box& b, Info& readable) {
    uint64_t off = 6;
    uint16_t unit = 0;
    if (!w.u16(b, off, unit)) return;
    if (unit == 0xFEFF) {
        for (off += 2; w.u16(b, off, unit) && unit != 0;) off += 2;
        off += 2;
    } else {
        for (uint8_t c = 1; w.u8(b, off, c) && c != 0;) ++off;
        ++off;
    }
    uint32_t lon = 0, lat = 0, alt = 0;
    if (!w.u32(b, off + 1, lon) || !w.u32(b, off + 5, lat) || !w.u32(b, off + 9, alt)) return;
    const double longitude = static_cast<int32_t>(lon) / 65536.0, latitude = static_cast<int32_t>(lat) / 65536.0;
    if (std::fabs(latitude) > 90 || std::fabs(longitude) > 180) return;
    readable.emplace("GPS Position", signedText(latitude) + ", " + signedText(longitude));
    const double altitude = static_cast<int32_t>(alt) / 65536.0;
    readable.emplace("GPS Altitude", exifvalue::fixed(std::fabs(altitude), 1) + " m");
    readable.emplace("GPS Altitude Ref", altitude < 0 ? "Below Sea Level" : "Above Sea Level");
}

void readUdta(Walker& w, const Box& udta, Info& readable, CoverAt& cover) {
    Box b;
    for (Boxes kids(w, udta); kids.next(b);) {
        if (b.Type == fourcc("meta")) {
            readMeta(w, b, readable, cover);
            continue;
        }
        if (b.Type == fourcc("loci")) {
            readLoci(w, b, readable);
            continue;
        }
        if (b.Type == fourcc("yrrc")) {
            uint16_t year = 0;
            if (w.u16(b, 4, year) && year != 0) fill(readable, "Year", decimal(year));
            continue;
        }
        bool asset = false;
        for (const Asset& a : assets) {
            if (a.Code == b.Type) {
                readAsset(w, b, a.Key, readable);
                asset = true;
            }
        }
        if (asset) continue;
        const Tag* tag = tagOf(b.Type);
        if (!tag || tag->As == Kind::Cover) continue;
        // Some writers put iTunes-style data boxes in the user data too.
        uint32_t inner = 0;
        if (w.u32(b, 4, inner) && inner == fourcc("data"))
            readItem(w, b, tag->Key, tag->As, readable, cover);
        else
            readUserText(w, b, *tag, readable);
    }
}

// One signed number of ISO 6709 Annex H: its value and the count of digits before the point.
bool number6709(std::string_view s, size_t& at, double& value, size_t& wholeDigits) {
    if (at >= s.size() || (s[at] != '+' && s[at] != '-')) return false;
    const bool negative = s[at] == '-';
    const size_t start = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    wholeDigits = at - start;
    if (at < s.size() && s[at] == '.') {
        ++at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    }
    if (wholeDigits == 0) return false;
    double v = 0;
    const auto r = std::from_chars(s.data() + start, s.data() + at, v);
    if (r.ec != std::errc() || r.ptr != s.data() + at) return false;
    value = negative ? -v : v;
    return true;
}

// Degrees from ±DD[D], ±DD[D]MM or ±DD[D]MMSS with any fraction on the last part.
bool degrees6709(double v, size_t wholeDigits, size_t degreeDigits, double& out) {
    const double a = std::fabs(v);
    if (wholeDigits == degreeDigits)
        out = a;
    else if (wholeDigits == degreeDigits + 2)
        out = std::floor(a / 100) + std::fmod(a, 100) / 60;
    else if (wholeDigits == degreeDigits + 4)
        out = std::floor(a / 10000) + std::fmod(std::floor(a / 100), 100) / 60 + std::fmod(a, 100) / 3600;
    else
        return false;
    if (v < 0) out = -out;
    return true;
}

std::string signedText(double v) {
    std::string s = exifvalue::fixed(v, 6);
    if (s == "-0.000000") s.erase(0, 1);
    return s;
}

}  // namespace

void iso6709(std::string_view text, Info& readable) {
    size_t at = 0, latDigits = 0, lonDigits = 0, altDigits = 0;
    double lat = 0, lon = 0, alt = 0;
    if (!number6709(text, at, lat, latDigits) || !number6709(text, at, lon, lonDigits)) return;
    double latDeg = 0, lonDeg = 0;
    if (!degrees6709(lat, latDigits, 2, latDeg) || !degrees6709(lon, lonDigits, 3, lonDeg)) return;
    if (std::fabs(latDeg) > 90 || std::fabs(lonDeg) > 180) return;
    readable.emplace("GPS Position", signedText(latDeg) + ", " + signedText(lonDeg));
    if (number6709(text, at, alt, altDigits) && std::isfinite(alt)) {
        readable.emplace("GPS Altitude", exifvalue::fixed(std::fabs(alt), 1) + " m");
        readable.emplace("GPS Altitude Ref", alt < 0 ? "Below Sea Level" : "Above Sea Level");
    }
}

void readMovieTags(Walker& w, const Box& moov, Info& readable, CoverAt& cover) {
    Box b;
    for (Boxes kids(w, moov); kids.next(b);) {
        if (b.Type == fourcc("udta")) readUdta(w, b, readable, cover);
        if (b.Type == fourcc("meta")) readMeta(w, b, readable, cover);
    }
}

}  // namespace bmff
