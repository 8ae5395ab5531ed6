// Office Open XML document properties (ECMA-376, Open Packaging
// Conventions): the core properties part and the extended (application)
// properties part of a ZIP package.
#include "extractors/office/office.h"

#include <array>
#include <cstdint>

#include "extractors/extractors.h"
#include "extractors/source/heavyfile.h"
#include "extractors/xml/xmlprops.h"
#include "extractors/zip/zipreader.h"

namespace {

constexpr std::string_view corePropsPart = "docProps/core.xml";
constexpr std::string_view appPropsPart = "docProps/app.xml";

// Property parts are a few KiB; more is not read, so a part that inflates to
// gigabytes costs no more than this.
constexpr size_t maxPartBytes = size_t{1} << 20;
// An archive may repeat a name any number of times; only the first few count.
constexpr int maxPartsRead = 8;

struct PropField {
    std::string_view Element;
    std::string OfficeProps::*Field;
    const char* Key;
};

// In the order the keys are set.
constexpr std::array<PropField, 11> propFields{{
    {"title", &OfficeProps::Title, "Title"},
    {"creator", &OfficeProps::Creator, "Author"},
    {"subject", &OfficeProps::Subject, "Subject"},
    {"description", &OfficeProps::Description, "Description"},
    {"lastModifiedBy", &OfficeProps::LastModifiedBy, "Last Modified By"},
    {"created", &OfficeProps::Created, "Created"},
    {"modified", &OfficeProps::Modified, "Modified"},
    {"Application", &OfficeProps::Application, "Application"},
    {"Pages", &OfficeProps::Pages, "Pages"},
    {"Words", &OfficeProps::Words, "Words"},
    {"Characters", &OfficeProps::Characters, "Characters"},
}};

// Reads the property parts of an open package into info.
void readProperties(ZipReader& zip, Info& info) {
    int partsSeen = 0;
    HeavyFilePermit permit;
    uint64_t held = 0;
    const uint64_t count = zip.entryCount();
    for (uint64_t i = 0; i < count && partsSeen < maxPartsRead; ++i) {
        const std::string_view name = zip.entryName(i);
        if (name != corePropsPart && name != appPropsPart) continue;
        ++partsSeen;
        // An ordinary part is read whole at once; a longer one is read again,
        // whole, only with the permit, as the part inflated is itself held.
        std::string xml;
        if (!zip.readEntry(i, heavyFileBytes + 1, xml)) continue;
        if (xml.size() > heavyFileBytes) {
            permit.holding(xml.size());
            xml.clear();
            if (!zip.readEntry(i, maxPartBytes, xml)) continue;
        }
        // The part and the values taken from it, for every part read so far.
        held += 2 * xml.size();
        permit.holding(held);
        const OfficeProps props = decodeOfficeProps(xml);
        for (const PropField& f : propFields)
            if (!(props.*f.Field).empty()) info[f.Key] = props.*f.Field;
    }
}

}  // namespace

OfficeProps decodeOfficeProps(std::string_view xml) {
    OfficeProps props;
    std::array<XmlField, propFields.size()> fields;
    for (size_t i = 0; i < propFields.size(); ++i) fields[i] = {propFields[i].Element, &(props.*propFields[i].Field)};
    decodeXmlFields(xml, fields);
    return props;
}

void parseOffice(const std::string& path, Info& info) {
    ZipReader zip;
    if (zip.open(path)) readProperties(zip, info);
}

void parseOffice(Reader& r, Info& info) {
    ZipReader zip;
    if (zip.open(r)) readProperties(zip, info);
}
