/*
 * Gathers what the files of a run reveal, one record at a time, into capped tallies of distinct
 * values plus the earliest and latest date. add() first collects one file's values in a local
 * table and only then counts them, so a value found twice in a file counts once.
 * revealDateInstant() turns date text into seconds for comparing, while the text itself is what is
 * kept. result() copies the tallies into sorted lists and leaves them in place. The order of add()
 * calls matters: it decides which values fit under the cap.
 */
#include "analysis/runsummary.h"

#include <algorithm>

#include "platform/text.h"

// Indexed by RevealGroup, so the names must stand in the enum's order; a group added there without
// a name here would leave a null pointer at the end.
const std::array<const char*, revealGroupCount> revealGroupNames = {"People", "Software", "Devices", "Places"};

namespace {

struct GroupKey {
    RevealGroup Group;
    const char* Key;
};

// Make and model are joined into one device and so are not listed here.
// "XMP ", "IPTC " and "XP " keys hold a second source's value where it
// differs from the first's: what a file reveals includes both.
constexpr GroupKey groupKeys[] = {
    {RevealGroup::People, "Author"},
    {RevealGroup::People, "Artist"},
    {RevealGroup::People, "Album Artist"},
    {RevealGroup::People, "Composer"},
    {RevealGroup::People, "Last Modified By"},
    {RevealGroup::People, "Copyright"},
    {RevealGroup::People, "Credit"},
    {RevealGroup::People, "Manager"},
    {RevealGroup::People, "Contributor"},
    {RevealGroup::People, "Company"},
    {RevealGroup::People, "Publisher"},
    {RevealGroup::People, "XMP Artist"},
    {RevealGroup::People, "IPTC Artist"},
    {RevealGroup::People, "XP Author"},
    {RevealGroup::People, "XMP Copyright"},
    {RevealGroup::People, "IPTC Copyright"},
    {RevealGroup::Software, "Software"},
    {RevealGroup::Software, "Creator"},
    {RevealGroup::Software, "Producer"},
    {RevealGroup::Software, "Application"},
    {RevealGroup::Software, "Encoder"},
    {RevealGroup::Software, "Writing Application"},
    {RevealGroup::Software, "Muxing Application"},
    {RevealGroup::Software, "XMP Software"},
    {RevealGroup::Devices, "Lens Model"},
    {RevealGroup::Devices, "Serial Number"},
    {RevealGroup::Devices, "Lens Serial Number"},
    {RevealGroup::Places, "GPS Position"},
    {RevealGroup::Places, "XMP GPS Position"},
    {RevealGroup::Places, "Location"},
    {RevealGroup::Places, "City"},
    {RevealGroup::Places, "State"},
    {RevealGroup::Places, "Country"},
};

// An EPUB names each creator by role ("Creator (ill)"); every role is a person.
constexpr std::string_view rolePrefix = "Creator (";

// Several people in one value, as XMP's creator lists and ID3's lists give them.
constexpr std::string_view peopleSeparator = "; ";

constexpr const char* makeKey = "Camera Make";
constexpr const char* modelKey = "Camera Model";

// On equal instants within a record the key listed first wins, because add() replaces a date only
// for a strictly earlier or later one.
constexpr const char* dateKeys[] = {
    "DateTime Original", "DateTime Digitized", "Date Modified", "CreationDate", "ModDate",     "Created",
    "Modified",          "Create Date",        "Modify Date",   "Date Created", "Last Printed"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// n digits at s[at]; false when they are not all there.
bool digits(std::string_view s, size_t at, size_t n, int& v) {
    // Testing at first keeps s.size() - at from wrapping below zero.
    if (at > s.size() || n > s.size() - at) return false;
    v = 0;
    for (size_t k = 0; k < n; ++k) {
        if (!isDigit(s[at + k])) return false;
        v = v * 10 + (s[at + k] - '0');
    }
    return true;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; revealDateInstant() tests the month before it calls
// this.
int daysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

// Days since 0000-03-01 of a civil date (proleptic Gregorian); years 0-9999 only.
int64_t dayNumber(int y, int m, int d) {
    // January and February count as months 13 and 14 of the year before, which puts a leap day at
    // the end of the counted year, where it shifts no month's start.
    if (m <= 2) --y, m += 12;
    // y may be -1 for January and February of year 0: shift by one 400-year era.
    const int64_t yy = static_cast<int64_t>(y) + 400;
    // The month term gives the days from 1 March to the start of month m: April (4) is 155 / 5 =
    // 31, May (5) is 308 / 5 = 61, January (13) is 1532 / 5 = 306.
    return yy * 365 + yy / 4 - yy / 100 + yy / 400 + (153 * (m - 3) + 2) / 5 + d - 1;
}

std::string valueOf(const Info& info, const char* key) {
    const auto it = info.find(key);
    return it == info.end() ? std::string() : platform::trimSpace(it->second);
}

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::optional<int64_t> revealDateInstant(std::string_view s) {
    int y, mo, d;
    // The size test comes before s[4] and s[7] are read. Both separators must match, so
    // "2024-05:01" is refused.
    if (!digits(s, 0, 4, y) || s.size() < 10 || (s[4] != '-' && s[4] != ':') || s[7] != s[4] || !digits(s, 5, 2, mo) ||
        !digits(s, 8, 2, d))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo)) return std::nullopt;
    int64_t seconds = dayNumber(y, mo, d) * 86400;
    size_t at = 10;
    if (at < s.size() && (s[at] == ' ' || s[at] == 'T')) {
        int h, mi, sec = 0;
        if (!digits(s, at + 1, 2, h) || at + 3 >= s.size() || s[at + 3] != ':' || !digits(s, at + 4, 2, mi))
            return std::nullopt;
        at += 6;
        if (at < s.size() && s[at] == ':') {
            if (!digits(s, at + 1, 2, sec)) return std::nullopt;
            at += 3;
            if (at < s.size() && s[at] == '.') {
                // A fraction is skipped, not added, so times within one second compare as equal.
                ++at;
                while (at < s.size() && isDigit(s[at])) ++at;
            }
        }
        // Second 60 admits a leap second: 23:59:60 gives the same instant as 00:00:00 of the next
        // day.
        if (h > 23 || mi > 59 || sec > 60) return std::nullopt;
        seconds += h * 3600 + mi * 60 + sec;
    }
    if (at < s.size() && s[at] == ' ') ++at;
    if (at < s.size() && s[at] == 'Z') {
        ++at;
    } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        const bool west = s[at] == '-';
        int oh, om = 0;
        if (!digits(s, at + 1, 2, oh)) return std::nullopt;
        at += 3;
        if (at < s.size() && s[at] == ':') ++at;
        if (at < s.size()) {
            if (!digits(s, at, 2, om)) return std::nullopt;
            at += 2;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        const int offset = oh * 3600 + om * 60;
        // The offset is taken off to reach UTC: 12:00 +02:00 becomes 10:00, and 12:00 -05:00
        // becomes 17:00.
        seconds += west ? offset : -offset;
    }
    // Anything left over refuses the whole value, so a date followed by other text does not count
    // by its first part.
    if (at != s.size()) return std::nullopt;
    return seconds;
}

std::string boundRevealedValue(std::string value) {
    if (value.size() <= maxRevealedValueBytes) return value;
    // The mark takes 3 bytes in UTF-8, so at most 1021 of the value stay. value[keep] is the first
    // byte dropped; while it continues a character, the cut moves back. A three-byte character
    // starting at 1020 is dropped whole, giving 1020 + 3 = 1023 bytes.
    size_t keep = maxRevealedValueBytes - revealCutMark.size();
    while (keep > 0 && continuationByte(value[keep])) --keep;
    value.resize(keep);
    value += revealCutMark;
    return value;
}

void RunSummary::add(const Meta& m) {
    ++files_;
    const Info& info = m.Decoded;

    // The values this file holds, each with the keys it came from here, so
    // that a value under two keys counts the file once.
    std::array<std::map<std::string, std::set<std::string>>, revealGroupCount> held;
    const auto hold = [&held](RevealGroup group, const std::string& key, const std::string& value) {
        if (group != RevealGroup::People) {
            held[static_cast<size_t>(group)][boundRevealedValue(value)].insert(key);
            return;
        }
        // With "Ann; Bob" the pieces end at 3 and 8; at then becomes 10, past the size of 8, and
        // the loop stops. min() turns a failed find into the end of the value.
        for (size_t at = 0; at <= value.size();) {
            const size_t end = std::min(value.find(peopleSeparator, at), value.size());
            std::string one = platform::trimSpace(std::string_view(value).substr(at, end - at));
            if (!one.empty()) held[static_cast<size_t>(group)][boundRevealedValue(std::move(one))].insert(key);
            at = end + peopleSeparator.size();
        }
    };
    for (const auto& [group, key] : groupKeys)
        if (std::string value = valueOf(info, key); !value.empty()) hold(group, key, value);
    // Keys are sorted, so those with the prefix stand together from lower_bound on, and the first
    // without it ends the loop. Plain "Creator" lacks the " (" and is counted as software through
    // groupKeys.
    for (auto it = info.lower_bound(std::string(rolePrefix)); it != info.end() && it->first.starts_with(rolePrefix);
         ++it)
        if (std::string value = platform::trimSpace(it->second); !value.empty())
            hold(RevealGroup::People, it->first, value);
    const std::string make = valueOf(info, makeKey), model = valueOf(info, modelKey);
    if (!make.empty() || !model.empty()) {
        auto& keys =
            held[static_cast<size_t>(RevealGroup::Devices)][boundRevealedValue(make.empty()    ? model
                                                                               : model.empty() ? make
                                                                                               : make + " " + model)];
        if (!make.empty()) keys.insert(makeKey);
        if (!model.empty()) keys.insert(modelKey);
    }
    for (size_t g = 0; g < revealGroupCount; ++g)
        for (auto& [value, keys] : held[g]) {
            auto found = groups_[g].find(value);
            if (found == groups_[g].end()) {
                // The cap stops new values only; one already kept goes on counting. The same new
                // value in two later files adds 2 to others_, since nothing remembers it.
                if (groups_[g].size() >= maxRevealedValues) {
                    ++others_[g];
                    continue;
                }
                found = groups_[g].emplace(value, Tally{}).first;
            }
            Tally& tally = found->second;
            ++tally.Files;
            tally.Keys.merge(keys);
        }

    for (const char* key : dateKeys) {
        std::string value = valueOf(info, key);
        const auto instant = revealDateInstant(value);
        if (!instant) continue;
        if (!earliest_ || *instant < earliest_->Instant) earliest_ = DateMark{*instant, {value, key, m.Path}};
        if (!latest_ || *instant > latest_->Instant) latest_ = DateMark{*instant, {value, key, m.Path}};
    }
}

RunSummaryResult RunSummary::result() const {
    RunSummaryResult r;
    r.Files = files_;
    r.OtherValues = others_;
    for (size_t g = 0; g < revealGroupCount; ++g) {
        auto& list = r.Groups[g];
        list.reserve(groups_[g].size());
        for (const auto& [value, tally] : groups_[g])
            list.push_back({value, {tally.Keys.begin(), tally.Keys.end()}, tally.Files});
        // The map gave byte order already; a stable sort keeps it among equal counts.
        std::stable_sort(list.begin(), list.end(),
                         [](const RevealedValue& a, const RevealedValue& b) { return a.Files > b.Files; });
    }
    // Instant served only for comparing and is left behind; the caller gets the text, key and
    // path.
    if (earliest_) r.Earliest = earliest_->Date;
    if (latest_) r.Latest = latest_->Date;
    return r;
}
