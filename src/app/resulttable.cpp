/*
 * Turns queued files and their analysis records into a sorted, filtered list of row indices, and
 * produces cells and exports from it. Data flows from rows_ through order_ (sorted) to shown_
 * (filtered); both hold indices into rows_ and go stale when it changes. A change of rows,
 * records, columns or reading therefore goes through rowsChanged(), which drops the cached keys
 * and search text, before rebuildView() next runs. A new sort or filter reuses those caches.
 * attach() links rows to records by index, and stubOf() stands in where a row has none.
 */
#include "app/resulttable.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>
#include <utility>

#include "analysis/format.h"
#include "analysis/mime.h"
#include "platform/localtime.h"
#include "platform/path.h"
#include "platform/text.h"
#include "reports/jsonreport.h"

namespace {

std::vector<size_t> identity(size_t n) {
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    return order;
}

// Rows with a key first, each group in its own order; the rows without one
// after them, in source order, whichever the direction.
template <typename Key, typename Less>
std::vector<size_t> orderBy(const std::vector<Key>& keys, bool descending, const std::vector<bool>& has, Less less) {
    std::vector<size_t> order = identity(keys.size());
    const auto mid = std::stable_partition(order.begin(), order.end(), [&](size_t i) { return has[i]; });
    // Descending swaps the arguments, because reversing the result would also reverse equal keys.
    // Keys 2, none, 1, 2 partition into 0, 2, 3 | 1; ascending then gives 2, 0, 3, 1 and
    // descending 0, 3, 2, 1.
    std::stable_sort(order.begin(), mid,
                     [&](size_t a, size_t b) { return descending ? less(keys[b], keys[a]) : less(keys[a], keys[b]); });
    return order;
}

std::string localTimeText(platform::UnixTime t) {
    platform::LocalTime lt;
    return platform::toLocalTime(t, lt) ? platform::formatDateTime(lt) : std::string();
}

// Lowercases s from `from` on as platform::toLower does, in place when it
// is ASCII (most cells are): under Wine every allocation counts over
// 100,000 rows.
void foldTail(std::string& s, size_t from = 0) {
    const auto tail = s.begin() + static_cast<std::ptrdiff_t>(from);
    if (std::any_of(tail, s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        // Folding beyond ASCII can change the length, so the whole tail is replaced; offsets into
        // s must be taken after this call.
        const std::string folded = platform::toLower(std::string_view(s).substr(from));
        s.replace(from, std::string::npos, folded);
        return;
    }
    for (auto c = tail; c != s.end(); ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
}

// ext must be lowercase with its dot, as just the name's tail is folded. The name must be longer
// than ext: "a.csv" matches, a bare ".csv" does not.
bool hasExtension(const std::string& name, std::string_view ext) {
    return name.size() > ext.size() && platform::toLower(name.substr(name.size() - ext.size())) == ext;
}

}  // namespace

std::vector<size_t> orderByNumber(const std::vector<std::optional<double>>& keys, bool descending) {
    std::vector<bool> has(keys.size());
    // The comparison below dereferences the optionals unchecked; that holds because orderBy
    // compares just the rows marked here.
    for (size_t i = 0; i < keys.size(); ++i) has[i] = keys[i].has_value();
    return orderBy(keys, descending, has, [](const auto& x, const auto& y) { return *x < *y; });
}

namespace {

// Keys already folded; an empty one has no value.
std::vector<size_t> orderByFolded(const std::vector<std::string>& folded, bool descending) {
    std::vector<bool> has(folded.size());
    for (size_t i = 0; i < folded.size(); ++i) has[i] = !folded[i].empty();
    return orderBy(folded, descending, has, [](const std::string& x, const std::string& y) { return x < y; });
}

}  // namespace

std::vector<size_t> orderByText(const std::vector<std::string>& keys, bool descending) {
    // Folded once: the comparison runs n log n times.
    std::vector<std::string> folded;
    folded.reserve(keys.size());
    for (const std::string& k : keys) folded.push_back(platform::toLower(k));
    return orderByFolded(folded, descending);
}

// Builds the new rows aside while byPath_ and rows_ still describe the old table, so a known path
// is found at its old index and keeps its Id, record link and Pending flag.
void ResultTable::setFiles(std::vector<QueuedFileFacts> files) {
    std::vector<TableRow> rows;
    rows.reserve(files.size());
    std::unordered_map<std::string, size_t> byPath;
    for (QueuedFileFacts& f : files) {
        if (byPath.count(f.Path)) continue;  // the queue holds a path once; a second would be the same row
        TableRow row;
        if (const auto it = byPath_.find(f.Path); it != byPath_.end()) {
            row = rows_[it->second];
            // Facts not given again are those the row had.
            if (!f.Size) f.Size = row.File.Size;
            if (!f.Modified) f.Modified = row.File.Modified;
        } else {
            row.Id = nextId_++;
        }
        row.File = std::move(f);
        // f has been moved from, so the path is read from the row. Before the push, rows.size() is
        // the index this row will get.
        byPath.emplace(row.File.Path, rows.size());
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    byPath_ = std::move(byPath);
    // Selected rows that are gone are no longer selected.
    std::unordered_set<uint64_t> ids;
    for (const TableRow& r : rows_) ids.insert(r.Id);
    std::erase_if(selected_, [&](uint64_t id) { return !ids.count(id); });
    rowsChanged();
    rebuildView();
}

// Links by path; if two records share one, the later wins. With from = 3 and 5 records, records 3
// and 4 are looked up and earlier links stay. With from = 0 the old links are undone first, so a
// row whose record went does not point at another file's.
void ResultTable::attach(const std::vector<Meta>& records, size_t from) {
    if (records_ != &records) from = 0;
    records_ = &records;
    if (from == 0)
        for (TableRow& r : rows_)
            if (r.Record != TableRow::noRecord) {
                // Its record went (a new run): it waits for the next.
                r.Record = TableRow::noRecord;
                r.Pending = true;
            }
    for (size_t i = from; i < records.size(); ++i) {
        const Meta& m = records[i];
        auto it = byPath_.find(m.Path);
        if (it == byPath_.end()) {
            // Every record has its row; a file that left the queue took its record with it.
            TableRow row;
            row.Id = nextId_++;
            row.File = {m.Path, m.SizeBytes, m.ModifiedAt};
            it = byPath_.emplace(m.Path, rows_.size()).first;
            rows_.push_back(std::move(row));
        }
        rows_[it->second].Record = i;
        rows_[it->second].Pending = false;
    }
    rowsChanged();
    rebuildView();
}

void ResultTable::runEnded() {
    for (TableRow& r : rows_)
        if (r.Record == TableRow::noRecord) r.Pending = false;
    // Pending decides the stub's Status text, so sort keys and search text made from it must go
    // too.
    rowsChanged();
    rebuildView();
}

// The next selection is chosen first, while shown_ still matches rows_. Ids without a row are
// ignored, and if no removed row was shown the selection ends up empty.
std::vector<std::string> ResultTable::remove(const std::vector<uint64_t>& ids) {
    const std::unordered_set<uint64_t> gone(ids.begin(), ids.end());
    // The row to select next: the first shown after the last removed one,
    // else the last shown before it.
    std::optional<uint64_t> next;
    size_t last = 0;
    bool any = false;
    for (size_t r = 0; r < shown_.size(); ++r)
        if (gone.count(rows_[shown_[r]].Id)) {
            last = r;
            any = true;
        }
    if (any) {
        for (size_t r = last + 1; r < shown_.size() && !next; ++r)
            if (!gone.count(rows_[shown_[r]].Id)) next = rows_[shown_[r]].Id;
        // The test comes before the decrement, so the unsigned r runs from last down to 0. With A
        // B C D shown and B and D removed, last is 3, nothing follows it, and the walk back passes
        // D and picks C.
        for (size_t r = last + 1; r-- > 0 && !next;)
            if (!gone.count(rows_[shown_[r]].Id)) next = rows_[shown_[r]].Id;
    }
    std::vector<std::string> paths;
    std::vector<TableRow> kept;
    kept.reserve(rows_.size());
    for (TableRow& r : rows_) {
        if (gone.count(r.Id))
            paths.push_back(r.File.Path);
        else
            kept.push_back(std::move(r));
    }
    rows_ = std::move(kept);
    byPath_.clear();
    // Removal moves later rows down, so the stored indices are made again. Record values are kept
    // as they were; a caller that also erases records must call attach() afterwards.
    for (size_t i = 0; i < rows_.size(); ++i) byPath_.emplace(rows_[i].File.Path, i);
    selected_.clear();
    if (next) selected_.push_back(*next);
    rowsChanged();
    rebuildView();
    return paths;
}

void ResultTable::clear() {
    rows_.clear();
    byPath_.clear();
    selected_.clear();
    // Emptied directly, so no rebuild is needed; order_ keeps old indices, but orderValid_ turns
    // false below and it is remade before use.
    shown_.clear();
    rowsChanged();
}

void ResultTable::rowsChanged() {
    hay_.clear();
    hayEnds_.clear();
    keyedBy_.reset();
    textKeys_.clear();
    numberKeys_.clear();
    orderValid_ = false;
}

void ResultTable::setColumns(std::vector<Column> columns) {
    if (columns.empty()) columns = defaultColumns();
    // The sort stays on its column wherever the column now stands.
    std::optional<Column> sorted;
    // Remembered by value, since the index means nothing once columns_ is replaced. A sort on
    // index 2 becomes index 0 if that column now stands first, or -1 if it is gone; the direction
    // is kept.
    if (sort_.Column >= 0 && static_cast<size_t>(sort_.Column) < columns_.size()) sorted = columns_[sort_.Column];
    columns_ = std::move(columns);
    sort_.Column = -1;
    if (sorted)
        if (const auto it = std::find(columns_.begin(), columns_.end(), *sorted); it != columns_.end())
            sort_.Column = static_cast<int>(it - columns_.begin());
    rowsChanged();
    rebuildView();
}

void ResultTable::setReading(Reading r) {
    if (r == reading_) return;
    reading_ = r;
    rowsChanged();
    rebuildView();
}

void ResultTable::setSort(TableSort s) {
    if (s.Column >= static_cast<int>(columns_.size()) || s.Column < -1) s = {};
    if (s == sort_ && orderValid_) return;
    sort_ = s;
    orderValid_ = false;
    rebuildView();
}

void ResultTable::setFilter(const std::string& text) {
    // The search text is lowercased as well, so a plain substring search will do. order_ stays
    // valid and is filtered again without sorting.
    needle_ = platform::toLower(text);
    rebuildView();
}

void ResultTable::setRowTest(std::function<bool(const TableRow&)> test) {
    // Two std::function values cannot be compared, so setting a test rebuilds the view even if it
    // is the same one.
    if (!test && !rowTest_) return;
    rowTest_ = std::move(test);
    rebuildView();
}

Meta ResultTable::stubOf(const TableRow& row) const {
    Meta m;
    const std::string& p = row.File.Path;
    m.Path = p;
    m.Name = platform::lastElement(p);
    m.Type = platform::toUpper(platform::extensionOf(p));
    // For "photo.Jpg" the type reads ".JPG" and the lookup gets ".jpg", so the name's letter case
    // makes no difference.
    m.MIME = mimeLookup(platform::toLower(platform::extensionOf(p)));
    m.SizeBytes = row.File.Size;
    m.ModifiedAt = row.File.Modified;
    if (row.File.Size) m.Size = fmtBytes(static_cast<int64_t>(*row.File.Size));
    if (row.File.Modified) m.Modified = localTimeText(*row.File.Modified);
    m.Status = row.Pending ? "Pending" : "Not analyzed";
    return m;
}

std::string ResultTable::cellOfRow(const TableRow& row, const Column& c) const {
    if (const Meta* m = recordOf(row)) return cellOf(*m, c, reading_);
    return cellOf(stubOf(row), c, reading_);
}

std::string ResultTable::cell(size_t shownRow, size_t column) const {
    if (shownRow >= shown_.size() || column >= columns_.size()) return {};
    return cellOfRow(rows_[shown_[shownRow]], columns_[column]);
}

std::optional<size_t> ResultTable::positionOf(uint64_t id) const {
    for (size_t r = 0; r < shown_.size(); ++r)
        if (rows_[shown_[r]].Id == id) return r;
    return std::nullopt;
}

// Ids are taken as given: a hidden or unknown one stays in selected_, and selectedPositions()
// skips it.
void ResultTable::select(std::vector<uint64_t> ids) { selected_ = std::move(ids); }

std::vector<size_t> ResultTable::selectedPositions() const {
    const std::unordered_set<uint64_t> ids(selected_.begin(), selected_.end());
    std::vector<size_t> out;
    for (size_t r = 0; r < shown_.size(); ++r)
        if (ids.count(rows_[shown_[r]].Id)) out.push_back(r);
    return out;
}

const TableRow* ResultTable::selectedRow() const {
    const std::vector<size_t> at = selectedPositions();
    // Points into rows_, so it holds until the rows next change.
    return at.empty() ? nullptr : &rows_[shown_[at.front()]];
}

void ResultTable::sortRows() {
    if (sort_.Column < 0 || static_cast<size_t>(sort_.Column) >= columns_.size()) {
        order_ = identity(rows_.size());
        return;
    }
    // A column's keys are made once and kept while the rows, their records
    // and the reading stay: reversing the sort or sorting again after a
    // filter costs only the sort.
    const Column& c = columns_[sort_.Column];
    const bool text = kindOf(c) == ValueKind::Text;
    // rowsChanged() resets keyedBy_, so a match means the keys fit the present rows and reading;
    // an empty keyedBy_ compares unequal and they are made.
    if (keyedBy_ != c) {
        textKeys_.clear();
        numberKeys_.clear();
        if (text) {
            textKeys_.reserve(rows_.size());
            for (const TableRow& r : rows_) {
                textKeys_.push_back(cellOfRow(r, c));
                foldTail(textKeys_.back());
            }
        } else {
            numberKeys_.reserve(rows_.size());
            for (const TableRow& r : rows_)
                // Not "m ? *m : stubOf(r)", which would copy the record.
                if (const Meta* m = recordOf(r))
                    numberKeys_.push_back(sortNumber(*m, c, reading_));
                else
                    numberKeys_.push_back(sortNumber(stubOf(r), c, reading_));
        }
        keyedBy_ = c;
    }
    order_ = text ? orderByFolded(textKeys_, sort_.Descending) : orderByNumber(numberKeys_, sort_.Descending);
}

bool ResultTable::prepareSearchText(size_t rows) {
    // Each row's searchable text is made once and kept while the rows, the
    // columns and the reading stay: a keystroke costs one search per row.
    // The texts sit in one buffer, which spares an allocation per row.
    const size_t end = rows_.size() - hayEnds_.size() > rows ? hayEnds_.size() + rows : rows_.size();
    if (hayEnds_.empty()) hayEnds_.reserve(rows_.size());
    for (size_t i = hayEnds_.size(); i < end; ++i) {
        const TableRow& r = rows_[i];
        // The path holds the name; the type and each visible cell besides.
        const size_t start = hay_.size();
        hay_ += r.File.Path;
        for (const Column& c : columns_)
            if (c.Is != Column::Fact::Path && c.Is != Column::Fact::Name) {
                // Keeps a needle without a newline from matching across two cells.
                hay_ += '\n';
                hay_ += cellOfRow(r, c);
            }
        foldTail(hay_, start);
        hayEnds_.push_back(hay_.size());
    }
    return hayEnds_.size() == rows_.size();
}

void ResultTable::rebuildView() {
    if (!orderValid_) {
        sortRows();
        orderValid_ = true;
    }
    const std::vector<size_t>& order = order_;
    if (!filtered()) {
        shown_ = order;
        return;
    }
    // Texts prepared earlier are kept and the rest made here. The view of hay_ is taken
    // afterwards, as appending can reallocate the buffer.
    if (!rowTest_) prepareSearchText(SIZE_MAX);
    shown_.clear();
    const std::string_view hay = hay_;
    for (size_t i : order) {
        if (rowTest_) {
            if (rowTest_(rows_[i])) shown_.push_back(i);
            continue;
        }
        // i indexes rows_, so the sort does not matter here. With ends 12 and 30, row 1 is the 18
        // bytes from offset 12.
        const size_t start = i == 0 ? 0 : hayEnds_[i - 1];
        if (hay.substr(start, hayEnds_[i] - start).find(needle_) != std::string_view::npos) shown_.push_back(i);
    }
}

// Stops at the first failed write, leaving in out what was already written; the closing flush() or
// finish() can still make the result false.
bool ResultTable::exportView(Sink& out, Export format) const {
    if (format == Export::JsonLines) {
        for (size_t i : shown_) {
            const TableRow& r = rows_[i];
            const Meta* m = recordOf(r);
            if (!(m ? writeJsonRecord(*m, out) : writeJsonRecord(stubOf(r), out))) return false;
        }
        return out.flush();
    }
    const auto writer = tableReportStream(out, format == Export::Csv ? TableFormat::Csv : TableFormat::Tsv, columns_,
                                          reading_, format == Export::Csv);
    for (size_t i : shown_) {
        const TableRow& r = rows_[i];
        const Meta* m = recordOf(r);
        if (!(m ? writer->add(*m) : writer->add(stubOf(r)))) return false;
    }
    return writer->finish();
}

std::optional<ResultTable::Export> ResultTable::exportFormatOf(const std::string& fileName) {
    if (hasExtension(fileName, ".csv")) return Export::Csv;
    if (hasExtension(fileName, ".tsv") || hasExtension(fileName, ".tab")) return Export::Tsv;
    if (hasExtension(fileName, ".jsonl") || hasExtension(fileName, ".json") || hasExtension(fileName, ".ndjson"))
        return Export::JsonLines;
    return std::nullopt;
}
