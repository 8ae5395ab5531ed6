#include "app/window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>

#include "analysis/analyze.h"
#include "analysis/queue.h"
#include "app/about.h"
#include "app/clipboard.h"
#include "app/commands.h"
#include "app/dpi.h"
#include "app/font.h"
#include "app/intake.h"
#include "app/layout.h"
#include "app/menu.h"
#include "app/msgbox.h"
#include "app/msgloop.h"
#include "app/opener.h"
#include "app/reports.h"
#include "app/rowactions.h"
#include "app/table.h"
#include "winapi/winapi.h"

HWND hwndMain;
HWND hwndList;
HWND hwndDetail;
HWND hwndStatus;

namespace {

// WS_TABSTOP on the buttons, the table and the pane: Tab moves between them.
constexpr DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;  // plain push button
constexpr DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LVS_REPORT;
// Info tips show a long cell's whole text.
constexpr DWORD listExStyle =
    LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP | LVS_EX_LABELTIP;
// Clearing more rows than this asks first.
constexpr int clearWithoutAsking = 5;
constexpr DWORD detailStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
constexpr DWORD statusStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD mainStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
constexpr SIZE defaultSize{1180, 720};  // outer size at 96 DPI

// The window's look: the DPI it is shown at and the message font for it.
UINT windowDpi = baseDpi;
std::unique_ptr<MessageFont> messageFont;

void applyDpi(HWND hwnd, UINT dpi) {
    const UINT old = windowDpi;
    windowDpi = dpi;
    auto font = std::make_unique<MessageFont>(dpi);
    font->applyToChildren(hwnd);
    // The old font is deleted only once no control uses it.
    messageFont = std::move(font);
    if (old != dpi && hwndList) {
        // Widths the user set are kept, in proportion.
        for (int c = 0; c < columnCount; ++c) {
            const int cx = static_cast<int>(send(hwndList, LVM_GETCOLUMNWIDTH, c, 0));
            send(hwndList, LVM_SETCOLUMNWIDTH, c, MulDiv(cx, static_cast<int>(dpi), static_cast<int>(old)));
        }
    }
}

bool hasSelection() { return hwndList && send(hwndList, LVM_GETSELECTEDCOUNT, 0, 0) > 0; }

void runCommand(HWND hwnd, int id, bool fromShortcut) {
    // Shortcuts of editing keys belong to the pane while it has the focus.
    const bool inPane = fromShortcut && GetFocus() == hwndDetail;
    switch (id) {
    case cmdAddFiles: addFiles(hwnd); break;
    case cmdAddFolder: addFolder(hwnd); break;
    case cmdAnalyze: analyzeAll(); break;
    case cmdClear: {
        const auto rows = static_cast<int>(send(hwndList, LVM_GETITEMCOUNT, 0, 0));
        if (rows > clearWithoutAsking &&
            messageBox(hwnd, "Remove all " + std::to_string(rows) + " entries from the list?", "Clear",
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            break;
        clearAll();
        break;
    }
    case cmdReportTXT: reportTXT(); break;
    case cmdSaveCSV: reportCSV(); break;
    case cmdExit: send(hwnd, WM_CLOSE, 0, 0); break;
    case cmdCopy:
        if (inPane)
            send(hwndDetail, WM_COPY, 0, 0);
        else if (hasSelection())
            putOnClipboard(hwnd, selectionAsText(hwndList));
        break;
    case cmdCopyPath:
        if (hasSelection()) putOnClipboard(hwnd, selectedPathsAsText(hwndList));
        break;
    case cmdSelectAll:
        if (inPane)
            send(hwndDetail, EM_SETSEL, 0, -1);
        else
            selectAllRows(hwndList);
        break;
    case cmdOpen:
        if (const int row = activeRow(hwndList); row >= 0) openPath(cellText(hwndList, row, pathColumn));
        break;
    case cmdOpenFolder:
        if (const int row = activeRow(hwndList); row >= 0) showInFolder(cellText(hwndList, row, pathColumn));
        break;
    case cmdAbout: showAbout(hwnd); break;
    default: break;
    }
}

// The context menu at a screen point, or under the selected row when the
// keyboard asked for it (Shift+F10, the menu key: the point is -1, -1).
void showRowMenu(HWND hwnd, LPARAM lp) {
    POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (at.x == -1 && at.y == -1) {
        RECT r{};
        const int row = activeRow(hwndList);
        r.left = LVIR_BOUNDS;
        if (row < 0 || !send(hwndList, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r))) GetClientRect(hwndList, &r);
        at = {r.left + 10, r.bottom};
        ClientToScreen(hwndList, &at);
    }
    HMENU menu = createRowMenu();
    updateMenu(menu, false, hasSelection());
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr);
    DestroyMenu(menu);
}

LRESULT onNotify(HWND hwnd, WPARAM wp, LPARAM lp) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (!hdr) return DefWindowProcW(hwnd, WM_NOTIFY, wp, lp);
    if (hdr->code == LVN_ITEMCHANGED) refreshDetail();
    if (hdr->hwndFrom == hwndList && hwndList) {
        switch (hdr->code) {
        case NM_DBLCLK:
            if (reinterpret_cast<const NMITEMACTIVATE*>(lp)->iItem >= 0) runCommand(hwnd, cmdOpen, false);
            break;
        case NM_RETURN: runCommand(hwnd, cmdOpen, false); break;
        case LVN_GETINFOTIPW: {
            // The hovered cell's whole text, in place of the cut one.
            auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(lp);
            if (!tip->pszText || tip->cchTextMax <= 0) break;
            const std::wstring text = w(cellText(hwndList, tip->iItem, tip->iSubItem));
            lstrcpynW(tip->pszText, text.c_str(), tip->cchTextMax);
            break;
        }
        default: break;
        }
    }
    return DefWindowProcW(hwnd, WM_NOTIFY, wp, lp);
}

LRESULT dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        buildUI(hwnd);
        return 0;
    case WM_DESTROY:
        // The core outlives the window: it must not report to dead controls.
        onMetasChanged = nullptr;
        onStatus = nullptr;
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // The controls are gone: their font can go too.
        messageFont.reset();
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_SIZE:
        resize(hwnd);
        return 0;
    case WM_GETMINMAXINFO: {
        const SIZE client = minimumClientSize(windowDpi);
        const SIZE outer = outerSize(client.cx, client.cy, mainStyle, true, 0, windowDpi);
        reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {outer.cx, outer.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        applyDpi(hwnd, HIWORD(wp));
        const RECT* suggested = reinterpret_cast<const RECT*>(lp);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        resize(hwnd);
        return 0;
    }
    case WM_INITMENU:
        updateMenu(reinterpret_cast<HMENU>(wp), false, hasSelection());
        return 0;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wp) == hwndList) {
            showRowMenu(hwnd, lp);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    case DM_GETDEFID: {
        // Enter presses the focused button, as in a dialog.
        HWND focus = GetFocus();
        const int id = focus && GetParent(focus) == hwnd ? GetDlgCtrlID(focus) : 0;
        if (id >= cmdAddFiles && id <= cmdSaveCSV) return MAKELRESULT(id, DC_HASDEFID);
        return 0;
    }
    case WM_NEXTDLGCTL:
        // The multi-line pane asks its parent to move on when it gets Tab.
        if (LOWORD(lp))
            SetFocus(reinterpret_cast<HWND>(wp));
        else
            moveFocus(hwnd, wp != 0);
        return 0;
    case WM_NOTIFY:
        return onNotify(hwnd, wp, lp);
    case WM_COMMAND:
        // IDOK comes from Enter where no button has the focus: on the table it opens the row.
        if (LOWORD(wp) == IDOK && GetFocus() == hwndList) {
            runCommand(hwnd, cmdOpen, false);
            return 0;
        }
        runCommand(hwnd, LOWORD(wp), HIWORD(wp) == 1 && lp == 0);
        return 0;
    case WM_DROPFILES:
        handleDrop(reinterpret_cast<HDROP>(wp));
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // An exception must not unwind through the system's dispatch code; the
    // command that threw simply ends, as a failing command does.
    try {
        return dispatch(hwnd, msg, wp, lp);
    } catch (...) {
        return msg == WM_CREATE ? -1 : 0;
    }
}

HWND createButton(HWND parent, const std::string& title, int id) {
    return create(parent, "BUTTON", title, buttonStyle, 0, 0, 0, 0, 0, id);
}

void buildUI(HWND hwnd) {
    hwndMain = hwnd;
    windowDpi = dpiOf(hwnd);
    for (const ButtonDef& b : buttonDefs) createButton(hwnd, b.Title, b.Id);

    hwndList = create(hwnd, "SysListView32", "", listStyle, 0, 0, 0, 0, 0, idList);
    send(hwndList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, listExStyle);
    for (int i = 0; i < columnCount; ++i) {
        std::wstring title = w(columnDefs[i].Title);
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH | LVCF_TEXT;
        col.cx = columnWidth(i, windowDpi);
        col.pszText = title.data();
        send(hwndList, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&col));
    }

    hwndDetail = create(hwnd, "EDIT", "", detailStyle, 0, 0, 0, 0, 0, idDetail);
    hwndStatus = create(hwnd, "STATIC", "Ready \u2014 add files/folders or drag and drop them here.",
                        statusStyle, 0, 0, 0, 0, 0, idStatus);

    applyDpi(hwnd, windowDpi);

    onMetasChanged = showRecordsInTable;
    onStatus = [](const std::string& s) { setText(hwndStatus, s); };
}

void resize(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    const Layout l = layoutFor(rc.right - rc.left, rc.bottom - rc.top, windowDpi);
    const auto move = [](HWND h, const RECT& r) {
        MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    };
    for (int i = 0; i < buttonCount; ++i) move(findChild(hwnd, buttonDefs[i].Id), l.Buttons[i]);
    move(hwndList, l.List);
    move(hwndDetail, l.Detail);
    move(hwndStatus, l.Status);
}

HWND createMainWindow(HINSTANCE instance) {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    static ATOM atom = 0;
    const std::wstring className = w(mainClassName);
    if (!atom) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(WNDCLASSEXW);
        wc.lpfnWndProc = wndProc;
        wc.hInstance = instance;
        wc.hCursor = loadCursor(0x7F00);  // IDC_ARROW
        wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(appIconId), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
        wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(appIconId), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        // Without a brush the area around the controls would never be painted.
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = className.c_str();
        atom = RegisterClassExW(&wc);
        if (!atom) return nullptr;
    }
    HWND hwnd = CreateWindowExW(0, className.c_str(), w(mainTitle).c_str(), mainStyle, 0, 0, defaultSize.cx,
                                defaultSize.cy, nullptr, createMenuBar(), instance, nullptr);
    if (hwnd && windowDpi != baseDpi) {
        // Created at the 96-DPI size; scaled to the monitor's DPI, within its work area.
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &mi);
        const int cx = std::min(scaled(defaultSize.cx, windowDpi), static_cast<int>(mi.rcWork.right - mi.rcWork.left));
        const int cy = std::min(scaled(defaultSize.cy, windowDpi), static_cast<int>(mi.rcWork.bottom - mi.rcWork.top));
        SetWindowPos(hwnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return hwnd;
}
