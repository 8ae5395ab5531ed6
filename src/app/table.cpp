#include "app/table.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "analysis/format.h"
#include "analysis/mime.h"
#include "analysis/session.h"
#include "app/pane.h"
#include "app/preview.h"
#include "app/window.h"
#include "platform/localtime.h"
#include "platform/path.h"
#include "platform/text.h"
#include "winapi/winapi.h"

namespace {

enum Column { colName, colPath, colSize, colModified, colType, colMime, colMetadata, colStatus };

// Replaces every row: the old selection goes with them, as it went when rows
// were deleted and inserted.
void resetRows(int count) {
    TableModel& model = mainTable();
    model.Rebuilding = true;
    send(mainList(), LVM_DELETEALLITEMS, 0, 0);
    send(mainList(), LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
    model.Rebuilding = false;
    InvalidateRect(mainList(), nullptr, TRUE);
    // The row the pane showed is no longer selected.
    SetWindowTextW(mainPane(), L"");
}

std::string localTimeText(platform::UnixTime t) {
    platform::LocalTime lt;
    return platform::toLocalTime(t, lt) ? platform::formatDateTime(lt) : std::string();
}

std::string queuedCell(const TableModel::QueuedRow& r, int column) {
    std::string p(mainSession().Queue[r.QueueIndex]);
    switch (column) {
    case colName: return platform::lastElement(p);
    case colPath: return p;
    case colSize: return fmtBytes(static_cast<int64_t>(r.Size));
    case colModified: return localTimeText(r.Modified);
    case colType: return platform::toUpper(platform::extensionOf(p));
    case colMime: return mimeLookup(platform::toLower(platform::extensionOf(p)));
    case colMetadata: return "Not analyzed";
    case colStatus: return "Pending";
    default: return {};
    }
}

// A file without a record, a cancelled run's or one the run has yet to
// deliver: what its path says.
std::string unanalysedCell(const std::string& p, int column, bool pending) {
    switch (column) {
    case colName: return platform::lastElement(p);
    case colPath: return p;
    case colType: return platform::toUpper(platform::extensionOf(p));
    case colMime: return mimeLookup(platform::toLower(platform::extensionOf(p)));
    case colMetadata: return "Not analyzed";
    case colStatus: return pending ? "Pending" : "Not analyzed";
    default: return {};
    }
}

std::string recordCell(const Meta& m, int column, Reading reading) {
    switch (column) {
    case colName: return m.Name;
    case colPath: return m.Path;
    case colSize: return m.Size;
    case colModified: return m.Modified;
    case colType: return m.Type;
    case colMime: return m.MIME;
    case colMetadata: return summaryMeta(infoOf(m, reading));
    case colStatus: return m.Status;
    default: return {};
    }
}

// Setting the text the pane already shows would only reset its scroll
// position; selecting many rows notifies once per row.
void setDetail(const std::string& text) {
    const std::wstring wide = w(text);
    const int n = GetWindowTextLengthW(mainPane());
    if (n == static_cast<int>(wide.size())) {
        std::wstring current(static_cast<size_t>(n) + 1, L'\0');
        current.resize(static_cast<size_t>(std::max(0, GetWindowTextW(mainPane(), current.data(), n + 1))));
        if (current == wide) return;
    }
    SetWindowTextW(mainPane(), wide.c_str());
}

size_t sourceCount(const TableModel& model) {
    return model.Shows == TableModel::Source::Queue
               ? model.Queued.size()
               : std::max(model.RunTotal, mainSession().Records.size() + model.Unanalysed.size());
}

// The path of a source row that is a file the run has yet to deliver, or none.
// The run delivers its records in queue order.
std::optional<std::string> pendingPath(const TableModel& model, size_t i) {
    const size_t records = mainSession().Records.size();
    if (model.Shows != TableModel::Source::Records || i < records || i >= model.RunTotal ||
        i >= mainSession().Queue.size())
        return std::nullopt;
    return std::string(mainSession().Queue[i]);
}

// The path of a source row that is a file a cancelled run did not reach, or null.
std::optional<std::string> unanalysedPath(const TableModel& model, size_t i) {
    const size_t records = mainSession().Records.size();
    if (model.Shows != TableModel::Source::Records || i < records || i - records >= model.Unanalysed.size())
        return std::nullopt;
    const size_t q = model.Unanalysed[i - records];
    if (q >= mainSession().Queue.size()) return std::nullopt;
    return std::string(mainSession().Queue[q]);
}

// The source row (queued row or record) that shown row r presents; past the
// end for a row the filter left out.
size_t sourceOf(const TableModel& model, size_t r) {
    if (model.Filtered) return r < model.Shown.size() ? model.Shown[r] : SIZE_MAX;
    return r < model.Order.size() ? model.Order[r] : r;
}

std::string sourceCell(size_t i, int column) {
    const TableModel& model = mainTable();
    if (model.Shows == TableModel::Source::Queue)
        return i < model.Queued.size() ? queuedCell(model.Queued[i], column) : std::string();
    const std::vector<Meta>& records = mainSession().Records;
    if (i < records.size()) return recordCell(records[i], column, model.Text);
    if (const std::optional<std::string> p = pendingPath(model, i)) return unanalysedCell(*p, column, true);
    const std::optional<std::string> p = unanalysedPath(model, i);
    return p ? unanalysedCell(*p, column, false) : std::string();
}

// Shows the record of shown row r in the pane; false when it has none.
// The pane's text and picture for a record, or nothing.
void showInPane(const Meta& m, Reading reading) {
    setDetail(paneText(m, reading));
    if (PreviewPane* preview = mainPreview()) preview->show(&m);
}

void clearPane() {
    setDetail("");
    if (PreviewPane* preview = mainPreview()) preview->show(nullptr);
}

bool showRecordOf(const TableModel& model, size_t r) {
    const std::vector<Meta>& records = mainSession().Records;
    const size_t i = sourceOf(model, r);
    if (model.Shows == TableModel::Source::Records) {
        if (i >= records.size()) return false;
        showInPane(records[i], model.Text);
        return true;
    }
    if (i >= model.Queued.size()) return false;
    // A queued row shows its file's record from the last run, if it has one.
    const std::string_view path = mainSession().Queue[model.Queued[i].QueueIndex];
    const size_t hint = model.Queued[i].QueueIndex;
    if (hint < records.size() && records[hint].Path == path) {
        showInPane(records[hint], model.Text);
        return true;
    }
    const auto it = std::find_if(records.begin(), records.end(), [&](const Meta& m) { return m.Path == path; });
    if (it == records.end()) return false;
    showInPane(*it, model.Text);
    return true;
}

// Orders the view by the sort column: Size by bytes and Modified by time,
// every other column by its text without regard to case.
void applySort(TableModel& model) {
    model.Order.clear();
    if (model.Sort.Column < 0) return;
    const size_t n = sourceCount(model);
    const bool queue = model.Shows == TableModel::Source::Queue;
    const std::vector<Meta>& records = mainSession().Records;
    if (model.Sort.Column == colSize || model.Sort.Column == colModified) {
        const bool size = model.Sort.Column == colSize;
        std::vector<std::optional<int64_t>> keys(n);
        for (size_t i = 0; i < n; ++i) {
            if (queue) {
                const TableModel::QueuedRow& r = model.Queued[i];
                keys[i] = size ? static_cast<int64_t>(r.Size) : r.Modified;
            } else if (i >= records.size()) {
                continue;  // not analysed: unknown
            } else if (size && records[i].SizeBytes) {
                keys[i] = static_cast<int64_t>(*records[i].SizeBytes);
            } else if (!size && records[i].ModifiedAt) {
                keys[i] = *records[i].ModifiedAt;
            }
        }
        model.Order = orderByNumbers(keys, model.Sort.Descending);
        return;
    }
    std::vector<std::string> keys(n);
    for (size_t i = 0; i < n; ++i) keys[i] = sourceCell(i, model.Sort.Column);
    model.Order = orderByText(keys, model.Sort.Descending);
}

// The text the filter searches in source row i: the path (which holds the
// name), the type and the Metadata column, lowercased.
std::string hayOf(const TableModel& model, size_t i) {
    if (model.Shows == TableModel::Source::Queue || i >= mainSession().Records.size())
        return searchFold(sourceCell(i, colPath));
    const Meta& m = mainSession().Records[i];
    return searchFold(m.Path + '\n' + m.Type + '\n' + summaryMeta(infoOf(m, model.Text)));
}

// Narrows the sorted view to the files that hold a value of the summary. A
// queued row is matched by its file's record from the last run, if any.
void applyValueMatch(TableModel& model, const ValueMatch& match, size_t n) {
    const std::vector<Meta>& records = mainSession().Records;
    std::unordered_map<std::string_view, const Meta*> byPath;
    if (model.Shows == TableModel::Source::Queue)
        for (const Meta& m : records) byPath.emplace(m.Path, &m);
    for (size_t r = 0; r < n; ++r) {
        const size_t i = r < model.Order.size() ? model.Order[r] : r;
        const Meta* m = nullptr;
        if (model.Shows == TableModel::Source::Records) {
            if (i < records.size()) m = &records[i];
        } else if (i < model.Queued.size()) {
            const auto it = byPath.find(mainSession().Queue[model.Queued[i].QueueIndex]);
            if (it != byPath.end()) m = it->second;
        }
        if (m && holdsValue(*m, match)) model.Shown.push_back(i);
    }
}

// Narrows the sorted view to the rows that hold the filter's text. The rows'
// texts are made once: rows added since (a run delivering) get theirs here.
void applyFilter(TableModel& model) {
    model.Shown.clear();
    model.Filtered = model.Filter.active();
    if (!model.Filtered) return;
    const size_t n = sourceCount(model);
    if (model.Filter.Match) {
        applyValueMatch(model, *model.Filter.Match, n);
        return;
    }
    std::vector<std::string>& hay = model.Filter.Hay;
    // A file the run has yet to deliver has only its path to search, until
    // its record comes: its text is not kept.
    const size_t kept = model.RunTotal ? std::min(n, mainSession().Records.size()) : n;
    if (hay.size() > kept) hay.clear();
    hay.reserve(kept);
    for (size_t i = hay.size(); i < kept; ++i) hay.push_back(hayOf(model, i));
    const std::string& needle = model.Filter.Needle;
    for (size_t r = 0; r < n; ++r) {
        const size_t i = r < model.Order.size() ? model.Order[r] : r;
        const bool hit = i < hay.size() ? hay[i].find(needle) != std::string::npos
                                        : hayOf(model, i).find(needle) != std::string::npos;
        if (hit) model.Shown.push_back(i);
    }
}

// The queue positions of the files that have no record, in queue order.
void findUnanalysed(TableModel& model) {
    const AnalysisSession& session = mainSession();
    std::unordered_set<std::string> analysed;
    for (const Meta& m : session.Records) analysed.insert(m.Path);
    model.Unanalysed.clear();
    for (size_t q = 0; q < session.Queue.size(); ++q)
        if (!analysed.count(std::string(session.Queue[q]))) model.Unanalysed.push_back(q);
}

// Sort, then filter: the view over the source rows.
void applyView(TableModel& model) {
    applySort(model);
    applyFilter(model);
}

std::vector<size_t> selectedSources(const TableModel& model) {
    std::vector<size_t> sources;
    int r = -1;
    while ((r = static_cast<int>(send(mainList(), LVM_GETNEXTITEM, static_cast<WPARAM>(r), LVNI_SELECTED))) >= 0)
        sources.push_back(sourceOf(model, static_cast<size_t>(r)));
    return sources;
}

// Orders the view again; the same files stay selected, wherever they now stand.
void resortKeeping(TableModel& model, const std::vector<size_t>& selected) {
    applyView(model);
    model.Rebuilding = true;
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    // The filter may let other rows through now (another reading).
    send(mainList(), LVM_SETITEMCOUNT, static_cast<WPARAM>(rowCountOfModel()), LVSICF_NOSCROLL);
    const size_t shown = static_cast<size_t>(rowCountOfModel());
    std::vector<size_t> position(sourceCount(model), SIZE_MAX);
    for (size_t r = 0; r < shown; ++r)
        if (const size_t src = sourceOf(model, r); src < position.size()) position[src] = r;
    for (size_t src : selected) {
        if (src >= position.size() || position[src] == SIZE_MAX) continue;
        LVITEMW on{};
        on.stateMask = LVIS_SELECTED;
        on.state = LVIS_SELECTED;
        send(mainList(), LVM_SETITEMSTATE, position[src], reinterpret_cast<LPARAM>(&on));
    }
    model.Rebuilding = false;
    InvalidateRect(mainList(), nullptr, FALSE);
    refreshDetail();
}

// The rows of an unsorted, unfiltered table that got their records since
// they were drawn: only those on screen are drawn again, as one rectangle.
// During a run at most a third of a page at a time, the rest at the next
// collection: under Wine a whole page of rows takes some 30 ms of the
// window thread's processor time, several times that while the workers
// hold the processors.
void redrawDelivered(TableModel& model, size_t records) {
    HWND list = mainList();
    const auto top = static_cast<size_t>(std::max<LRESULT>(0, send(list, LVM_GETTOPINDEX, 0, 0)));
    const auto page = static_cast<size_t>(std::max<LRESULT>(0, send(list, LVM_GETCOUNTPERPAGE, 0, 0)));
    // One more for a row cut by the bottom edge.
    const size_t onScreen = std::min(records, top + page + 1);
    const size_t first = std::max(model.RowsDrawn, top);
    if (first >= onScreen) {
        model.RowsDrawn = records;
        return;
    }
    const size_t last = model.RunTotal ? std::min(onScreen, first + std::max<size_t>(4, page / 3)) : onScreen;
    model.RowsDrawn = last == onScreen ? records : last;
    RECT a{}, b{}, client{};
    a.left = b.left = LVIR_BOUNDS;
    if (!send(list, LVM_GETITEMRECT, first, reinterpret_cast<LPARAM>(&a)) ||
        !send(list, LVM_GETITEMRECT, last - 1, reinterpret_cast<LPARAM>(&b)))
        return;
    GetClientRect(list, &client);
    const RECT rows{client.left, a.top, client.right, b.bottom};
    InvalidateRect(list, &rows, FALSE);
}

}  // namespace

int rowCountOfModel() {
    const TableModel& model = mainTable();
    const size_t n = model.Filtered ? model.Shown.size() : sourceCount(model);
    return static_cast<int>(std::min<size_t>(n, INT_MAX));
}

size_t sourceRowCount() { return sourceCount(mainTable()); }

void refilterTable() {
    TableModel& model = mainTable();
    applyFilter(model);
    resetRows(rowCountOfModel());
}

std::string cellText(int row, int column) {
    if (row < 0) return {};
    return sourceCell(sourceOf(mainTable(), static_cast<size_t>(row)), column);
}

void fillDisplayInfo(NMLVDISPINFOW& info) {
    LVITEMW& item = info.item;
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
    const std::wstring text = w(cellText(item.iItem, item.iSubItem));
    const size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax) - 1);
    std::copy_n(text.data(), n, item.pszText);
    item.pszText[n] = L'\0';
}

std::vector<TableModel::QueuedRow> queuedRowsOf(const FileQueue& queue, const std::function<void()>& each) {
    std::vector<TableModel::QueuedRow> rows;
    rows.reserve(queue.size());
    for (size_t i = 0; i < queue.size(); ++i) {
        if (each) each();
        platform::FileAttr attr;
        if (!platform::fileAttr(std::string(queue[i]), true, attr)) continue;
        rows.push_back({i, attr.Size, attr.Modified});
    }
    return rows;
}

void showQueueInTable() { showQueueRows(queuedRowsOf(mainSession().Queue)); }

void showQueueRows(std::vector<TableModel::QueuedRow> rows) {
    TableModel& model = mainTable();
    const FileQueue& queue = mainSession().Queue;
    model.Queued = std::move(rows);
    model.Unanalysed.clear();
    model.Shows = TableModel::Source::Queue;
    model.Filter.forget();
    applyView(model);
    resetRows(rowCountOfModel());
    setText(mainStatus(), groupThousands(queue.size()) + " file(s) queued.");
}

void showRecordsInTable() {
    TableModel& model = mainTable();
    const size_t records = mainSession().Records.size();
    const int shown = static_cast<int>(send(mainList(), LVM_GETITEMCOUNT, 0, 0));
    const bool growing = model.Shows == TableModel::Source::Records && model.Filter.Hay.size() <= records &&
                         records >= model.RecordsShown;
    const size_t before = model.RecordsShown;
    model.RecordsShown = records;
    if (!growing) model.Filter.forget();
    model.Shows = TableModel::Source::Records;
    model.Queued.clear();
    applyView(model);
    const int count = rowCountOfModel();
    if (growing && count >= shown && shown > 0) {
        // Only rows on screen ask for their text again; a sorted view may
        // have moved every row. Under Wine every change of the row count
        // redraws the scroll bar, which costs more than the rows.
        const bool moved = model.Sort.Column >= 0 || model.Filtered;
        if (count != shown)
            send(mainList(), LVM_SETITEMCOUNT, static_cast<WPARAM>(count),
                 moved ? LVSICF_NOSCROLL : LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        if (moved) {
            InvalidateRect(mainList(), nullptr, FALSE);
        } else {
            redrawDelivered(model, records);
        }
        // The selected row may be a pending file whose record just came.
        if (const int row = getSelected();
            row >= 0 && static_cast<size_t>(row) < records && (moved || static_cast<size_t>(row) >= before))
            refreshDetail();
        return;
    }
    resetRows(count);
    model.RowsDrawn = 0;
    // A run starts: its pending rows are drawn now, before its workers take
    // the processors.
    if (model.RunTotal && records == 0) UpdateWindow(mainList());
}

void redrawDeliveredRows() {
    TableModel& model = mainTable();
    if (model.Shows == TableModel::Source::Records && model.Sort.Column < 0 && !model.Filtered)
        redrawDelivered(model, mainSession().Records.size());
}

void showRunStarting(size_t files) {
    TableModel& model = mainTable();
    // The run replaces the records: the filter's texts of the old ones go.
    model.Filter.forget();
    model.Unanalysed.clear();
    model.RunTotal = files;
}

void showRunEnded() {
    TableModel& model = mainTable();
    // The records are the first files of the run's queue, in its order: a
    // cancelled run did not reach the rest.
    const size_t ran = std::min(model.RunTotal, mainSession().Queue.size());
    model.RunTotal = 0;
    if (model.Shows != TableModel::Source::Records) return;
    model.Unanalysed.clear();
    for (size_t q = mainSession().Records.size(); q < ran; ++q) model.Unanalysed.push_back(q);
    if (model.Unanalysed.empty()) {
        // The rows still to be drawn, all at once now that the workers are gone.
        redrawDeliveredRows();
        return;
    }
    showRecordsInTable();
    // The files still pending are now not analysed.
    InvalidateRect(mainList(), nullptr, FALSE);
}

void sortTableBy(int column) {
    if (column < 0 || column > colStatus) return;
    TableModel& model = mainTable();
    const std::vector<size_t> selected = selectedSources(model);
    model.Sort = model.Sort.clicked(column);
    showSortArrow(mainList(), model.Sort);
    resortKeeping(model, selected);
}

void setReading(Reading reading) {
    TableModel& model = mainTable();
    if (model.Text == reading) return;
    model.Text = reading;
    // A view sorted or filtered by the Metadata column follows its new texts.
    model.Filter.forget();
    if ((model.Sort.Column == colMetadata || model.Filtered) && model.Shows == TableModel::Source::Records)
        resortKeeping(model, selectedSources(model));
    // The list view holds no texts: the rows on screen ask for them again.
    InvalidateRect(mainList(), nullptr, FALSE);
    refreshDetail();
}

void removeSelectedRows() {
    TableModel& model = mainTable();
    AnalysisSession& session = mainSession();
    const std::vector<size_t> selected = selectedSources(model);
    if (selected.empty()) return;
    // The files by path: a record and its queue entry carry the same one.
    std::unordered_set<std::string> gone;
    for (size_t src : selected) {
        if (model.Shows == TableModel::Source::Queue) {
            if (src < model.Queued.size()) gone.emplace(session.Queue[model.Queued[src].QueueIndex]);
        } else if (src < session.Records.size()) {
            gone.insert(session.Records[src].Path);
        } else if (std::optional<std::string> p = unanalysedPath(model, src)) {
            gone.insert(std::move(*p));
        }
    }
    std::vector<size_t> positions;
    for (size_t i = 0; i < session.Queue.size(); ++i)
        if (gone.count(std::string(session.Queue[i]))) positions.push_back(i);
    session.Queue.removeAt(positions);
    std::erase_if(session.Records, [&](const Meta& m) { return gone.count(m.Path) > 0; });

    if (model.Shows == TableModel::Source::Queue) {
        showQueueInTable();
    } else {
        if (!model.Unanalysed.empty()) findUnanalysed(model);
        model.Filter.forget();
        model.RecordsShown = session.Records.size();
        applyView(model);
        resetRows(rowCountOfModel());
    }
    setText(mainStatus(), "Removed " + groupThousands(gone.size()) + " file(s) from the list; " +
                              groupThousands(session.Queue.size()) + " remain.");
}

void clearAll() {
    mainSession().clear();
    TableModel& model = mainTable();
    model.Shows = TableModel::Source::Records;
    model.Queued.clear();
    model.Unanalysed.clear();
    model.RecordsShown = 0;
    model.Order.clear();
    model.Filter.forget();
    model.Shown.clear();
    resetRows(0);
    clearPane();
    setText(mainStatus(), "Cleared. Add files/folders or drag and drop them here.");
}

int getSelected() {
    return static_cast<int>(send(mainList(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void showMeta(const Meta& m) { showInPane(m, mainTable().Text); }

void refreshDetail() {
    const TableModel& model = mainTable();
    if (model.Rebuilding) return;
    const int row = getSelected();
    // Nothing selected, or a row without a record: the pane shows nothing.
    if (row < 0 || row >= rowCountOfModel() || !showRecordOf(model, static_cast<size_t>(row))) clearPane();
}
