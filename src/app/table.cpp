#include "app/table.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "analysis/session.h"
#include "app/detail.h"
#include "app/dpi.h"
#include "app/layout.h"
#include "app/mainwindow.h"
#include "app/tablesort.h"
#include "app/window.h"
#include "platform/text.h"
#include "winapi/winapi.h"

namespace {

// The model's selection from the list view's, by row identity.
void takeSelection(MainWindow& mw) {
    TableModel& model = mw.Table;
    if (model.Rebuilding) return;
    std::vector<uint64_t> ids;
    int r = -1;
    const size_t shown = model.View.shownCount();
    while ((r = static_cast<int>(send(mw.List, LVM_GETNEXTITEM, static_cast<WPARAM>(r), LVNI_SELECTED))) >= 0)
        if (static_cast<size_t>(r) < shown) ids.push_back(model.View.shownRow(static_cast<size_t>(r)).Id);
    model.View.select(std::move(ids));
}

// The list view's rows from the model's: its count, and the model's
// selection wherever its rows now stand. focusFirst: the first selected row
// also takes the focus and comes into sight (after Remove).
void showRows(MainWindow& mw, bool focusFirst = false) {
    TableModel& model = mw.Table;
    HWND list = mw.List;
    model.Rebuilding = true;
    // Only the rows that hold a state lose it: the list view clears "every
    // row" (-1) one row at a time under Wine, with a notification each,
    // which over 100,000 rows kept the window from answering for 60 ms.
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    for (const UINT state : {LVNI_SELECTED, LVNI_FOCUSED}) {
        int r = -1;
        while ((r = static_cast<int>(send(list, LVM_GETNEXTITEM, static_cast<WPARAM>(r), state))) >= 0)
            send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&none));
    }
    send(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(rowCountOfModel(mw)), LVSICF_NOSCROLL);
    const std::vector<size_t> selected = model.View.selectedPositions();
    for (size_t r : selected) {
        LVITEMW on{};
        on.stateMask = LVIS_SELECTED;
        on.state = LVIS_SELECTED;
        send(list, LVM_SETITEMSTATE, r, reinterpret_cast<LPARAM>(&on));
    }
    if (focusFirst && !selected.empty()) {
        LVITEMW focus{};
        focus.stateMask = LVIS_FOCUSED;
        focus.state = LVIS_FOCUSED;
        send(list, LVM_SETITEMSTATE, selected.front(), reinterpret_cast<LPARAM>(&focus));
        send(list, LVM_ENSUREVISIBLE, selected.front(), FALSE);
    }
    model.Rebuilding = false;
    InvalidateRect(list, nullptr, FALSE);
    refreshDetail(mw);
    prepareSearchTextLater(mw);
}

// The rows of a whole-queue run's unsorted, unfiltered table that got their
// records since they were drawn: only those on screen are drawn again, as
// one rectangle. During a run at most a third of a page at a time, the rest
// at the next collection: under Wine a whole page of rows takes some 30 ms
// of the window thread's processor time, several times that while the
// workers hold the processors.
void redrawDelivered(MainWindow& mw, size_t records) {
    TableModel& model = mw.Table;
    HWND list = mw.List;
    const auto top = static_cast<size_t>(std::max<LRESULT>(0, send(list, LVM_GETTOPINDEX, 0, 0)));
    const auto page = static_cast<size_t>(std::max<LRESULT>(0, send(list, LVM_GETCOUNTPERPAGE, 0, 0)));
    // One more for a row cut by the bottom edge.
    const size_t onScreen = std::min(records, top + page + 1);
    const size_t first = std::max(model.RowsDrawn, top);
    if (first >= onScreen) {
        model.RowsDrawn = records;
        return;
    }
    const size_t last = model.Running ? std::min(onScreen, first + std::max<size_t>(4, page / 3)) : onScreen;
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

bool inRowOrder(const TableModel& model) {
    return model.WholeRun && model.View.sort().Column < 0 && !model.View.filtered();
}

// The queue's files as the model's rows: those whose attributes were read
// (rows), and every other queued file that has a record or is in a run.
std::vector<QueuedFileFacts> filesOf(const MainWindow& mw, const std::vector<TableModel::QueuedRow>* rows,
                                     bool everyFile) {
    const AnalysisSession& session = mw.Session;
    std::vector<std::optional<TableModel::QueuedRow>> byIndex(session.Queue.size());
    if (rows)
        for (const TableModel::QueuedRow& r : *rows)
            if (r.QueueIndex < byIndex.size()) byIndex[r.QueueIndex] = r;
    std::unordered_set<std::string_view> analysed;
    if (!everyFile)
        for (const Meta& m : session.Records) analysed.insert(m.Path);
    std::vector<QueuedFileFacts> files;
    files.reserve(session.Queue.size());
    for (size_t q = 0; q < session.Queue.size(); ++q) {
        const std::string_view p = session.Queue[q];
        if (byIndex[q])
            files.push_back({std::string(p), byIndex[q]->Size, byIndex[q]->Modified});
        else if (everyFile || analysed.count(p))
            files.push_back({std::string(p), std::nullopt, std::nullopt});
    }
    return files;
}

}  // namespace

int rowCountOfModel(const MainWindow& mw) {
    return static_cast<int>(std::min<size_t>(mw.Table.View.shownCount(), INT_MAX));
}

size_t sourceRowCount(const MainWindow& mw) { return mw.Table.View.rowCount(); }

void refilterTable(MainWindow& mw) {
    TableModel& model = mw.Table;
    takeSelection(mw);
    if (model.Filter.Match) {
        const ValueMatch match = *model.Filter.Match;
        const ResultTable& view = model.View;
        model.View.setRowTest([&view, match](const TableRow& r) {
            const Meta* m = view.recordOf(r);
            return m && holdsValue(*m, match);
        });
    } else {
        model.View.setRowTest(nullptr);
        model.View.setFilter(model.Filter.Needle);
    }
    showRows(mw);
}

std::string cellText(const MainWindow& mw, int row, int column) {
    if (row < 0 || column < 0) return {};
    return mw.Table.View.cell(static_cast<size_t>(row), static_cast<size_t>(column));
}

void fillDisplayInfo(const MainWindow& mw, NMLVDISPINFOW& info) {
    LVITEMW& item = info.item;
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
    const std::wstring text = w(cellText(mw, item.iItem, item.iSubItem));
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

void showQueueInTable(MainWindow& mw) { showQueueRows(mw, queuedRowsOf(mw.Session.Queue)); }

void showQueueRows(MainWindow& mw, const std::vector<TableModel::QueuedRow>& rows) {
    TableModel& model = mw.Table;
    const AnalysisSession& session = mw.Session;
    takeSelection(mw);
    model.View.setFiles(filesOf(mw, &rows, false));
    model.View.attach(session.Records);
    model.RecordsShown = session.Records.size();
    showRows(mw);
    setText(mw.Status, groupThousands(session.Queue.size()) + " file(s) queued.");
}

void prepareRun(MainWindow& mw, bool wholeQueue) {
    TableModel& model = mw.Table;
    takeSelection(mw);
    model.Running = true;
    model.WholeRun = wholeQueue;
    model.RowsDrawn = 0;
    model.RecordsShown = 0;
}

void showRunStarting(MainWindow& mw) {
    TableModel& model = mw.Table;
    // The run sorted the queue; every file has a row, pending until its record comes.
    model.View.setFiles(filesOf(mw, nullptr, true));
    model.View.attach(mw.Session.Records);
    model.RecordsShown = mw.Session.Records.size();
    showRows(mw);
    // Its pending rows are drawn now, before its workers take the processors.
    UpdateWindow(mw.List);
}

void showRecordsInTable(MainWindow& mw) {
    TableModel& model = mw.Table;
    const AnalysisSession& session = mw.Session;
    const size_t records = session.Records.size();
    // A run under way only adds to the records; anything else (the run's
    // start, its end putting them in queue order) attaches them anew.
    const bool growing = model.Running && session.running() && records >= model.RecordsShown;
    const size_t before = growing ? model.RecordsShown : 0;
    model.RecordsShown = records;
    takeSelection(mw);
    const size_t shownBefore = model.View.shownCount();
    model.View.attach(session.Records, before);
    HWND list = mw.List;
    const bool sameCount = static_cast<size_t>(send(list, LVM_GETITEMCOUNT, 0, 0)) == model.View.shownCount();
    if (growing && before > 0 && sameCount && inRowOrder(model)) {
        // Rows stay where they are: only those on screen ask for their text
        // again. Under Wine every change of the row count redraws the
        // scroll bar, which costs more than the rows.
        redrawDelivered(mw, records);
        // The selected row may be a pending file whose record just came.
        if (const int row = getSelected(mw); row >= 0 && static_cast<size_t>(row) >= before) refreshDetail(mw);
        return;
    }
    if (model.View.shownCount() != shownBefore || !growing || !sameCount) {
        showRows(mw);
    } else {
        InvalidateRect(list, nullptr, FALSE);
        refreshDetail(mw);
    }
}

void redrawDeliveredRows(MainWindow& mw) {
    TableModel& model = mw.Table;
    if (inRowOrder(model)) redrawDelivered(mw, mw.Session.Records.size());
}

bool prepareSearchTextSlice(MainWindow& mw) {
    TableModel& model = mw.Table;
    // During a run every collection would make them again.
    return model.Running || model.View.prepareSearchText(searchTextSlice);
}

void prepareSearchTextLater(MainWindow& mw) {
    // A timer's message comes only when no other waits: the user's keys
    // and the painting go first.
    if (!mw.Table.Running && mw.Main) SetTimer(mw.Main, searchTextTimer, USER_TIMER_MINIMUM, nullptr);
}

void showRunEnded(MainWindow& mw) {
    TableModel& model = mw.Table;
    model.Running = false;
    // The files still pending are now not analysed.
    model.View.attach(mw.Session.Records);
    model.View.runEnded();
    model.RecordsShown = mw.Session.Records.size();
    if (inRowOrder(model)) redrawDeliveredRows(mw);
    model.WholeRun = false;
    InvalidateRect(mw.List, nullptr, FALSE);
    refreshDetail(mw);
    prepareSearchTextLater(mw);
}

void sortTableBy(MainWindow& mw, int column) {
    TableModel& model = mw.Table;
    if (column < 0 || static_cast<size_t>(column) >= model.View.columns().size()) return;
    takeSelection(mw);
    model.View.setSort(model.View.sort().clicked(column));
    showSortArrow(mw.List, model.View.sort().Column, model.View.sort().Descending);
    showRows(mw);
}

void setReading(MainWindow& mw, Reading reading) {
    TableModel& model = mw.Table;
    if (model.View.reading() == reading) return;
    takeSelection(mw);
    model.View.setReading(reading);
    showRows(mw);
}

void removeSelectedRows(MainWindow& mw) {
    TableModel& model = mw.Table;
    AnalysisSession& session = mw.Session;
    takeSelection(mw);
    const std::vector<uint64_t> selected = model.View.selected();
    if (selected.empty()) return;
    const std::vector<std::string> paths = model.View.remove(selected);
    const std::unordered_set<std::string> gone(paths.begin(), paths.end());
    std::vector<size_t> positions;
    for (size_t i = 0; i < session.Queue.size(); ++i)
        if (gone.count(std::string(session.Queue[i]))) positions.push_back(i);
    session.Queue.removeAt(positions);
    std::erase_if(session.Records, [&](const Meta& m) { return gone.count(m.Path) > 0; });
    // The records moved: every row takes its record's new place.
    model.View.attach(session.Records);
    model.RecordsShown = session.Records.size();
    showRows(mw, true);
    setText(mw.Status, "Removed " + groupThousands(gone.size()) + " file(s) from the list; " +
                           groupThousands(session.Queue.size()) + " remain.");
}

void clearAll(MainWindow& mw) {
    mw.Session.clear();
    TableModel& model = mw.Table;
    model.View.clear();
    model.RecordsShown = 0;
    model.Rebuilding = true;
    send(mw.List, LVM_DELETEALLITEMS, 0, 0);
    send(mw.List, LVM_SETITEMCOUNT, 0, 0);
    model.Rebuilding = false;
    clearPane(mw);
    setText(mw.Status, "Cleared. Add files/folders or drag and drop them here.");
}

int getSelected(const MainWindow& mw) {
    return static_cast<int>(send(mw.List, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void showMeta(MainWindow& mw, const Meta& m) { showInPane(mw, m, mw.Table.View.reading()); }

void refreshDetail(MainWindow& mw) {
    const TableModel& model = mw.Table;
    if (model.Rebuilding) return;
    const int row = getSelected(mw);
    const Meta* m = row >= 0 && static_cast<size_t>(row) < model.View.shownCount()
                        ? model.View.recordOf(model.View.shownRow(static_cast<size_t>(row)))
                        : nullptr;
    // Nothing selected, or a row without a record: the pane shows nothing.
    if (m)
        showInPane(mw, *m, model.View.reading());
    else
        clearPane(mw);
}

int defaultColumnWidth(const Column& c) {
    if (c.Is != Column::Fact::Key)
        for (int i = 0; i < columnCount; ++i)
            if (columnTitle(c) == columnDefs[i].Title) return columnDefs[i].Width;
    return c.Is == Column::Fact::Key && c.Key == "Date Taken" ? 145 : 120;
}

void showColumns(MainWindow& mw, const std::vector<int>& widths, UINT dpi) {
    HWND list = mw.List;
    const std::vector<Column>& columns = mw.Table.View.columns();
    while (send(list, LVM_DELETECOLUMN, 0, 0)) {
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        std::wstring title = w(columnTitle(columns[i]));
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
        const ValueKind kind = kindOf(columns[i]);
        // Numbers line up at the right, as in Explorer.
        col.fmt = kind == ValueKind::Size || kind == ValueKind::Number ? LVCFMT_RIGHT : LVCFMT_LEFT;
        const int at96 = i < widths.size() && widths[i] >= 0 ? widths[i] : defaultColumnWidth(columns[i]);
        col.cx = scaled(at96, dpi);
        col.pszText = title.data();
        send(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&col));
    }
    showSortArrow(list, mw.Table.View.sort().Column, mw.Table.View.sort().Descending);
}

std::vector<int> columnWidthsAt96(const MainWindow& mw, UINT dpi) {
    HWND list = mw.List;
    std::vector<int> out;
    const size_t n = mw.Table.View.columns().size();
    for (size_t c = 0; c < n; ++c)
        out.push_back(MulDiv(static_cast<int>(send(list, LVM_GETCOLUMNWIDTH, c, 0)), static_cast<int>(baseDpi),
                             static_cast<int>(dpi)));
    return out;
}

void setTableColumns(MainWindow& mw, std::vector<Column> columns, UINT dpi) {
    TableModel& model = mw.Table;
    // Columns that stay keep their widths.
    std::unordered_map<std::string, int> kept;
    const std::vector<int> widths = columnWidthsAt96(mw, dpi);
    for (size_t i = 0; i < model.View.columns().size() && i < widths.size(); ++i)
        kept[columnsToText({model.View.columns()[i]})] = widths[i];
    takeSelection(mw);
    model.View.setColumns(std::move(columns));
    std::vector<int> next;
    for (const Column& c : model.View.columns()) {
        const auto it = kept.find(columnsToText({c}));
        next.push_back(it == kept.end() ? -1 : it->second);
    }
    showColumns(mw, next, dpi);
    showRows(mw);
}

void takeColumnOrder(MainWindow& mw, UINT dpi) {
    HWND list = mw.List;
    const std::vector<Column> columns = mw.Table.View.columns();
    std::vector<int> order(columns.size());
    if (order.empty() || !send(list, LVM_GETCOLUMNORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data())))
        return;
    std::vector<Column> reordered;
    for (int i : order)
        if (i >= 0 && static_cast<size_t>(i) < columns.size()) reordered.push_back(columns[i]);
    if (reordered.size() != columns.size() || reordered == columns) return;
    setTableColumns(mw, std::move(reordered), dpi);
}
