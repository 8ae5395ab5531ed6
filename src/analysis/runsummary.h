#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/meta.h"

// What a run's files reveal about people, software, devices, places and
// dates, gathered from the readable reading of each record. Only the
// aggregates are kept, so a run of any length costs memory in its distinct
// values alone.

enum class RevealGroup { People, Software, Devices, Places, Count };
constexpr size_t revealGroupCount = static_cast<size_t>(RevealGroup::Count);
extern const std::array<const char*, revealGroupCount> revealGroupNames;

// One distinct value of a group: the keys it came from, in byte order, and
// the number of files holding it (a file counts once, whatever its keys).
struct RevealedValue {
    std::string Value;
    std::vector<std::string> Keys;
    uint64_t Files = 0;
};

struct RevealedDate {
    std::string Value;  // as the record holds it, trimmed
    std::string Key;
    std::string Path;
};

struct RunSummaryResult {
    uint64_t Files = 0;
    // Per group: most files first, then by value in byte order.
    std::array<std::vector<RevealedValue>, revealGroupCount> Groups;
    std::optional<RevealedDate> Earliest, Latest;
};

// A date as the extractors write them: EXIF "YYYY:MM:DD hh:mm:ss", the PDF
// reading "YYYY-MM-DD hh:mm:ss +hh:mm", W3CDTF "YYYY-MM-DDThh:mm:ss.sZ". A
// full calendar date is needed; the time and the offset may be missing (a
// missing offset reads as UTC). Gives seconds since 0000-03-01 for ordering.
std::optional<int64_t> revealDateInstant(std::string_view text);

class RunSummary {
public:
    // Adds one record, in queue order (ties between dates go to the first).
    void add(const Meta& m);
    RunSummaryResult result() const;

private:
    struct Tally {
        std::set<std::string> Keys;
        uint64_t Files = 0;
    };
    struct DateMark {
        int64_t Instant;
        RevealedDate Date;
    };
    uint64_t files_ = 0;
    std::array<std::map<std::string, Tally>, revealGroupCount> groups_;
    std::optional<DateMark> earliest_, latest_;
};
