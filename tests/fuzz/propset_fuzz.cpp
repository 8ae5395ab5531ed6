#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "extractors/ole2/propset.h"

namespace {

bool same(const PropertyValue& a, const PropertyValue& b) {
    return a.Type == b.Type && a.String == b.String && a.Number == b.Number && a.Time == b.Time;
}

}  // namespace

// The input is one property set stream, read as each section Office writes,
// with the user-defined section's dictionary. The prefix that the extent asks
// for (from a start of a few bytes, as the reader does from 4 KiB) must give
// what the whole stream gives, the summary's thumbnail aside.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    uint64_t want = 16;
    std::string_view prefix;
    for (;;) {
        prefix = stream.substr(0, static_cast<size_t>(std::min<uint64_t>(want, size)));
        if (prefix.size() < want || want >= size) break;
        const uint64_t need = propertySetExtent(prefix);
        if (need <= prefix.size()) break;
        want = std::min<uint64_t>(std::max(need, 2 * want), size);
    }
    for (const FormatId* id : {&summaryInformationId, &documentSummaryInformationId, &userDefinedPropertiesId}) {
        std::map<uint32_t, std::string> names, prefixNames;
        auto whole = readPropertySection(stream, *id, &names);
        auto part = readPropertySection(prefix, *id, &prefixNames);
        for (const auto& [pid, value] : whole)
            if (value.Type == PropertyValue::Text && value.String.size() > size * 3 + 3) __builtin_trap();
        for (const auto& [pid, name] : names)
            if (name.empty() || name.size() > maxPropertyNameBytes) __builtin_trap();
        if (id == &summaryInformationId) {
            whole.erase(17);
            part.erase(17);
        }
        if (names != prefixNames || whole.size() != part.size()) __builtin_trap();
        for (const auto& [pid, value] : whole)
            if (!part.count(pid) || !same(value, part.at(pid))) __builtin_trap();
    }
    return 0;
}
