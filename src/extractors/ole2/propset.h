#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// One property's value, as far as the readable reading shows it.
struct PropertyValue {
    enum Kind { Text, Integer, Boolean, FileTime } Type = Text;
    std::string String;  // UTF-8, for Text
    int64_t Number = 0;  // Integer; Boolean as 0 or 1
    uint64_t Time = 0;   // FileTime: 100-nanosecond intervals
};

using FormatId = std::array<uint8_t, 16>;
// [MS-OLEPS] §1.3.2: the two property sets Office writes.
extern const FormatId summaryInformationId;
extern const FormatId documentSummaryInformationId;
// §3.2: the second section of DocumentSummaryInformation, the user's own fields.
extern const FormatId userDefinedPropertiesId;

// The properties of the section with the given FMTID in a property set
// stream ([MS-OLEPS] §2.21), by property identifier: VT_I2, VT_I4, VT_UI4,
// VT_BOOL, VT_LPSTR in the section's code page, VT_LPWSTR and VT_FILETIME.
// Other types are left out, and so is anything past the stream's end; at
// most maxProperties are looked at. Where names is given, it receives the
// section's dictionary (§2.17, property 0): the names of its properties,
// UTF-8, each cut to maxPropertyNameBytes.
std::map<uint32_t, PropertyValue> readPropertySection(std::string_view stream, const FormatId& fmtid,
                                                      std::map<uint32_t, std::string>* names = nullptr);

// How far into a property set stream the values that readPropertySection
// takes reach, as far as the first bytes of it (stream) show: every section's
// table and values but a thumbnail's (PIDSI_THUMBNAIL). A result past the
// bytes given asks for more of the stream and then again.
uint64_t propertySetExtent(std::string_view stream);

inline constexpr uint32_t maxProperties = 1024;
inline constexpr size_t maxPropertyNameBytes = 128;
