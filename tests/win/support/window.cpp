#include "win/support/window.h"

#include <commctrl.h>

#include "analysis/meta.h"
#include "analysis/queue.h"
#include "app/window.h"
#include "platform/widepath_win.h"
#include "winapi/winapi.h"

namespace fixtures {

HWND openMainWindow() {
    files.clear();
    metas.clear();
    return createMainWindow(GetModuleHandleW(nullptr));
}

void closeMainWindow(HWND hwnd) {
    if (hwnd) DestroyWindow(hwnd);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    files.clear();
    metas.clear();
}

int rowCount() { return static_cast<int>(send(hwndList, LVM_GETITEMCOUNT, 0, 0)); }

std::string cell(int row, int column) {
    std::wstring buf(4096, L'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buf.data();
    item.cchTextMax = static_cast<int>(buf.size());
    buf.resize(static_cast<size_t>(send(hwndList, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item))));
    return platform::fromWide(buf);
}

}  // namespace fixtures
