#include "app/sessionrows.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "analysis/session.h"
#include "app/detail.h"
#include "app/mainwindow.h"
#include "app/table.h"
#include "app/tablesearch.h"
#include "platform/text.h"
#include "winapi/winapi.h"

namespace {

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
