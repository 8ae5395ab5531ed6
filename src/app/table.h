#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/meta.h"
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
    // True while the rows are being replaced: the list view reports item
    // changes from inside that, and no row is selected then.
    bool Rebuilding = false;
    // The view: shown row r is source row Order[r] (the queued rows or the
    // records); empty while the table shows the source's own order.
    SortState Sort;
    std::vector<size_t> Order;
    // Which of a record's readings the pane, the Metadata column and the
    // reports show: the bytes as stored, or their decoded text (View >
    // Decoded Text). Never kept between runs of the program.
    Reading Text = Reading::Raw;
};

void showQueueInTable();
// Shows the records; when the table shows them already and they only grew
// (a run delivering), the new rows are appended and the selection stays.
void showRecordsInTable();
int rowCountOfModel();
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
void showMeta(Meta m);
// Switches the reading; the pane and the rows on screen show it at once.
void setReading(Reading reading);
// Run for every change of the selection: shows the record of the selected row's file.
void refreshDetail();
