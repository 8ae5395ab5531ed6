// OpenDocument document metadata: the office:meta element of meta.xml
// (OpenDocument 1.2 Part 1 §4.2 and §4.3).
#include "extractors/odf/odf.h"

#include <array>
#include <vector>

#include "extractors/ole2/ole2.h"
#include "extractors/picture.h"
#include "extractors/source/heavyfile.h"
#include "extractors/xml/xmlwalk.h"
#include "extractors/zip/zipparts.h"
#include "extractors/zip/zipreader.h"

namespace {

// The trailing dot belongs to the prefix, so that cutting it off a media type leaves the bare
// kind, such as "text".
constexpr std::string_view odfPrefix = "application/vnd.oasis.opendocument.";
constexpr std::string_view metaPart = "meta.xml";
constexpr std::string_view thumbnailPart = "Thumbnails/thumbnail.png";
// meta.xml is a few KiB; more is not read.
constexpr size_t maxMetaBytes = size_t{1} << 20;
// User-defined fields past this many are left out, and so are long names.
constexpr size_t maxUserFields = 64;
// A longer name is cut to this many bytes and its field kept; names that agree up to there share
// one key, and the later value replaces the earlier.
constexpr size_t maxUserName = 128;

// Name is compared without a namespace prefix and stands for an element in one table and for an
// attribute in the other.
struct Element {
    std::string_view Name;
    const char* Key;
};

// §4.3: the Dublin Core and meta: elements a reader shows.
constexpr std::array<Element, 10> elements{{
    {"title", "Title"},
    {"subject", "Subject"},
    {"description", "Description"},
    {"initial-creator", "Author"},
    {"creator", "Last Modified By"},
    {"creation-date", "Created"},
    {"date", "Modified"},
    {"generator", "Application"},
    {"editing-cycles", "Revision"},
    {"print-date", "Last Printed"},
}};

// §4.3.2.24 meta:document-statistic's attributes.
constexpr std::array<Element, 8> statistics{{
    {"page-count", "Pages"},
    {"table-count", "Tables"},
    {"image-count", "Images"},
    {"object-count", "Objects"},
    {"paragraph-count", "Paragraphs"},
    {"word-count", "Words"},
    {"character-count", "Characters"},
    {"cell-count", "Cells"},
}};

// Attributes are taken in start() and text in end(), so a user-defined field needs both: userName_
// carries its name from one to the other. Keywords gather across elements, which is why finish()
// has to follow the walk.
class MetaReader final : public XmlElementVisitor {
public:
    explicit MetaReader(Info& readable) : readable_(readable) {}

    void start(size_t depth, std::string_view, std::string_view name,
               std::span<const XmlAttribute> attributes) override {
        // Each element at depth 2 sets this anew, so a sibling after the meta element switches
        // collection off without any work in end().
        if (depth == 2) inMeta_ = name == "meta";
        if (!inMeta_ || depth != 3) return;
        if (name == "document-statistic") {
            for (const XmlAttribute& a : attributes)
                for (const Element& s : statistics)
                    if (a.Name == s.Name) readable_[s.Key] = a.Value;
        } else if (name == "user-defined") {
            // Without this, a field with no name attribute would be stored under the name of the
            // field before it.
            userName_.clear();
            for (const XmlAttribute& a : attributes)
                if (a.Name == "name") userName_ = a.Value.substr(0, maxUserName);
        }
    }

    void end(size_t depth, std::string_view, std::string_view name, std::string_view text) override {
        if (!inMeta_ || depth != 3) return;
        if (name == "keyword") {
            // Empty keywords are passed over so that no separator is left dangling: "a", "" and
            // "b" give "a; b".
            if (!text.empty()) {
                if (!keywords_.empty()) keywords_ += "; ";
                keywords_ += text;
            }
        } else if (name == "editing-duration") {
            const std::string t = isoDurationText(text);
            if (!t.empty()) readable_["Editing Time"] = t;
        } else if (name == "user-defined") {
            // The count rises for a repeated name too, so it limits the writes, not the distinct
            // keys. An empty value is stored here, unlike in the branch below.
            if (!userName_.empty() && users_ < maxUserFields) {
                ++users_;
                readable_["Custom " + userName_] = text;
            }
        } else {
            // An empty element leaves an earlier value in place, while a repeated non-empty one
            // replaces it.
            for (const Element& e : elements)
                if (name == e.Name && !text.empty()) readable_[e.Key] = text;
        }
    }

    void finish() {
        if (!keywords_.empty()) readable_["Keywords"] = keywords_;
    }

private:
    Info& readable_;
    bool inMeta_ = false;
    std::string keywords_, userName_;
    size_t users_ = 0;
};

// The media type's last part as the kind a user knows it by.
std::string formatName(std::string_view mimetype) {
    if (!mimetype.starts_with(odfPrefix)) return "OpenDocument";
    const std::string_view kind = mimetype.substr(odfPrefix.size());
    static constexpr std::array<std::pair<std::string_view, const char*>, 10> names{{
        {"text", "OpenDocument text"},
        {"text-template", "OpenDocument text template"},
        {"text-master", "OpenDocument master document"},
        {"spreadsheet", "OpenDocument spreadsheet"},
        {"spreadsheet-template", "OpenDocument spreadsheet template"},
        {"presentation", "OpenDocument presentation"},
        {"presentation-template", "OpenDocument presentation template"},
        {"graphics", "OpenDocument drawing"},
        {"formula", "OpenDocument formula"},
        {"chart", "OpenDocument chart"},
    }};
    // The whole kind must match, so "text-template" is not taken for "text".
    for (const auto& [k, name] : names)
        if (k == kind) return name;
    return "OpenDocument " + std::string(kind);
}

// Moves p past at most 12 digits and is false when there is none. The cap keeps v below 10^12, so
// even as days, times 86400, it fits 64 bits; a 13th digit is left for the caller, which refuses
// it as a unit.
bool digitsAt(std::string_view s, size_t& p, uint64_t& v) {
    const size_t from = p;
    v = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9' && p - from < 12)
        v = v * 10 + static_cast<uint64_t>(s[p++] - '0');
    return p > from;
}

}  // namespace

// Adds up whole seconds: "P1DT2H" gives 86400 + 7200 = 93600, and "PT1H30M5.7S" gives 5405. Any
// malformed part makes the whole result empty, which end() takes as no editing time.
std::string isoDurationText(std::string_view d) {
    // XML Schema 2 §3.2.6: PnYnMnDTnHnMnS; years and months have no fixed
    // length and do not occur in editing times, so they make no duration here.
    if (d.empty() || d[0] != 'P') return {};
    uint64_t seconds = 0;
    bool time = false, any = false;
    for (size_t p = 1; p < d.size();) {
        // From here on M means minutes; before the T it would be months and is refused.
        if (d[p] == 'T') {
            time = true;
            ++p;
            continue;
        }
        uint64_t v = 0;
        if (!digitsAt(d, p, v)) return {};
        // A fraction of a second is dropped.
        if (p < d.size() && d[p] == '.') {
            uint64_t fraction = 0;
            ++p;
            // Called to move p on to the unit; neither the value nor a missing digit matters.
            digitsAt(d, p, fraction);
        }
        // A number without a unit, as in "PT5", voids the whole duration.
        if (p >= d.size()) return {};
        const char unit = d[p++];
        if (unit == 'D' && !time)
            seconds += v * 86400;
        else if (unit == 'H' && time)
            seconds += v * 3600;
        else if (unit == 'M' && time)
            seconds += v * 60;
        else if (unit == 'S' && time)
            seconds += v;
        else
            return {};
        any = true;
    }
    // "P" and "PT" hold no component and give nothing, whereas "PT0S" is a real zero and is passed
    // on.
    return any ? editingTimeText(seconds) : std::string();
}

void decodeOdfMeta(std::string_view xml, Info& readable) {
    MetaReader reader(readable);
    walkXmlElements(xml, reader);
    reader.finish();
}

bool recognisesOdf(Reader& r, ByteView head) {
    // The two signature bytes are tested first, so other files are turned away before the reader
    // is used.
    if (!head.has(0, 4) || head.Data[0] != 'P' || head.Data[1] != 'K') return false;
    return storedMimetype(r).starts_with(odfPrefix);
}

void parseOdf(Reader& r, Info& readable) {
    // Set before the archive is opened, so the format is shown even when meta.xml is absent or
    // cannot be read.
    readable["Format"] = formatName(storedMimetype(r));
    ZipReader zip;
    std::string xml;
    HeavyFilePermit permit;
    if (!zip.open(r) || !readNamedEntry(zip, metaPart, maxMetaBytes, xml)) return;
    // The size is known once the part is unpacked; the permit then stays in scope until decoding
    // is done.
    permit.holding(xml.size());
    decodeOdfMeta(xml, readable);
}

bool odfPicture(Reader& r, EmbeddedPicture& out) {
    ZipReader zip;
    // One byte more than is accepted, so that a picture just over the maximum can be told from one
    // that exactly fits.
    if (!zip.open(r) || !readNamedEntry(zip, thumbnailPart, maxPictureBytes + 1, out.Bytes)) return false;
    // The bytes are already in out when these tests run, so a caller must go by the result and not
    // by whether out is filled.
    return out.Bytes.size() <= maxPictureBytes && pictureKind(out.Bytes) == PictureKind::Png;
}
