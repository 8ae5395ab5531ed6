#include "app/columnchooser.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "app/menu.h"
#include "app/table.h"
#include "winapi/winapi.h"

namespace {

constexpr const char* facts[] = {"name", "path", "size", "modified", "type", "mime", "metadata", "status", "error"};

}  // namespace

std::vector<Column> offeredColumns(const TableModel& table, const std::vector<Meta>& records) {
    std::vector<Column> offered;
    for (const char* fact : facts) offered.push_back(columnNamed(fact));
    // Any key shown besides, though no record holds it now.
    std::vector<std::string> keys = keysSeen(records);
    for (const Column& c : table.View.columns())
        if (c.Is == Column::Fact::Key && std::find(keys.begin(), keys.end(), c.Key) == keys.end())
            keys.push_back(c.Key);
    std::sort(keys.begin(), keys.end());
    for (const std::string& k : chooserKeys(keys)) offered.push_back({Column::Fact::Key, k});
    return offered;
}

void showColumnChooser(HWND owner, ColumnChooser& chooser, const TableModel& table, const std::vector<Meta>& records,
                       POINT at) {
    chooser.Offered = offeredColumns(table, records);
    std::vector<std::string> titles;
    std::vector<bool> shown;
    const std::vector<Column>& columns = table.View.columns();
    for (const Column& c : chooser.Offered) {
        titles.push_back(columnTitle(c));
        shown.push_back(std::find(columns.begin(), columns.end(), c) != columns.end());
    }
    HMENU menu = createColumnMenu(titles, shown, std::size(facts));
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
    DestroyMenu(menu);
}

void showHeaderChooser(HWND owner, HWND header, LPARAM lp, ColumnChooser& chooser, const TableModel& table,
                       const std::vector<Meta>& records) {
    POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    HDHITTESTINFO hit{};
    hit.pt = at;
    ScreenToClient(header, &hit.pt);
    chooser.MenuColumn = static_cast<int>(send(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // Shift+F10 or the menu key: no point.
    if (at.x == -1 && at.y == -1) {
        RECT r{};
        GetWindowRect(header, &r);
        at = {r.left + 10, r.bottom};
    }
    showColumnChooser(owner, chooser, table, records, at);
}

std::optional<std::vector<Column>> toggledColumns(const ColumnChooser& chooser, size_t offered,
                                                  const TableModel& table) {
    if (offered >= chooser.Offered.size()) return std::nullopt;
    const Column c = chooser.Offered[offered];
    std::vector<Column> columns = table.View.columns();
    if (const auto it = std::find(columns.begin(), columns.end(), c); it != columns.end()) {
        if (columns.size() == 1) return std::nullopt;
        columns.erase(it);
    } else {
        columns.push_back(c);
    }
    return columns;
}

std::optional<std::vector<Column>> movedColumns(ColumnChooser& chooser, int by, const TableModel& table) {
    std::vector<Column> columns = table.View.columns();
    const int c = chooser.MenuColumn >= 0 ? chooser.MenuColumn : table.View.sort().Column;
    const int to = c + by;
    if (c < 0 || to < 0 || static_cast<size_t>(c) >= columns.size() || static_cast<size_t>(to) >= columns.size())
        return std::nullopt;
    std::swap(columns[static_cast<size_t>(c)], columns[static_cast<size_t>(to)]);
    chooser.MenuColumn = to;
    return columns;
}
