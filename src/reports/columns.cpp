/*
 * Turns records into table cells, and cells into sort numbers and export files. cellOf gives a
 * column's text for one record; sortNumber and exportCell build on that text, except that byte
 * sizes, and the modification time when sorting, come from the record's own numbers. kindOf picks
 * how a text is parsed, so the table's sorting and the export agree on what counts as a date or a
 * duration. Column lists travel through settings as lines of text, which columnsToText writes and
 * columnsFromText reads back. TableStream joins exported cells into CSV or TSV lines for a Sink.
 */
#include "reports/columns.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <utility>

#include "analysis/format.h"
#include "platform/localtime.h"
#include "platform/text.h"
#include "reports/writers.h"

namespace {

// Ties a fact to its two spellings. columnNamed accepts either one in any ASCII case, while
// columnsToText writes Short, so changing a Short makes settings saved with the old one lose that
// column unless Title still matches it.
struct FactName {
    Column::Fact Fact;
    const char* Title;  // as the table's header shows it
    const char* Short;  // what --columns and the settings call it
};

// The order here is the default column order, since defaultColumns walks the table from the top.
// Fact::Key has no row: such a column takes its title from its own Key, and factOf gives null for
// it.
constexpr FactName facts[] = {
    {Column::Fact::Name, "File Name", "name"},
    {Column::Fact::Path, "Path", "path"},
    {Column::Fact::Size, "Size", "size"},
    {Column::Fact::Modified, "Modified", "modified"},
    {Column::Fact::Type, "Type", "type"},
    {Column::Fact::MIME, "MIME", "mime"},
    {Column::Fact::Metadata, "Metadata", "metadata"},
    {Column::Fact::Status, "Status", "status"},
    {Column::Fact::Error, "Error", "error"},
};

const FactName* factOf(Column::Fact f) {
    for (const FactName& n : facts)
        if (n.Fact == f) return &n;
    return nullptr;
}

// Folds ASCII letters only. The sizes are compared first because std::equal is given no end for b
// and would read past a shorter one.
bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return platform::asciiLower(x) == platform::asciiLower(y);
           });
}

// The keys people sort by most, in the order a chooser lists them.
const char* const common[] = {
    "Date Taken", "Camera", "Lens Model",  "Dimensions",   "Duration",      "Artist",
    "Album",      "Title",  "Track",       "Genre",        "Audio Bitrate", "Bitrate",
    "Pages",      "Author", "Application", "GPS Position", "Format",
};
// Where Date Taken is read from, first found wins.
// Strings already: a key of more than 15 characters built for each lookup
// would cost an allocation per row of a large table.
const std::string dateTakenFrom[] = {"DateTime Original", "Create Date", "Date Created"};
const std::string cameraMake = "Camera Make", cameraModel = "Camera Model", imageWidth = "Image Width",
                  imageHeight = "Image Height";

// The value of key, or an empty string; a reference, not a copy.
const std::string& valueIn(const Info& info, const std::string& key) {
    // Static, so that the reference returned for a missing key stays valid after the call. A
    // reference to a found value lasts only as long as info keeps that entry.
    static const std::string none;
    const auto it = info.find(key);
    return it == info.end() ? none : it->second;
}

bool isAscii(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Whether text begins with prefix in any letter case.
bool startsFolded(std::string_view text, std::string_view prefix) {
    // Only text outside ASCII pays for the lowered copies that platform::toLower makes; plain
    // names are compared in place by the fold below.
    if (!isAscii(text) || !isAscii(prefix)) return platform::toLower(text).find(platform::toLower(prefix)) == 0;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return prefix.size() <= text.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [&](char a, char b) { return fold(a) == fold(b); });
}

// "YYYY:MM:DD hh:mm:ss" (EXIF), "YYYY-MM-DD hh:mm:ss", "YYYY-MM-DDThh:mm:ss"
// or a date alone: its fields, the time's missing fields zero.
bool dateFields(std::string_view t, std::array<int, 6>& f) {
    // Reads exactly n digits at a position, or fails when the text is too short. The bound is
    // tested by subtraction, after at is known to lie within the text, so it can't wrap around.
    const auto digits = [&](size_t at, size_t n, int& out) {
        if (at > t.size() || n > t.size() - at) return false;
        out = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    // Cleared first, so that a date alone leaves hour, minute and second at zero, which reads as
    // midnight.
    f = {};
    // The length test has to stand before t[4] and t[7] are read. Both separators must be the same
    // character: "2024:05:01" and "2024-05-01" pass, "2024:05-01" does not.
    if (!digits(0, 4, f[0]) || t.size() < 10 || (t[4] != ':' && t[4] != '-') || t[7] != t[4] || !digits(5, 2, f[1]) ||
        !digits(8, 2, f[2]))
        return false;
    // Turns away the "0000:00:00 00:00:00" that cameras write for an unset clock, as its month is
    // 0.
    if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31) return false;
    if (t.size() == 10) return true;
    // Hour and minute are required once anything follows the date, so 16 characters is the least:
    // "2024-05-01 14:30" passes with its seconds left at zero.
    if ((t[10] != ' ' && t[10] != 'T') || !digits(11, 2, f[3]) || t.size() < 16 || t[13] != ':' || !digits(14, 2, f[4]))
        return false;
    // What follows the seconds, such as a fraction or a time zone, is ignored:
    // "2024-05-01T14:30:05+02:00" gives the fields of 14:30:05, with no shift to another zone.
    if (t.size() >= 19 && t[16] == ':' && !digits(17, 2, f[5])) return false;
    // A second of 60 is let through for leap seconds.
    return f[3] < 24 && f[4] < 60 && f[5] < 61;
}

// Expects fields that dateFields has accepted; nothing is checked again here.
std::string isoLike(const std::array<int, 6>& f) {
    platform::LocalTime lt{f[0], f[1], f[2], f[3], f[4], f[5]};
    return platform::formatDateTime(lt);
}

// "12.50 s", "1:02:03" (the duration's text) or a bare count of seconds.
std::optional<double> durationSeconds(std::string_view t) {
    double whole = 0;
    size_t parts = 0;
    size_t i = 0;
    // The unit is cut off and the number must fill all that is left, so "1:02 s" gives none rather
    // than 1.
    if (t.ends_with(" s")) {
        double s = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size() - 2, s);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size() - 2) return std::nullopt;
        return s;
    }
    // Each part shifts the sum by 60: "1:02:03" goes 1, then 62, then 3723. The loop also runs
    // with i at the very end, so that the empty part after a trailing colon is parsed and refused:
    // "5:" gives none. A fourth part leaves the loop and gives none as well.
    while (i <= t.size() && parts < 3) {
        const size_t colon = std::min(t.find(':', i), t.size());
        double v = 0;
        const auto r = std::from_chars(t.data() + i, t.data() + colon, v);
        if (r.ec != std::errc() || r.ptr != t.data() + colon || v < 0) return std::nullopt;
        whole = whole * 60 + v;
        ++parts;
        if (colon == t.size()) return whole;
        i = colon + 1;
    }
    return std::nullopt;
}

// A number at the start of the text, with nothing after it but a unit word
// ("320 kbps", "44100 Hz", "7", "12/3" counts as 12 of a track).
std::optional<double> leadingNumber(std::string_view t, bool bare) {
    // With bare set, the number must be the whole text. Otherwise a slash or a space may follow
    // it, and what comes after is not looked at; "12pt" gives none in both cases.
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc()) return std::nullopt;
    const std::string_view rest(r.ptr, static_cast<size_t>(t.data() + t.size() - r.ptr));
    if (rest.empty()) return v;
    if (bare) return std::nullopt;
    if (rest[0] == '/' || rest[0] == ' ') return v;
    return std::nullopt;
}

}  // namespace

// Error is the one listed fact left out; it can still be asked for by name through columnNamed.
std::vector<Column> defaultColumns() {
    std::vector<Column> out;
    for (const FactName& n : facts)
        if (n.Fact != Column::Fact::Error) out.push_back({n.Fact, {}});
    return out;
}

std::string columnTitle(const Column& c) {
    if (c.Is == Column::Fact::Key) return c.Key;
    const FactName* n = factOf(c.Is);
    return n ? n->Title : "";
}

// Facts are tried before keys, so a metadata key spelled like a fact, say "Type", can't be reached
// by its bare name. A settings line "key:Type" does reach it, because columnsFromText builds that
// column itself.
Column columnNamed(std::string_view name) {
    for (const FactName& n : facts)
        if (sameLetters(name, n.Title) || sameLetters(name, n.Short)) return {n.Fact, {}};
    if (sameLetters(name, "MIME Type")) return {Column::Fact::MIME, {}};
    return {Column::Fact::Key, std::string(name)};
}

// A key keeps its exact spelling, as it is looked up by exact match later. The prefix tells a key
// from a fact of the same name when the text is read back.
std::string columnsToText(const std::vector<Column>& columns) {
    std::string out;
    for (const Column& c : columns) {
        if (c.Is == Column::Fact::Key) {
            out += "key:" + c.Key;
        } else if (const FactName* n = factOf(c.Is)) {
            out += std::string("fact:") + n->Short;
        }
        out += '\n';
    }
    return out;
}

std::vector<Column> columnsFromText(std::string_view text) {
    std::vector<Column> out;
    size_t i = 0;
    while (i < text.size()) {
        // The last line needs no line break: a failed find is cut to the text's length, and i then
        // steps past the end and stops the loop.
        const size_t end = std::min(text.find('\n', i), text.size());
        const std::string_view line = text.substr(i, end - i);
        i = end + 1;
        Column c;
        // A bare "key:" names nothing, so it falls through both branches and is skipped.
        if (line.starts_with("key:") && line.size() > 4) {
            c = {Column::Fact::Key, std::string(line.substr(4))};
        } else if (line.starts_with("fact:")) {
            c = columnNamed(line.substr(5));
            if (c.Is == Column::Fact::Key) continue;  // no such fact
        } else {
            continue;
        }
        // A column shows once.
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(std::move(c));
    }
    return out;
}

// Each name here needs its own branch in cellOf. Without one, cellOf would look it up as an
// ordinary key, and keysSeen would find it empty in its probe and not offer it.
const std::vector<std::string>& combinedKeys() {
    static const std::vector<std::string> keys = {"Date Taken", "Camera", "Dimensions"};
    return keys;
}

// Common keys are offered only if they were seen. The rest keep the order of seen, so their byte
// order relies on the caller passing a sorted list, as keysSeen returns.
std::vector<std::string> chooserKeys(const std::vector<std::string>& seen) {
    const std::set<std::string> have(seen.begin(), seen.end());
    std::vector<std::string> out;
    std::set<std::string> listed;
    for (const char* c : common)
        if (have.count(c)) {
            out.emplace_back(c);
            listed.insert(c);
        }
    // A failed insert means the key is already listed, either as a common one or as a repeat
    // within seen, so no key is offered twice.
    for (const std::string& k : seen)
        if (listed.insert(k).second) out.push_back(k);
    return out;
}

std::vector<std::string> keysSeen(const std::vector<Meta>& records) {
    std::set<std::string> keys;
    for (const Meta& m : records)
        for (const auto& [k, v] : m.Decoded) keys.insert(k);
    std::vector<std::string> out(keys.begin(), keys.end());
    // A combined key is offered where one of its fields is there.
    const Meta probe = [&] {
        // A made-up record with every key filled in. Asking cellOf about it keeps the rule for
        // each combined key in one place: "Camera" shows with a make or a model, "Dimensions" only
        // with both width and height. The fields may come from different records, so a combined
        // key can be offered that no single record fills.
        Meta p;
        for (const std::string& k : out) p.Decoded[k] = "x";
        return p;
    }();
    // A key the records already hold under a combined name is in the list, so it isn't added a
    // second time.
    for (const std::string& k : combinedKeys())
        if (!keys.count(k) && !cellOf(probe, {Column::Fact::Key, k}, Reading::Decoded).empty()) out.push_back(k);
    // Sorted again because the combined keys were appended after the others.
    std::sort(out.begin(), out.end());
    return out;
}

// Only metadata keys go on to the table below; Size and Modified have kinds of their own, and the
// other facts are text. Keys match exactly, letter case included, and one that isn't listed counts
// as text, for which sortNumber gives no number.
ValueKind kindOf(const Column& c) {
    switch (c.Is) {
    case Column::Fact::Size: return ValueKind::Size;
    case Column::Fact::Modified: return ValueKind::Date;
    case Column::Fact::Key: break;
    default: return ValueKind::Text;
    }
    static const std::pair<const char*, ValueKind> known[] = {
        {"Date Taken", ValueKind::Date},    {"DateTime Original", ValueKind::Date},
        {"Date Modified", ValueKind::Date}, {"Create Date", ValueKind::Date},
        {"Date Created", ValueKind::Date},  {"Duration", ValueKind::Duration},
        {"Image Width", ValueKind::Number}, {"Image Height", ValueKind::Number},
        {"Pages", ValueKind::Number},       {"Track", ValueKind::Number},
        {"ISO", ValueKind::Number},         {"Audio Bitrate", ValueKind::Number},
        {"Bitrate", ValueKind::Number},     {"Sample Rate", ValueKind::Number},
        {"Bit Depth", ValueKind::Number},   {"Focal Length", ValueKind::Number},
        {"F Number", ValueKind::Number},    {"Dimensions", ValueKind::Number},
        {"Words", ValueKind::Number},       {"Characters", ValueKind::Number},
    };
    for (const auto& [key, kind] : known)
        if (c.Key == key) return kind;
    return ValueKind::Text;
}

// Facts return straight from the switch; only a key goes on to the part below it. A key the record
// doesn't have gives an empty text, not an error.
std::string cellOf(const Meta& m, const Column& c, Reading reading) {
    switch (c.Is) {
    case Column::Fact::Name: return m.Name;
    case Column::Fact::Path: return m.Path;
    case Column::Fact::Size: return m.Size;
    case Column::Fact::Modified: return m.Modified;
    case Column::Fact::Type: return m.Type;
    case Column::Fact::MIME: return m.MIME;
    case Column::Fact::Metadata:
        // A file without a record has no summary to give.
        if (m.Status == "Pending" || m.Status == "Not analyzed") return "Not analyzed";
        if (reading == Reading::Decoded) {
            std::string s;
            appendReadableSummaryMeta(s, infoOf(m, reading));
            return s;
        }
        return summaryMeta(infoOf(m, reading));
    case Column::Fact::Status: return m.Status;
    case Column::Fact::Error: return m.Error;
    case Column::Fact::Key: break;
    }
    // Metadata keys come from the readable reading whatever the view: the
    // exact one has only the six families' few keys, and coded values.
    const Info& info = m.Decoded.empty() ? m.Info : m.Decoded;
    if (c.Key == "Date Taken") {
        for (const std::string& from : dateTakenFrom)
            if (const std::string& v = valueIn(info, from); !v.empty()) return v;
        return {};
    }
    if (c.Key == "Camera") {
        // A make with no model stands alone, and with neither the cell is empty. A make of one
        // word is its own brand, since a failed find makes substr take the whole text.
        const std::string &make = valueIn(info, cameraMake), &model = valueIn(info, cameraModel);
        // Most models carry the maker's name, or its first word, already
        // ("Canon EOS 5D"; "NIKON Z 6" by NIKON CORPORATION).
        const std::string_view brand = std::string_view(make).substr(0, make.find(' '));
        if (make.empty() || (!model.empty() && startsFolded(model, brand))) return model;
        return model.empty() ? make : make + " " + model;
    }
    if (c.Key == "Dimensions") {
        const std::string &w = valueIn(info, imageWidth), &h = valueIn(info, imageHeight);
        // The two escaped bytes are the multiplication sign in UTF-8, as in "4000 × 3000". One
        // side alone gives an empty cell.
        return w.empty() || h.empty() ? std::string() : w + " \xC3\x97 " + h;
    }
    return valueIn(info, c.Key);
}

// Works on the text alone, so it has no answer for a size; sortNumber deals with sizes and with
// picture dimensions before it comes here.
std::optional<double> numberIn(std::string_view text, ValueKind kind) {
    if (text.empty()) return std::nullopt;
    switch (kind) {
    case ValueKind::Text: return std::nullopt;
    case ValueKind::Number: return leadingNumber(text, false);
    case ValueKind::Duration: return durationSeconds(text);
    case ValueKind::Date: {
        std::array<int, 6> f{};
        if (!dateFields(text, f)) return std::nullopt;
        // Ordered like the fields: no calendar needed to compare two dates.
        double v = 0;
        // Two decimal digits per field after the year: 2024-05-01 14:30:00 becomes 20240501143000.
        // Those 14 digits fit a double exactly. The number serves for ordering only, since the
        // difference of two isn't a span of time.
        for (int x : f) v = v * 100 + x;
        return v;
    }
    case ValueKind::Size: return std::nullopt;  // the shown size is rounded: see sortNumber
    }
    return std::nullopt;
}

// Uses the record's exact byte count and time stamp where it has them, as the shown texts may be
// rounded or laid out for reading. An empty result means there is nothing to sort by, which
// differs from zero.
std::optional<double> sortNumber(const Meta& m, const Column& c, Reading reading) {
    if (c.Is == Column::Fact::Size)
        return m.SizeBytes ? std::optional<double>(static_cast<double>(*m.SizeBytes)) : std::nullopt;
    if (c.Is == Column::Fact::Modified)
        return m.ModifiedAt ? std::optional<double>(static_cast<double>(*m.ModifiedAt)) : std::nullopt;
    if (c.Key == "Dimensions" && c.Is == Column::Fact::Key) {
        // By the picture's area.
        const Info& info = m.Decoded.empty() ? m.Info : m.Decoded;
        // Both sides must be bare numbers: 4000 and 3000 sort as 12000000. Going through numberIn
        // instead would take the 4000 at the start of the cell and order pictures by width alone.
        const auto w = leadingNumber(valueIn(info, imageWidth), true);
        const auto h = leadingNumber(valueIn(info, imageHeight), true);
        if (!w || !h) return std::nullopt;
        return *w * *h;
    }
    return numberIn(cellOf(m, c, reading), kindOf(c));
}

// An unknown size is left empty rather than written as 0, which would read as an empty file.
std::string exportCell(const Meta& m, const Column& c, Reading reading) {
    if (c.Is == Column::Fact::Size) return m.SizeBytes ? std::to_string(*m.SizeBytes) : std::string();
    std::string text = cellOf(m, c, reading);
    switch (kindOf(c)) {
    case ValueKind::Date: {
        std::array<int, 6> f{};
        // Brings the colon and dash forms to one layout; a date that can't be parsed is exported
        // as it stands, so nothing is lost.
        return dateFields(text, f) ? isoLike(f) : text;
    }
    case ValueKind::Duration:
        // Only the form with a trailing " s" is rewritten. A text that already has colons, or a
        // bare count, goes out as shown.
        if (const auto s = durationSeconds(text); s && text.ends_with(" s")) {
            // Seconds alone: as a time of day a spreadsheet reads ("0:00:12.5").
            char buf[32];
            // to_chars ignores the locale, so the decimal mark is a point on every system.
            const auto r = std::to_chars(buf, buf + sizeof buf, *s, std::chars_format::fixed, 2);
            const std::string secs(buf, r.ptr);
            return std::string(*s < 10 ? "0:00:0" : "0:00:") + secs;
        }
        return text;
    default: return text;
    }
}

// TSV characters are replaced one for one, so a CR LF inside a value becomes two spaces.
std::string tableField(std::string_view value, TableFormat format) {
    if (format == TableFormat::Tsv) {
        std::string out(value);
        for (char& ch : out)
            if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
        return out;
    }
    return csvField(std::string(value));
}

namespace {

// Holds the column list for the whole report, so that the titles and the cells of each line are in
// the same order. The first failed write, the title line included, turns ok_ false for good.
class TableStream final : public ReportStream {
public:
    // Writes the title line at once, so out must be ready for bytes before the stream is made. A
    // failure here shows at the first addPrepared or at finish.
    TableStream(Sink& out, TableFormat format, std::vector<Column> columns, Reading reading, bool bom)
        : out_(out), format_(format), columns_(std::move(columns)), reading_(reading) {
        std::string head = bom ? "\xEF\xBB\xBF" : "";
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (i) head += separator();
            head += tableField(columnTitle(columns_[i]), format_);
        }
        head += lineEnd();
        ok_ = out_.write(head);
    }
    // Appends to out without clearing it and touches neither the sink nor ok_; the bytes are
    // written when the line comes back through addPrepared.
    void prepare(const Meta& m, std::string& out) const override {
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (i) out += separator();
            std::string v = exportCell(m, columns_[i], reading_);
            // A text a spreadsheet would run as a formula (a file's title
            // is anyone's text) is kept as text.
            if (format_ == TableFormat::Csv && !v.empty() &&
                (v[0] == '=' || v[0] == '+' || v[0] == '-' || v[0] == '@' || v[0] == '\t' || v[0] == '\r') &&
                !leadingNumber(v, true))
                v.insert(0, 1, '\'');
            // Quoting comes last, so that the apostrophe ends up inside the quotes. A negative
            // number such as "-1.5" went without one, because it parses as a bare number.
            out += tableField(v, format_);
        }
        out += lineEnd();
    }
    bool addPrepared(const Meta&, std::string_view prepared) override {
        if (ok_) ok_ = out_.write(prepared.data(), prepared.size());
        return ok_;
    }
    // The only flush of the stream; after a failed write it is not tried.
    bool finish() override { return ok_ && out_.flush(); }

private:
    char separator() const { return format_ == TableFormat::Csv ? ',' : '\t'; }
    const char* lineEnd() const { return format_ == TableFormat::Csv ? "\r\n" : "\n"; }
    // Borrowed, not owned: the sink must outlive the stream.
    Sink& out_;
    TableFormat format_;
    std::vector<Column> columns_;
    Reading reading_;
    bool ok_ = true;
};

}  // namespace

std::unique_ptr<ReportStream> tableReportStream(Sink& out, TableFormat format, std::vector<Column> columns,
                                                Reading reading, bool bom) {
    return std::make_unique<TableStream>(out, format, std::move(columns), reading, bom);
}
