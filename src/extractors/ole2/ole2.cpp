// What a compound file is (from the root entry's CLSID and the streams it
// holds) and its two summary property sets ([MS-OLEPS] §3.1).
#include "extractors/ole2/ole2.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "extractors/ole2/cfb.h"
#include "extractors/ole2/propset.h"
#include "extractors/source/bytes.h"

namespace {

constexpr uint8_t cfbSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// A property set is a few KiB; one with a large thumbnail keeps its
// properties before it.
constexpr size_t maxPropertySetBytes = 256 << 10;
// User-defined properties past this many are left out, as in the other formats.
constexpr size_t maxCustomProperties = 64;
constexpr std::string_view summaryStream = "\x05SummaryInformation";
constexpr std::string_view documentSummaryStream =
    "\x05"
    "DocumentSummaryInformation";

enum class Kind { Unknown, Word, Excel, PowerPoint, Visio, Message, EncryptedPackage };

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

const CfbEntry* child(const std::vector<CfbEntry>& children, std::string_view name) {
    for (const CfbEntry& e : children)
        if (sameName(e.Name, name)) return &e;
    return nullptr;
}

// The root's CLSID ({00020906-0000-0000-C000-000000000046} and so on) as
// its first four bytes, when its other twelve are Office's common tail.
Kind kindOfClsid(const std::array<uint8_t, 16>& c) {
    static constexpr uint8_t tail[12] = {0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    if (!std::equal(tail, tail + 12, c.begin() + 4)) return Kind::Unknown;
    switch (u32le(c.data())) {
    case 0x00020906:
    case 0x00020900: return Kind::Word;
    case 0x00020820:
    case 0x00020810: return Kind::Excel;
    case 0x00020D0B: return Kind::Message;
    default: return Kind::Unknown;
    }
}

// The stream each application keeps its content in decides where the CLSID
// does not (PowerPoint and Visio use CLSIDs of their own, many writers none).
Kind kindOf(const CfbEntry& root, const std::vector<CfbEntry>& children) {
    if (child(children, "EncryptedPackage")) return Kind::EncryptedPackage;
    if (child(children, "WordDocument")) return Kind::Word;
    if (child(children, "Workbook") || child(children, "Book")) return Kind::Excel;
    if (child(children, "PowerPoint Document")) return Kind::PowerPoint;
    if (child(children, "VisioDocument")) return Kind::Visio;
    if (child(children, "__properties_version1.0")) return Kind::Message;
    return kindOfClsid(root.Clsid);
}

struct WordFib {
    uint16_t Flags = 0;
    uint32_t DopAt = 0, DopBytes = 0;
};

// [MS-DOC] §2.5.1 Fib: FibBase (§2.5.2: at offset 10 the flags fDot 0x0001,
// fEncrypted 0x0100 and fWhichTblStm 0x0200), then csw 16-bit words, cslw
// 32-bit words and cbRgFcLcb offset and size pairs, of which the 32nd
// locates the document properties in the table stream (§2.5.6 fcDop).
WordFib readFib(CompoundFile& cfb, const CfbEntry& stream) {
    std::string bytes;
    cfb.readStream(stream, 1024, bytes);
    const ByteView d{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WordFib fib;
    uint16_t ident = 0, version = 0, csw = 0, cslw = 0, pairs = 0;
    if (!d.u16(10, false, fib.Flags) || !d.u16(0, false, ident) || !d.u16(2, false, version)) return fib;
    // Word 97 and later (nFib 0x00C1, some early files 0x00C0); Word 6 and 95 laid the FIB out otherwise.
    if (ident != 0xA5EC || version < 0x00C0 || !d.u16(32, false, csw)) return fib;
    const uint64_t lw = 34 + uint64_t{csw} * 2;
    if (!d.u16(lw, false, cslw)) return fib;
    const uint64_t fcLcb = lw + 2 + uint64_t{cslw} * 4;
    if (!d.u16(fcLcb, false, pairs) || pairs < 32) return fib;
    if (!d.u32(fcLcb + 2 + 31 * 8, false, fib.DopAt) || !d.u32(fcLcb + 2 + 31 * 8 + 4, false, fib.DopBytes))
        fib.DopBytes = 0;
    return fib;
}

// [MS-DOC] §2.7.2 DopBase: the counts Word keeps of the document, read
// where the property sets do not give them (LibreOffice writes them only here).
void putDocumentCounts(Info& readable, CompoundFile& cfb, const std::vector<CfbEntry>& children, const WordFib& fib) {
    constexpr uint64_t dopBaseCounts = 60;
    if (fib.Flags & 0x0100 || fib.DopBytes < dopBaseCounts) return;
    const CfbEntry* table = child(children, fib.Flags & 0x0200 ? "1Table" : "0Table");
    std::string bytes;
    if (!table) return;
    cfb.readStream(*table, dopBaseCounts, bytes, fib.DopAt);
    const ByteView d{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    uint32_t words = 0, characters = 0, paragraphs = 0, lines = 0;
    uint16_t pages = 0;
    if (!d.u32(38, false, words) || !d.u32(42, false, characters) || !d.u16(46, false, pages) ||
        !d.u32(48, false, paragraphs) || !d.u32(56, false, lines))
        return;
    readable.emplace("Pages", std::to_string(pages));
    readable.emplace("Words", std::to_string(words));
    readable.emplace("Characters", std::to_string(characters));
    readable.emplace("Paragraphs", std::to_string(paragraphs));
    readable.emplace("Lines", std::to_string(lines));
}

// [MS-XLS] §2.4.117: a FilePass record soon after the first BOF record
// means the workbook is encrypted. Only the first records are looked at.
bool excelEncrypted(CompoundFile& cfb, const CfbEntry& stream) {
    std::string head;
    cfb.readStream(stream, 4096, head);
    const ByteView d{reinterpret_cast<const uint8_t*>(head.data()), head.size()};
    uint64_t at = 0;
    for (int record = 0; record < 32; ++record) {
        uint16_t type = 0, length = 0;
        if (!d.u16(at, false, type) || !d.u16(at + 2, false, length)) return false;
        if (type == 0x002F) return true;
        at += 4 + uint64_t{length};
    }
    return false;
}

std::string formatName(Kind kind, bool wordTemplate) {
    switch (kind) {
    case Kind::Word: return wordTemplate ? "Word 97-2003 template" : "Word 97-2003 document";
    case Kind::Excel: return "Excel 97-2003 workbook";
    case Kind::PowerPoint: return "PowerPoint 97-2003 presentation";
    case Kind::Visio: return "Visio drawing";
    case Kind::Message: return "Outlook message";
    case Kind::EncryptedPackage: return "Encrypted Office document";
    case Kind::Unknown: break;
    }
    return "OLE2 compound file";
}

// PIDSI_DOC_SECURITY (§3.2.1): a set of flags.
std::string securityText(int64_t v) {
    if (v == 0) return "None";
    static constexpr std::pair<int64_t, const char*> flags[] = {{1, "Password protected"},
                                                                {2, "Read-only recommended"},
                                                                {4, "Read-only enforced"},
                                                                {8, "Locked for annotations"}};
    std::string out;
    for (const auto& [bit, name] : flags) {
        if (!(v & bit)) continue;
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out.empty() ? std::to_string(v) : out;
}

struct Field {
    uint32_t Id;
    const char* Key;
};

// [MS-OLEPS] §3.1: the SummaryInformation and DocumentSummaryInformation properties.
constexpr Field summaryFields[] = {
    {2, "Title"},        {3, "Subject"},          {4, "Author"},   {5, "Keywords"},      {6, "Description"},
    {7, "Template"},     {8, "Last Modified By"}, {9, "Revision"}, {10, "Editing Time"}, {11, "Last Printed"},
    {12, "Created"},     {13, "Modified"},        {14, "Pages"},   {15, "Words"},        {16, "Characters"},
    {18, "Application"}, {19, "Security"},
};
constexpr Field documentSummaryFields[] = {
    {2, "Category"}, {5, "Lines"},         {6, "Paragraphs"}, {7, "Slides"},
    {8, "Notes"},    {9, "Hidden Slides"}, {14, "Manager"},   {15, "Company"},
};

// A number of at least width digits; a negative year keeps its sign.
std::string padded(int64_t v, size_t width) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t unixEpochFileTime = 116444736000000000ull;

// A property set read as far as its values reach, and so not through a
// thumbnail behind them: a little first, then what that shows is needed.
void readPropertySet(CompoundFile& cfb, const CfbEntry& e, std::string& out) {
    uint64_t want = 4096;
    for (;;) {
        cfb.readStream(e, static_cast<size_t>(want), out);
        if (out.size() < want || want >= maxPropertySetBytes) return;
        const uint64_t need = propertySetExtent(out);
        if (need <= out.size()) return;
        want = std::min<uint64_t>(std::max(need, 2 * want), maxPropertySetBytes);
    }
}

std::string valueText(const PropertyValue& v, std::string_view key) {
    switch (v.Type) {
    case PropertyValue::Text: return v.String;
    case PropertyValue::Integer: return key == "Security" ? securityText(v.Number) : std::to_string(v.Number);
    case PropertyValue::Boolean: return v.Number ? "Yes" : "No";
    case PropertyValue::FileTime:
        // PIDSI_EDITTIME is a span, the others points in time; zero is unset.
        if (key == "Editing Time") return editingTimeText(v.Time / 10000000);
        return v.Time != 0 ? fileTimeText(v.Time) : std::string();
    }
    return {};
}

void put(Info& readable, const std::map<uint32_t, PropertyValue>& props, std::span<const Field> fields) {
    for (const Field& f : fields) {
        const auto it = props.find(f.Id);
        if (it == props.end()) continue;
        std::string text = valueText(it->second, f.Key);
        if (!text.empty()) readable[f.Key] = std::move(text);
    }
}

// §3.2: the user-defined section's properties under the names its
// dictionary gives them, as the other document formats' custom fields.
void putCustom(Info& readable, std::string_view stream) {
    std::map<uint32_t, std::string> names;
    const std::map<uint32_t, PropertyValue> props = readPropertySection(stream, userDefinedPropertiesId, &names);
    size_t count = 0;
    for (const auto& [id, value] : props) {
        const auto name = names.find(id);
        if (name == names.end() || count >= maxCustomProperties) continue;
        ++count;
        readable["Custom " + name->second] = valueText(value, {});
    }
}

}  // namespace

std::string fileTimeText(uint64_t fileTime) {
    // Days to a civil date: H. Hinnant's algorithm, valid over the whole range.
    const int64_t seconds =
        static_cast<int64_t>(fileTime / 10000000) - static_cast<int64_t>(unixEpochFileTime / 10000000);
    int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return padded(year, 4) + "-" + padded(month, 2) + "-" + padded(day, 2) + "T" + padded(rest / 3600, 2) + ":" +
           padded(rest / 60 % 60, 2) + ":" + padded(rest % 60, 2) + "Z";
}

std::string editingTimeText(uint64_t seconds) {
    return std::to_string(seconds / 3600) + ":" + padded(static_cast<int64_t>(seconds / 60 % 60), 2) + ":" +
           padded(static_cast<int64_t>(seconds % 60), 2);
}

bool recognisesOle2(Reader&, ByteView head) {
    return head.has(0, sizeof cfbSignature) && std::memcmp(head.Data, cfbSignature, sizeof cfbSignature) == 0;
}

void parseOle2(Reader& r, Info& readable) {
    CompoundFile cfb(r);
    if (!cfb.open()) {
        readable["Format"] = "OLE2 compound file";
        return;
    }
    const std::vector<CfbEntry> children = cfb.rootChildren();
    const Kind kind = kindOf(cfb.root(), children);
    bool wordTemplate = false, encrypted = kind == Kind::EncryptedPackage;
    WordFib fib;
    if (kind == Kind::Word) {
        if (const CfbEntry* e = child(children, "WordDocument")) {
            fib = readFib(cfb, *e);
            wordTemplate = fib.Flags & 0x0001;
            encrypted = encrypted || (fib.Flags & 0x0100);
        }
    } else if (kind == Kind::Excel) {
        const CfbEntry* e = child(children, "Workbook");
        if (!e) e = child(children, "Book");
        encrypted = encrypted || (e && excelEncrypted(cfb, *e));
    } else if (kind == Kind::PowerPoint) {
        // [MS-PPT] §2.3.7: an encrypted presentation moves its summary here.
        encrypted = encrypted || child(children, "EncryptedSummary");
    }
    readable["Format"] = formatName(kind, wordTemplate);
    std::string stream;
    if (const CfbEntry* e = child(children, summaryStream)) {
        readPropertySet(cfb, *e, stream);
        put(readable, readPropertySection(stream, summaryInformationId), summaryFields);
    }
    if (const CfbEntry* e = child(children, documentSummaryStream)) {
        readPropertySet(cfb, *e, stream);
        put(readable, readPropertySection(stream, documentSummaryInformationId), documentSummaryFields);
        putCustom(readable, stream);
    }
    if (kind == Kind::Word) putDocumentCounts(readable, cfb, children, fib);
    if (encrypted) readable["Encrypted"] = "Yes";
}
