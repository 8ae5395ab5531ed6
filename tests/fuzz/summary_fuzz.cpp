/*
 * Feeds up to 3000 generated records to one RunSummary and aborts at the first broken promise of
 * its result. While the records are built, the entry point notes whether every value was valid
 * UTF-8 and how many records got an author of their own, because two of the later checks hold only
 * under those conditions. The result is checked directly, then its JSON is read back with
 * parseJson and compared with it; the text report is only run.
 */
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/runsummary.h"
#include "jsoncheck.h"
#include "reports/summaryreport.h"

// The run summary over records built from the input: many records with
// values of the keys it gathers, some distinct by their number (so that a
// small input passes the per-group bound), some long (a value repeated to
// hundreds of KiB). The result keeps its bounds, its order and its counts,
// and its JSON parses with the same figures.
namespace {

// Does not return, so code behind a check may rely on it, as the dereference of s.Latest does.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

constexpr const char* keys[] = {
    "Author",        "Artist",       "Album Artist", "Composer",     "Last Modified By",
    "Copyright",     "Software",     "Creator",      "Producer",     "Application",
    "Lens Model",    "GPS Position", "Camera Make",  "Camera Model", "DateTime Original",
    "Date Modified", "CreationDate", "ModDate",      "Created",      "Modified",
    "Title",
};

// Characters of one to four bytes, so that a cut may fall inside any of them.
constexpr const char* pieces[] = {"a", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E", "\xE2\x80\x83"};

// longBudget is shared by all calls of one run; only the long values draw on it.
std::string makeValue(FuzzedDataProvider& in, size_t record, size_t& longBudget) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: return in.ConsumeRandomLengthString(64);
    // The modulus sets how many records can share a value: 1 gives each of them "value 0", 4096
    // gives each of the at most 3000 records its own.
    case 1: return "value " + std::to_string(record % in.ConsumeIntegralInRange<size_t>(1, 4096));
    case 2: {
        std::string v;
        const size_t n = in.ConsumeIntegralInRange<size_t>(0, 16);
        for (size_t k = 0; k < n; ++k) v += pieces[in.ConsumeIntegralInRange<size_t>(0, std::size(pieces) - 1)];
        return v;
    }
    case 3: {
        // A date in one of the forms the extractors write, its fields a
        // little past their ranges.
        const int y = in.ConsumeIntegralInRange<int>(0, 9999), mo = in.ConsumeIntegralInRange<int>(0, 13),
                  d = in.ConsumeIntegralInRange<int>(0, 32), h = in.ConsumeIntegralInRange<int>(0, 25),
                  mi = in.ConsumeIntegralInRange<int>(0, 61), sec = in.ConsumeIntegralInRange<int>(0, 61),
                  oh = in.ConsumeIntegralInRange<int>(0, 24), om = in.ConsumeIntegralInRange<int>(0, 60);
        // The longest form, the one with an offset, takes 26 characters.
        char text[64];
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", y, mo, d, h, mi, sec); break;
        case 1:
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d:%02d", y, mo, d, h, mi, sec,
                          in.ConsumeBool() ? '+' : '-', oh, om);
            break;
        case 2: std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.5Z", y, mo, d, h, mi, sec); break;
        default: std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, mo, d); break;
        }
        return text;
    }
    default: {
        // A unit repeated far past the value bound: the 500 KB author.
        std::string unit = in.ConsumeRandomLengthString(8);
        // Adds at least one byte, so that the loop below ends even when the drawn string is empty.
        unit += pieces[in.ConsumeIntegralInRange<size_t>(0, std::size(pieces) - 1)];
        // Up to 600 KiB, less once the budget runs low; a spent budget gives an empty value.
        const size_t want = std::min(longBudget, in.ConsumeIntegralInRange<size_t>(0, 600 << 10));
        std::string v;
        v.reserve(want + unit.size());
        while (v.size() < want) v += unit;
        // v can overshoot want by part of a unit, so a plain subtraction could wrap.
        longBudget -= std::min(longBudget, v.size());
        return v;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const size_t records = in.ConsumeIntegralInRange<size_t>(0, 3000);
    // 2 MiB: three values of 600 KiB leave about 248 KiB for the rest.
    size_t longBudget = 2 << 20;
    bool allUtf8 = true;
    // Records past the input's end each name an author of their own.
    size_t ownAuthors = 0;
    RunSummary summary;
    for (size_t r = 0; r < records; ++r) {
        Meta m;
        m.Path = "/run/" + std::to_string(r);
        // An exhausted provider returns the low end of each range, so n would be 0 and the
        // remaining records empty.
        if (in.remaining_bytes() > 0) {
            const size_t n = in.ConsumeIntegralInRange<size_t>(0, 4);
            for (size_t k = 0; k < n; ++k) {
                const char* key = keys[in.ConsumeIntegralInRange<size_t>(0, std::size(keys) - 1)];
                std::string value = makeValue(in, r, longBudget);
                // A value later replaced under the same key still counts here, which can only skip
                // the check on cuts, not make it fail wrongly.
                allUtf8 = allUtf8 && validUtf8(value);
                m.Decoded[key] = std::move(value);
            }
        } else {
            m.Decoded["Author"] = "author " + std::to_string(r);
            ++ownAuthors;
        }
        summary.add(m);
    }
    const RunSummaryResult s = summary.result();
    if (s.Files != records) fail("the summary counts another number of files");
    for (size_t g = 0; g < revealGroupCount; ++g) {
        const auto& list = s.Groups[g];
        if (list.size() > maxRevealedValues) fail("a group keeps more values than its bound");
        if (s.OtherValues[g] != 0 && list.size() != maxRevealedValues) fail("values counted aside in a group not full");
        for (size_t i = 0; i < list.size(); ++i) {
            const RevealedValue& v = list[i];
            if (v.Value.empty() || v.Value.size() > maxRevealedValueBytes) fail("a value past its length bound");
            // Ill-formed input may stay ill-formed without any cut, so only wholly valid runs are
            // judged.
            if (allUtf8 && !validUtf8(v.Value)) fail("a value cut inside a character");
            if (v.Files == 0 || v.Files > records) fail("a value counts no file or more than the run's");
            if (v.Keys.empty() || !std::is_sorted(v.Keys.begin(), v.Keys.end()))
                fail("a value's keys are not in order");
            // Equal counts need strictly rising values, so one value listed twice in a row with
            // the same count fails too.
            if (i > 0 &&
                (list[i - 1].Files < v.Files || (list[i - 1].Files == v.Files && list[i - 1].Value >= v.Value)))
                fail("a group is not in order of files, then value");
        }
    }
    // Holds when drawing the record count used up the input, and for no records at all, where both
    // figures must be 0.
    if (ownAuthors == records) {
        // Every value distinct: the first ones kept, each further one counted.
        const size_t people = static_cast<size_t>(RevealGroup::People);
        const size_t kept = std::min(records, maxRevealedValues);
        if (s.Groups[people].size() != kept || s.OtherValues[people] != records - kept)
            fail("distinct authors not kept to the bound and the rest counted");
    }
    // Must come first: past it, a set Earliest means that Latest can be dereferenced.
    if (s.Earliest.has_value() != s.Latest.has_value()) fail("one end of the dates without the other");
    if (s.Earliest) {
        const auto earliest = revealDateInstant(s.Earliest->Value), latest = revealDateInstant(s.Latest->Value);
        if (!earliest || !latest) fail("a date kept that does not read as one");
        if (*earliest > *latest) fail("the earliest date is later than the latest");
    }

    const std::string json = summaryJson(s);
    JsonValue v;
    std::string why;
    // why stays empty if the text is empty or lacks its final newline, as parseJson is then not
    // called.
    if (json.empty() || json.back() != '\n' || !parseJson(json, v, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        fail("the summary's JSON does not parse");
    }
    const JsonValue* files = v.member("files");
    const JsonValue* groups = v.member("groups");
    // Compared as text: the figure must be written in plain decimal form.
    if (!files || files->Text != std::to_string(records) || !groups) fail("the summary's JSON lost its figures");
    for (size_t g = 0; g < revealGroupCount; ++g) {
        const JsonValue* list = groups->member(revealGroupNames[g]);
        if (!list || list->Items.size() != s.Groups[g].size()) fail("a group's JSON has another number of values");
    }
    (void)summaryText(s);
    return 0;
}
