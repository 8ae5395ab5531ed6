/*
 * Builds the list view's columns from the model's and carries widths and order between the two.
 * Widths are held as 96 DPI figures and scaled only when a column is inserted, so they survive a
 * change of monitor. A new set or order of columns goes through the model first; the list view's
 * columns are then deleted and inserted again, which keeps its column indexes equal to the
 * model's.
 */
#include "app/tablecolumns.h"

#include <string>
#include <unordered_map>

#include "app/dpi.h"
#include "app/layout.h"
#include "app/mainwindow.h"
#include "app/table.h"
#include "app/tablesort.h"
#include "platform/text.h"
#include "reports/columns.h"
#include "winapi/winapi.h"

// Columns that are not metadata keys take the width of the definition with the same title; a title
// not found there falls through to 120.
int defaultColumnWidth(const Column& c) {
    if (c.Is != Column::Fact::Key)
        for (int i = 0; i < columnCount; ++i)
            if (columnTitle(c) == columnDefs[i].Title) return columnDefs[i].Width;
    return c.Is == Column::Fact::Key && c.Key == "Date Taken" ? 145 : 120;
}

void showColumns(MainWindow& mw, const std::vector<int>& widths, UINT dpi) {
    HWND list = mw.List;
    const std::vector<Column>& columns = mw.Table.View.columns();
    // Deletes column 0 until the message fails, which it does once none is left.
    while (send(list, LVM_DELETECOLUMN, 0, 0)) {
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        std::wstring title = w(columnTitle(columns[i]));
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
        const ValueKind kind = kindOf(columns[i]);
        // Numbers line up at the right, as in Explorer.
        col.fmt = kind == ValueKind::Size || kind == ValueKind::Number ? LVCFMT_RIGHT : LVCFMT_LEFT;
        // A missing or negative width means the column's default.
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
    // Read before the model changes, while its columns still match the list view's by index.
    const std::vector<int> widths = columnWidthsAt96(mw, dpi);
    for (size_t i = 0; i < model.View.columns().size() && i < widths.size(); ++i)
        kept[columnsToText({model.View.columns()[i]})] = widths[i];
    takeSelection(mw);
    model.View.setColumns(std::move(columns));
    std::vector<int> next;
    for (const Column& c : model.View.columns()) {
        const auto it = kept.find(columnsToText({c}));
        // -1 makes showColumns use the default width for a column that was not there before.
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
    // Each entry is the index of the column shown at that place: with columns A, B, C, the order
    // 2, 0, 1 gives C, A, B.
    for (int i : order)
        if (i >= 0 && static_cast<size_t>(i) < columns.size()) reordered.push_back(columns[i]);
    // An incomplete order would drop columns, and an unchanged one needs no rebuild.
    if (reordered.size() != columns.size() || reordered == columns) return;
    setTableColumns(mw, std::move(reordered), dpi);
}
