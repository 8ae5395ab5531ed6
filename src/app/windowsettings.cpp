#include "app/windowsettings.h"

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/mainwindow.h"
#include "app/menu.h"
#include "app/settings.h"
#include "app/table.h"
#include "app/tablecolumns.h"
#include "app/tablesort.h"
#include "app/window.h"
#include "reports/columns.h"

void restoreSettings(HWND hwnd, MainWindow& mw) {
    const WindowSettings s = loadSettings(mw.SettingsKey);
    mw.Split.Pane = s.PaneHeight;
    const std::vector<Column> columns = s.Columns ? columnsFromText(*s.Columns) : std::vector<Column>{};
    if (!columns.empty() && columns != defaultColumns()) {
        mw.Table.View.setColumns(columns);
        showColumns(mw, s.ColumnWidths.value_or(std::vector<int>{}), mw.Dpi);
    } else if (s.ColumnWidths && s.ColumnWidths->size() == static_cast<size_t>(columnCount)) {
        showColumns(mw, *s.ColumnWidths, mw.Dpi);
    } else {
        applyColumns(mw.List, s, mw.Dpi);
        takeColumnOrder(mw, mw.Dpi);
    }
    mw.Table.View.setSort({s.SortColumn, s.SortDescending});
    showSortArrow(mw.List, mw.Table.View.sort().Column, mw.Table.View.sort().Descending);
    setReading(mw, s.Readable ? Reading::Decoded : Reading::Raw);
    checkMenuEntry(GetMenu(hwnd), cmdReadableValues, s.Readable);
    mw.AnalyzeOnArrival = s.AnalyzeOnArrival;
    checkMenuEntry(GetMenu(hwnd), cmdAnalyzeOnArrival, s.AnalyzeOnArrival);
    if (s.Placement)
        if (const auto wp = visiblePlacement(*s.Placement)) SetWindowPlacement(hwnd, &*wp);
    resize(hwnd);
}

void keepSettings(HWND hwnd, MainWindow& mw) {
    if (mw.SettingsKey.empty()) return;
    // Columns dragged into another order are kept in it.
    takeColumnOrder(mw, mw.Dpi);
    WindowSettings s;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (GetWindowPlacement(hwnd, &wp)) s.Placement = wp;
    // The default columns are kept in the earlier form as well, which an
    // older version reads.
    if (mw.Table.View.columns() == defaultColumns()) readColumns(mw.List, s, mw.Dpi);
    s.Columns = columnsToText(mw.Table.View.columns());
    s.ColumnWidths = columnWidthsAt96(mw, mw.Dpi);
    s.SortColumn = mw.Table.View.sort().Column;
    s.SortDescending = mw.Table.View.sort().Descending;
    s.PaneHeight = mw.Split.Pane;
    s.Readable = mw.Table.View.reading() == Reading::Decoded;
    s.AnalyzeOnArrival = mw.AnalyzeOnArrival;
    saveSettings(mw.SettingsKey, s);
}
