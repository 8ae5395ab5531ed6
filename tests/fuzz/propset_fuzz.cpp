#include <map>
#include <string>
#include <string_view>

#include "extractors/ole2/propset.h"

// The input is one property set stream, read as each section Office writes,
// with the user-defined section's dictionary.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    for (const FormatId* id : {&summaryInformationId, &documentSummaryInformationId, &userDefinedPropertiesId}) {
        std::map<uint32_t, std::string> names;
        for (const auto& [pid, value] : readPropertySection(stream, *id, &names))
            if (value.Type == PropertyValue::Text && value.String.size() > size * 3 + 3) __builtin_trap();
        for (const auto& [pid, name] : names)
            if (name.empty() || name.size() > maxPropertyNameBytes) __builtin_trap();
    }
    return 0;
}
