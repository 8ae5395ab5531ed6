#include "app/detail.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "app/mainwindow.h"
#include "app/pane.h"
#include "app/preview.h"
#include "app/table.h"
#include "winapi/winapi.h"

namespace {

// Setting the text the pane already shows would only reset its scroll
// position; selecting many rows notifies once per row.
void setDetail(HWND pane, const std::string& text) {
    const std::wstring wide = w(text);
    const int n = GetWindowTextLengthW(pane);
    if (n == static_cast<int>(wide.size())) {
        std::wstring current(static_cast<size_t>(n) + 1, L'\0');
        current.resize(static_cast<size_t>(std::max(0, GetWindowTextW(pane, current.data(), n + 1))));
        if (current == wide) return;
    }
    SetWindowTextW(pane, wide.c_str());
}

}  // namespace

void showInPane(MainWindow& mw, const Meta& m, Reading reading) {
    setDetail(mw.Detail, paneText(m, reading));
    if (PreviewPane* preview = mw.Preview.get()) preview->show(&m);
}

void clearPane(MainWindow& mw) {
    setDetail(mw.Detail, "");
    if (PreviewPane* preview = mw.Preview.get()) preview->show(nullptr);
}

void showMeta(MainWindow& mw, const Meta& m) { showInPane(mw, m, mw.Table.View.reading()); }

void refreshDetail(MainWindow& mw) {
    const TableModel& model = mw.Table;
    if (model.Rebuilding) return;
    const int row = getSelected(mw);
    const Meta* m = row >= 0 && static_cast<size_t>(row) < model.View.shownCount()
                        ? model.View.recordOf(model.View.shownRow(static_cast<size_t>(row)))
                        : nullptr;
    // Nothing selected, or a row without a record: the pane shows nothing.
    if (m)
        showInPane(mw, *m, model.View.reading());
    else
        clearPane(mw);
}
