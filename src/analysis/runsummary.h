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
// aggregates are kept, and those bounded: a value is kept to what a person
// reads, and a group to the values a view can show, so a run of any length
// and any values costs a few MiB at most.

// A longer value is cut on a UTF-8 boundary and ends in revealCutMark, within
// this many bytes in all.
constexpr size_t maxRevealedValueBytes = 1024;
constexpr std::string_view revealCutMark = "\u2026";
// Distinct values per group, the first found in record order; the values of
// later files beyond them are counted, not kept.
constexpr size_t maxRevealedValues = 1000;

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
    // Per group: the values left out past maxRevealedValues, one per file
    // and value.
    std::array<uint64_t, revealGroupCount> OtherValues{};
    std::optional<RevealedDate> Earliest, Latest;
};

// A date as the extractors write them: EXIF "YYYY:MM:DD hh:mm:ss", the PDF
// reading "YYYY-MM-DD hh:mm:ss +hh:mm", W3CDTF "YYYY-MM-DDThh:mm:ss.sZ". A
// full calendar date is needed; the time and the offset may be missing (a
// missing offset reads as UTC). Gives seconds since 0000-03-01 for ordering.
std::optional<int64_t> revealDateInstant(std::string_view text);

// value itself when it fits maxRevealedValueBytes, else its start cut on a
// UTF-8 boundary and revealCutMark.
std::string boundRevealedValue(std::string value);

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
    std::array<uint64_t, revealGroupCount> others_{};
    std::optional<DateMark> earliest_, latest_;
};
