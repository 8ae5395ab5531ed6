#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/meta.h"
#include "analysis/queue.h"
#include "app/filter.h"
#include "app/tablesort.h"
#include "platform/fileattr.h"

// What the result table shows. The list view is virtual: it holds no texts
// and asks for the cells of the rows it draws, so a table of any length
// costs only the rows on screen. Its rows are either the queued files whose
// attributes could be read (queue order; a file without attributes gets no
// row) or the session's records, one row per record.
struct TableModel {
    enum class Source { Queue, Records };
    struct QueuedRow {
        size_t QueueIndex;
        uint64_t Size;
        platform::UnixTime Modified;
    };
    Source Shows = Source::Records;
    std::vector<QueuedRow> Queued;
    // After a cancelled run: the queue positions of the files it did not
    // reach, shown as rows after the records.
    std::vector<size_t> Unanalysed;
    // During a run: the number of files in it. The table has a row for each
    // from the start, so that it need not grow (and the list view redraw its
    // scroll bar) with every batch of records; a row past the records
    // delivered so far shows its queued file as pending.
    size_t RunTotal = 0;
    // The records the rows showed when last updated: a run delivering only
    // adds to them.
    size_t RecordsShown = 0;
    // The rows before this (or off screen) show what they hold: those after
    // it got their records since they were drawn.
    size_t RowsDrawn = 0;
    // True while the rows are being replaced: the list view reports item
    // changes from inside that, and no row is selected then.
    bool Rebuilding = false;
    // The view: shown row r is source row Order[r] (the queued rows or the
    // records); empty while the table shows the source's own order.
    SortState Sort;
    std::vector<size_t> Order;
    // Which of a record's readings the pane, the Metadata column and the
    // reports show: the bytes as stored, or their readable values (View >
    // Readable Values).
    Reading Text = Reading::Raw;
    // The filter box: when it holds text, shown row r is source row Shown[r],
    // in the view's order.
    RowFilter Filter;
    bool Filtered = false;
    std::vector<size_t> Shown;
};

// The queue's rows: every queued file whose attributes can be read, in queue
// order. Touches no window, so a background intake can call it; each() is
// called before each file is examined.
std::vector<TableModel::QueuedRow> queuedRowsOf(const FileQueue& queue, const std::function<void()>& each = {});
void showQueueInTable();
// Shows the queue with rows made by queuedRowsOf over it.
void showQueueRows(std::vector<TableModel::QueuedRow> rows);
// A run starts over the queue: every queued file gets a row, pending until
// its record arrives.
void showRunStarting(size_t files);
// The run ended: the files a cancelled run did not reach stay in the table,
// marked as not analysed.
void showRunEnded();
// Shows the records; when the table shows them already and they only grew
// (a run delivering), the new rows are appended and the selection stays.
void showRecordsInTable();
// During a run, at each collection: draws again the rows on screen that got
// their records since they were drawn, a few at a time.
void redrawDeliveredRows();
int rowCountOfModel();
// The rows the table would show without the filter.
size_t sourceRowCount();
// Applies the filter's text again over the same rows; the selection goes.
void refilterTable();
// The text of one cell, as the table shows it.
std::string cellText(int row, int column);
// LVN_GETDISPINFOW: fills the requested cell from the model.
void fillDisplayInfo(NMLVDISPINFOW& info);
void clearAll();
// A click on column c's header: sorts the view by it, or reverses the sort.
void sortTableBy(int column);
// Remove from List: drops the selected rows' files from the queue and their records.
void removeSelectedRows();
// The first selected row (nearest the top), or -1.
int getSelected();
// Shows a record in the pane, in the table's reading.
void showMeta(const Meta& m);
// Switches the reading; the pane and the rows on screen show it at once.
void setReading(Reading reading);
// Run for every change of the selection: shows the record of the selected row's file.
void refreshDetail();
