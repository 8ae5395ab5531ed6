// Office Open XML document properties (ECMA-376, Open Packaging
// Conventions): the core properties part and the extended (application)
// properties part of a ZIP package.
#include "extractors/office/office.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "extractors/extractors.h"
#include "extractors/ole2/ole2.h"
#include "extractors/source/heavyfile.h"
#include "extractors/xml/xmlprops.h"
#include "extractors/xml/xmlwalk.h"
#include "extractors/zip/zipreader.h"

namespace {

constexpr std::string_view corePropsPart = "docProps/core.xml";
constexpr std::string_view appPropsPart = "docProps/app.xml";
constexpr std::string_view customPropsPart = "docProps/custom.xml";
// Custom properties past this many are left out of the readable reading.
constexpr size_t maxCustomProperties = 64;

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

// Fields that only the readable reading shows: the rest of the core
// properties (ECMA-376 Part 2 §11) and of the extended properties (Part 1 §22.2).
struct ExtraField {
    std::string_view Element;
    const char* Key;
};
constexpr std::array<ExtraField, 15> extraFields{{
    {"keywords", "Keywords"},
    {"revision", "Revision"},
    {"language", "Language"},
    {"category", "Category"},
    {"contentStatus", "Content Status"},
    {"Company", "Company"},
    {"Manager", "Manager"},
    {"Template", "Template"},
    {"TotalTime", "Editing Time"},
    {"HyperlinkBase", "Hyperlink Base"},
    {"Slides", "Slides"},
    {"Notes", "Notes"},
    {"HiddenSlides", "Hidden Slides"},
    {"Lines", "Lines"},
    {"Paragraphs", "Paragraphs"},
}};

void readExtras(std::string_view xml, Info& decoded) {
    std::array<std::string, extraFields.size()> texts;
    std::array<XmlField, extraFields.size()> fields;
    for (size_t i = 0; i < extraFields.size(); ++i) fields[i] = {extraFields[i].Element, &texts[i]};
    decodeXmlFields(xml, fields);
    for (size_t i = 0; i < extraFields.size(); ++i) {
        if (texts[i].empty()) continue;
        if (std::string_view(extraFields[i].Key) == "Editing Time") {
            // Minutes, as a whole number (§22.2.2.27).
            uint64_t minutes = 0;
            const char* end = texts[i].data() + texts[i].size();
            const auto [at, ec] = std::from_chars(texts[i].data(), end, minutes);
            if (ec == std::errc() && at == end && minutes < (uint64_t{1} << 40))
                decoded[extraFields[i].Key] = editingTimeText(minutes * 60);
            continue;
        }
        decoded[extraFields[i].Key] = texts[i];
    }
}

// docProps/custom.xml (Part 1 §22.3): each property's name and the text of
// its one typed value (vt:lpwstr, vt:i4, vt:bool, vt:filetime, ...).
class CustomReader final : public XmlElementVisitor {
public:
    explicit CustomReader(Info& decoded) : decoded_(decoded) {}
    void start(size_t depth, std::string_view, std::string_view name,
               std::span<const XmlAttribute> attributes) override {
        if (depth != 2 || name != "property") return;
        name_.clear();
        for (const XmlAttribute& a : attributes)
            if (a.Name == "name") name_ = a.Value.substr(0, 128);
    }
    void end(size_t depth, std::string_view, std::string_view, std::string_view text) override {
        if (depth != 3 || name_.empty() || count_ >= maxCustomProperties) return;
        ++count_;
        decoded_["Custom " + name_] = text;
        name_.clear();
    }

private:
    Info& decoded_;
    std::string name_;
    size_t count_ = 0;
};

// Reads the property parts of an open package into info, and where decoded
// is given, into it the fields of the readable reading beside them.
void readProperties(ZipReader& zip, Info& info, Info* decoded) {
    int partsSeen = 0;
    HeavyFilePermit permit;
    Info extras;
    uint64_t held = 0;
    const uint64_t count = zip.entryCount();
    for (uint64_t i = 0; i < count && partsSeen < maxPartsRead; ++i) {
        const std::string_view name = zip.entryName(i);
        const bool custom = decoded && name == customPropsPart;
        if (name != corePropsPart && name != appPropsPart && !custom) continue;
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
        if (custom) {
            CustomReader reader(extras);
            walkXmlElements(xml, reader);
            continue;
        }
        const OfficeProps props = decodeOfficeProps(xml);
        for (const PropField& f : propFields)
            if (!(props.*f.Field).empty()) info[f.Key] = props.*f.Field;
        if (decoded) readExtras(xml, extras);
    }
    if (!decoded) return;
    *decoded = info;
    for (auto& [key, value] : extras) decoded->emplace(key, std::move(value));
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
    if (zip.open(path)) readProperties(zip, info, nullptr);
}

void parseOffice(Reader& r, Info& info) {
    ZipReader zip;
    if (zip.open(r)) readProperties(zip, info, nullptr);
}

void parseOffice(Reader& r, Info& info, Info& decoded) {
    ZipReader zip;
    if (zip.open(r)) readProperties(zip, info, &decoded);
}
