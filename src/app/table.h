#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/meta.h"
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

// The model's selection from the list view's, by row identity: taken before
// the model's rows change.
void takeSelection(MainWindow& mw);
// The list view's rows from the model's: its count, and the model's
// selection wherever its rows now stand. focusFirst: the first selected row
// also takes the focus and comes into sight (after Remove).
void showRows(MainWindow& mw, bool focusFirst = false);
int rowCountOfModel(const MainWindow& mw);
// The rows the table would show without the filter.
size_t sourceRowCount(const MainWindow& mw);
// Applies the filter again over the same rows; the selection stays on its files.
void refilterTable(MainWindow& mw);
// The text of one cell, as the table shows it.
std::string cellText(const MainWindow& mw, int row, int column);
// LVN_GETDISPINFOW: fills the requested cell from the model.
void fillDisplayInfo(const MainWindow& mw, NMLVDISPINFOW& info);
// A click on column c's header: sorts the view by it, or reverses the sort.
void sortTableBy(MainWindow& mw, int column);
// The first selected row (nearest the top), or -1.
int getSelected(const MainWindow& mw);
// Switches the reading; the pane and the rows on screen show it at once.
void setReading(MainWindow& mw, Reading reading);
