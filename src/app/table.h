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
#include "app/resulttable.h"
#include "platform/fileattr.h"

struct MainWindow;

// The list view over the table model (resulttable.h). The list view is
// virtual: it holds no texts and asks for the cells of the rows it draws, so
// a table of any length costs only the rows on screen. Its rows are the
// queued files, one each, with their records once analysed.
struct TableModel {
    struct QueuedRow {
        size_t QueueIndex;
        uint64_t Size;
        platform::UnixTime Modified;
    };
    ResultTable View;
    // The filter box's state; the model does the filtering.
    RowFilter Filter;
    // During a run: the rows before this (or off screen) show what they
    // hold; those after it got their records since they were drawn. Only
    // kept while a whole-queue run fills an unsorted, unfiltered table.
    size_t RowsDrawn = 0;
    size_t RecordsShown = 0;
    bool Running = false;
    // The run analyses every queued file, so its records arrive in row order.
    bool WholeRun = false;
    // True while the rows are being replaced: the list view reports item
    // changes from inside that, and the selection is the model's then.
    bool Rebuilding = false;
};

// The queue's rows: every queued file whose attributes can be read, in queue
// order. Touches no window, so a background intake can call it; each() is
// called before each file is examined.
std::vector<TableModel::QueuedRow> queuedRowsOf(const FileQueue& queue, const std::function<void()>& each = {});
void showQueueInTable(MainWindow& mw);
// Shows the queue with rows made by queuedRowsOf over it; files analysed
// before keep their records.
void showQueueRows(MainWindow& mw, const std::vector<TableModel::QueuedRow>& rows);
// A run is about to start, over the whole queue or the files without a record.
void prepareRun(MainWindow& mw, bool wholeQueue);
// The run started (the queue is in its order): every queued file has a row,
// pending until its record arrives.
void showRunStarting(MainWindow& mw);
// The run ended: the files a cancelled run did not reach stay, not analysed.
void showRunEnded(MainWindow& mw);
// The session's records changed: the rows take them, the selection stays.
void showRecordsInTable(MainWindow& mw);
// During a run, at each collection: draws again the rows on screen that got
// their records since they were drawn, a few at a time.
void redrawDeliveredRows(MainWindow& mw);
int rowCountOfModel(const MainWindow& mw);
// The rows the table would show without the filter.
size_t sourceRowCount(const MainWindow& mw);
// Applies the filter again over the same rows; the selection stays on its files.
void refilterTable(MainWindow& mw);
// The text of one cell, as the table shows it.
std::string cellText(const MainWindow& mw, int row, int column);
// LVN_GETDISPINFOW: fills the requested cell from the model.
void fillDisplayInfo(const MainWindow& mw, NMLVDISPINFOW& info);
void clearAll(MainWindow& mw);
// A click on column c's header: sorts the view by it, or reverses the sort.
void sortTableBy(MainWindow& mw, int column);
// Remove from List: drops the selected rows' files from the queue and their
// records; the row after them is selected.
void removeSelectedRows(MainWindow& mw);
// The first selected row (nearest the top), or -1.
int getSelected(const MainWindow& mw);
// Shows a record in the pane, in the table's reading.
void showMeta(MainWindow& mw, const Meta& m);
// Switches the reading; the pane and the rows on screen show it at once.
void setReading(MainWindow& mw, Reading reading);
// Run for every change of the selection: shows the record of the selected row's file.
void refreshDetail(MainWindow& mw);

// The filter's search texts are made ahead on the window thread, a slice of
// rows at each tick of this timer, so that the first key typed into the
// filter box over 100,000 rows does not keep the window silent.
inline constexpr UINT_PTR searchTextTimer = 3;
inline constexpr size_t searchTextSlice = 10000;
// Starts the timer when some rows have no search text yet.
void prepareSearchTextLater(MainWindow& mw);
// One tick: true when nothing is left to make (the timer can stop).
bool prepareSearchTextSlice(MainWindow& mw);

// The list view's columns from the model's, with widths at dpi: the saved
// ones where given (96 DPI figures, by column), else each column's default.
void showColumns(MainWindow& mw, const std::vector<int>& widths, UINT dpi);
// The widths of the list view's columns at 96 DPI, by model column.
std::vector<int> columnWidthsAt96(const MainWindow& mw, UINT dpi);
// Replaces the model's columns and the list view's; the sort stays on its column.
void setTableColumns(MainWindow& mw, std::vector<Column> columns, UINT dpi);
// The header was dragged: the model takes the list view's new column order.
void takeColumnOrder(MainWindow& mw, UINT dpi);
// The default width at 96 DPI of a column.
int defaultColumnWidth(const Column& c);
