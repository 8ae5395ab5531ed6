#include "app/filter.h"

#include <algorithm>

#include "analysis/session.h"
#include "app/mainwindow.h"
#include "app/table.h"
#include "platform/text.h"
#include "platform/widepath_win.h"
#include "winapi/winapi.h"

std::string searchFold(std::string_view s) {
    // One byte of 0x80 or above means the text is not plain ASCII and needs the full mapping.
    if (std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return platform::toLower(s);
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void setFilterText(MainWindow& mw, const std::string& text) {
    TableModel& model = mw.Table;
    if (model.Filter.SettingBox) return;
    std::string needle = searchFold(text);
    if (needle == model.Filter.Needle && !model.Filter.Match) return;
    model.Filter.Match.reset();
    model.Filter.Needle = std::move(needle);
    refilterTable(mw);
    if (model.Filter.active())
        setText(mw.Status, "Showing " + groupThousands(static_cast<size_t>(rowCountOfModel(mw))) + " of " +
                               groupThousands(sourceRowCount(mw)));
    else
        setText(mw.Status, "Showing all " + groupThousands(sourceRowCount(mw)) + " row(s).");
}

void setValueFilter(MainWindow& mw, const ValueMatch& match) {
    TableModel& model = mw.Table;
    model.Filter.Match = match;
    model.Filter.Needle.clear();
    if (HWND box = mw.Filter) {
        model.Filter.SettingBox = true;
        setText(box, describeMatch(match));
        model.Filter.SettingBox = false;
    }
    refilterTable(mw);
    setText(mw.Status, "Showing " + groupThousands(static_cast<size_t>(rowCountOfModel(mw))) + " of " +
                           groupThousands(sourceRowCount(mw)) + " holding '" + match.Value + "'");
}

bool filterKey(MainWindow& mw, const MSG& msg) {
    HWND box = mw.Filter;
    if (!box || msg.hwnd != box || msg.message != WM_KEYDOWN || msg.wParam != VK_ESCAPE) return false;
    if (GetWindowTextLengthW(box) == 0) return false;
    SetWindowTextW(box, L"");  // EN_CHANGE shows every row again
    return true;
}

void focusFilter(const MainWindow& mw) {
    HWND box = mw.Filter;
    if (!box) return;
    SetFocus(box);
    send(box, EM_SETSEL, 0, -1);
}

int findRowByName(const MainWindow& mw, const NMLVFINDITEMW& find) {
    if (!(find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.lvfi.psz) return -1;
    const std::string typed = searchFold(platform::fromWide(find.lvfi.psz));
    if (typed.empty()) return -1;
    const int rows = rowCountOfModel(mw);
    if (rows <= 0) return -1;
    const bool partial = (find.lvfi.flags & LVFI_PARTIAL) != 0;
    // The File Name column wherever it stands, if shown; else the first.
    int nameColumn = 0;
    const std::vector<Column>& columns = mw.Table.View.columns();
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].Is == Column::Fact::Name) {
            nameColumn = static_cast<int>(c);
            break;
        }
    const int start = find.iStart >= 0 && find.iStart < rows ? find.iStart : 0;
    for (int k = 0; k < rows; ++k) {
        const int row = (start + k) % rows;
        const std::string name = searchFold(cellText(mw, row, nameColumn));
        if (partial ? name.starts_with(typed) : name == typed) return row;
    }
    return -1;
}
