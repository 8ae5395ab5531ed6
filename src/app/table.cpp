/*
 * Keeps a virtual list view and the table model in step. Sorting, filtering and switching the
 * reading follow one order: the user's selection is first read into the model, then the model
 * changes its rows, then the list view gets the new count and the selection at its new positions.
 * The model remembers selected rows by Id, since a row's position means nothing after a sort or
 * filter. Cell texts go the other way, fetched from the model when the list view asks.
 */
#include "app/table.h"

#include <algorithm>
#include <climits>

#include "analysis/session.h"
#include "app/detail.h"
#include "app/mainwindow.h"
#include "app/tablesearch.h"
#include "app/tablesort.h"
#include "platform/text.h"
#include "winapi/winapi.h"

// The model's selection from the list view's, by row identity.
void takeSelection(MainWindow& mw) {
    TableModel& model = mw.Table;
    if (model.Rebuilding) return;
    std::vector<uint64_t> ids;
    // The search looks after the given row, so -1 starts it at row 0, and the -1 returned when no
    // row is left ends the loop.
    int r = -1;
    const size_t shown = model.View.shownCount();
    while ((r = static_cast<int>(send(mw.List, LVM_GETNEXTITEM, static_cast<WPARAM>(r), LVNI_SELECTED))) >= 0)
        if (static_cast<size_t>(r) < shown) ids.push_back(model.View.shownRow(static_cast<size_t>(r)).Id);
    model.View.select(std::move(ids));
}

// The list view's rows from the model's: its count, and the model's
// selection wherever its rows now stand. focusFirst: the first selected row
// also takes the focus and comes into sight (after Remove).
void showRows(MainWindow& mw, bool focusFirst) {
    TableModel& model = mw.Table;
    HWND list = mw.List;
    // While this is set, takeSelection leaves the model alone; otherwise the half-cleared list
    // view could overwrite the selection that is restored below.
    model.Rebuilding = true;
    // Only the rows that hold a state lose it: the list view clears "every
    // row" (-1) one row at a time under Wine, with a notification each,
    // which over 100,000 rows kept the window from answering for 60 ms.
    LVITEMW none{};
    // The state stays zero while the mask names both bits, so setting it clears both.
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    for (const UINT state : {LVNI_SELECTED, LVNI_FOCUSED}) {
        int r = -1;
        while ((r = static_cast<int>(send(list, LVM_GETNEXTITEM, static_cast<WPARAM>(r), state))) >= 0)
            send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&none));
    }
    // The count comes before the selection, as a row past the old count could not take a state.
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

int rowCountOfModel(const MainWindow& mw) {
    // The list view counts rows in an int, so a larger count is capped, not wrapped to a negative
    // one.
    return static_cast<int>(std::min<size_t>(mw.Table.View.shownCount(), INT_MAX));
}

size_t sourceRowCount(const MainWindow& mw) { return mw.Table.View.rowCount(); }

void refilterTable(MainWindow& mw) {
    TableModel& model = mw.Table;
    takeSelection(mw);
    if (model.Filter.Match) {
        // Copied, because the row test stays in the model after this function returns. A value
        // match takes the place of the typed text, and a row without a record never passes it.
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
    // The buffer's size includes the terminator: with cchTextMax 260, a text of 300 characters is
    // cut to 259 and the null goes to index 259.
    const size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax) - 1);
    std::copy_n(text.data(), n, item.pszText);
    item.pszText[n] = L'\0';
}

void sortTableBy(MainWindow& mw, int column) {
    TableModel& model = mw.Table;
    if (column < 0 || static_cast<size_t>(column) >= model.View.columns().size()) return;
    takeSelection(mw);
    model.View.setSort(model.View.sort().clicked(column));
    // The arrow is set from the model's sort after the click, so header and rows agree.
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

int getSelected(const MainWindow& mw) {
    return static_cast<int>(send(mw.List, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}
