/*
 * Turns the datasets of an IPTC-IIM block into readable keys and finds such a block inside a run
 * of Photoshop image resources. A JPEG reader first calls findImageResource, then hands the view
 * it gets to parseIPTC. That works in two passes: the walk gathers raw bytes per key, and only
 * afterwards are they decoded, trimmed, joined and merged, since the character set applies to the
 * whole block. Damage ends the walk, but what was gathered before it is still merged.
 */
#include "extractors/iptc/iptc.h"

#include <cstring>
#include <string>
#include <string_view>

#include "extractors/text/textdecode.h"
#include "extractors/xmp/xmp.h"

namespace {

// IIM 4.2 §1.5: a dataset is the tag marker 0x1C, record, dataset number and
// a two-byte length; a length with its top bit set is an extended one, whose
// low 15 bits count the bytes that hold the length.
constexpr uint8_t tagMarker = 0x1C;
constexpr uint64_t datasetHeader = 5;
constexpr uint16_t extendedLength = 0x8000;
constexpr uint16_t maxLengthBytes = 4;

// IIM 4.2 §1.6 record 1, dataset 90: the coded character set as ISO 2022
// escape sequences; ESC % G names UTF-8.
constexpr uint8_t recordEnvelope = 1;
constexpr uint8_t datasetCharacterSet = 90;
constexpr uint8_t utf8Escape[3] = {0x1B, 0x25, 0x47};

// IIM 4.2 §2 (record 2, the application record): the datasets read.
constexpr uint8_t recordApplication = 2;
constexpr uint8_t dsObjectName = 5;
constexpr uint8_t dsKeywords = 25;
constexpr uint8_t dsDateCreated = 55;
constexpr uint8_t dsTimeCreated = 60;
constexpr uint8_t dsByline = 80;
constexpr uint8_t dsCity = 90;
constexpr uint8_t dsSublocation = 92;
constexpr uint8_t dsProvince = 95;
constexpr uint8_t dsCountry = 101;
constexpr uint8_t dsCredit = 110;
constexpr uint8_t dsCopyright = 116;
constexpr uint8_t dsCaption = 120;

// What one block's joined values may hold.
constexpr size_t maxValueBytes = 64 << 10;

// Repeats decides what a second dataset of the same number does: true appends it to the list,
// false lets it replace the earlier value.
struct Dataset {
    uint8_t Number;
    const char* Key;
    bool Repeats;
};

// A row's position is also its index into the values parseIPTC gathers. Date and time have no row,
// as the two make one value.
constexpr Dataset datasets[] = {
    {dsObjectName, "Title", false},    {dsKeywords, "Keywords", true},     {dsByline, "Artist", true},
    {dsCity, "City", false},           {dsSublocation, "Location", false}, {dsProvince, "State", false},
    {dsCountry, "Country", false},     {dsCredit, "Credit", false},        {dsCopyright, "Copyright", false},
    {dsCaption, "Description", false},
};

// Cuts spaces and NULs from the end but only spaces from the front; text of nothing but spaces
// comes back empty.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    size_t start = 0;
    while (start < s.size() && s[start] == ' ') ++start;
    return s.substr(start);
}

// IIM 4.2 §2 2:55 (CCYYMMDD) and 2:60 (HHMMSS±HHMM), shown as exiftool shows
// the two together: "2024:05:01 10:11:12+02:00".
std::string dateCreated(const std::string& date, const std::string& time) {
    // Without eight digits of date there is no result at all, whatever the time holds.
    if (date.size() != 8 || date.find_first_not_of("0123456789") != std::string::npos) return {};
    std::string s = date.substr(0, 4) + ":" + date.substr(4, 2) + ":" + date.substr(6, 2);
    // A malformed time costs only the time; the date still stands.
    if (time.size() >= 6 && time.substr(0, 6).find_first_not_of("0123456789") == std::string::npos) {
        s += " " + time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
        // The zone is added only to a time of exactly 11 characters: "101112+0200" gives "+02:00",
        // while "101112" gives none.
        if (time.size() == 11 && (time[6] == '+' || time[6] == '-')) s += time.substr(6, 3) + ":" + time.substr(9, 2);
    }
    return s;
}

}  // namespace

void parseIPTC(ByteView iim, Info& readable) {
    bool utf8 = false;
    std::string values[std::size(datasets)];
    std::string date, time;
    uint64_t at = 0;
    while (iim.has(at, datasetHeader)) {
        uint8_t marker = 0, record = 0, number = 0;
        uint16_t length = 0;
        iim.u8(at, marker);
        iim.u8(at + 1, record);
        iim.u8(at + 2, number);
        iim.u16(at + 3, true, length);
        if (marker != tagMarker) break;
        at += datasetHeader;
        uint64_t size = length;
        // Length 0x8004 followed by the bytes 00 01 00 00 means a size of 65536. At most four
        // length bytes are taken, so size cannot overflow.
        if (length & extendedLength) {
            const uint16_t bytes = length & ~extendedLength;
            if (bytes > maxLengthBytes || !iim.has(at, bytes)) break;
            size = 0;
            for (uint16_t k = 0; k < bytes; ++k) size = size << 8 | iim.Data[at + k];
            at += bytes;
        }
        // Must come before the view below is built, as size is the file's own claim.
        if (!iim.has(at, size)) break;
        const std::string_view bytes(reinterpret_cast<const char*>(iim.at(at)), static_cast<size_t>(size));
        at += size;
        if (record == recordEnvelope && number == datasetCharacterSet)
            utf8 = bytes.size() >= sizeof utf8Escape && std::memcmp(bytes.data(), utf8Escape, sizeof utf8Escape) == 0;
        if (record != recordApplication) continue;
        if (number == dsDateCreated) date = std::string(bytes.substr(0, 8));
        if (number == dsTimeCreated) time = std::string(bytes.substr(0, 11));
        for (size_t k = 0; k < std::size(datasets); ++k) {
            // An empty dataset is skipped, so it cannot clear a value read earlier.
            if (datasets[k].Number != number || bytes.empty()) continue;
            std::string& v = values[k];
            if (!datasets[k].Repeats) v.clear();
            if (!v.empty()) v += '\x01';  // a separator no text holds, decoded after the character set is known
            // The separators can carry v past the limit, where the unsigned subtraction would
            // wrap; the test gives 0 instead.
            v.append(bytes.substr(0, maxValueBytes > v.size() ? maxValueBytes - v.size() : 0));
        }
    }
    for (size_t k = 0; k < std::size(datasets); ++k) {
        if (values[k].empty()) continue;
        std::string joined;
        size_t from = 0;
        // from may equal the size after a trailing separator; that piece is empty and adds
        // nothing.
        while (from <= values[k].size()) {
            const size_t sep = values[k].find('\x01', from);
            const std::string_view piece =
                std::string_view(values[k]).substr(from, sep == std::string::npos ? std::string::npos : sep - from);
            std::string text = trimmed(utf8 ? decode::utf8(piece) : decode::windows1252(piece));
            if (!text.empty()) joined += (joined.empty() ? "" : "; ") + text;
            if (sep == std::string::npos) break;
            from = sep + 1;
        }
        mergeSecondary(readable, datasets[k].Key, std::move(joined), "IPTC ");
    }
    mergeSecondary(readable, "Date Created", dateCreated(date, time), "IPTC ");
}

// On success data points into the bytes of resources, so those must outlive it; on failure it is
// left as it was.
bool findImageResource(ByteView resources, uint16_t id, ByteView& data) {
    uint64_t at = 0;
    while (resources.has(at, 4 + 2 + 1)) {
        if (std::memcmp(resources.at(at), "8BIM", 4) != 0) return false;
        uint16_t resourceId = 0;
        // The length byte counts towards the padding: a name of 3 takes 4 bytes, one of 4 takes 6,
        // and an empty one 2.
        uint8_t nameLength = 0;
        resources.u16(at + 4, true, resourceId);
        resources.u8(at + 6, nameLength);
        // The Pascal name, its length byte included, padded to an even size.
        uint64_t p = at + 6 + ((uint64_t{nameLength} + 2) & ~uint64_t{1});
        uint32_t size = 0;
        if (!resources.u32(p, true, size)) return false;
        p += 4;
        if (!resources.has(p, size)) return false;
        if (resourceId == id) {
            data = {resources.at(p), size};
            return true;
        }
        // Data of 5 bytes takes 6. The size field keeps the unpadded count, which is what the
        // caller gets.
        at = p + ((uint64_t{size} + 1) & ~uint64_t{1});
    }
    return false;
}
