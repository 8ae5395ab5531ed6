#include "app/window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>

#include "analysis/session.h"
#include "app/analysisrun.h"
#include "app/columnchooser.h"
#include "app/commands.h"
#include "app/detail.h"
#include "app/dpi.h"
#include "app/filter.h"
#include "app/font.h"
#include "app/intake.h"
#include "app/intakeworker.h"
#include "app/layout.h"
#include "app/mainwindow.h"
#include "app/menu.h"
#include "app/msgloop.h"
#include "app/preview.h"
#include "app/sessionrows.h"
#include "app/splitter.h"
#include "app/summaryview.h"
#include "app/system.h"
#include "app/table.h"
#include "app/tablecolumns.h"
#include "app/tablesearch.h"
#include "app/windowsettings.h"
#include "reports/columns.h"
#include "winapi/winapi.h"

MainWindow* windowOf(HWND hwnd) { return reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

bool busy(const MainWindow& mw) { return mw.Session.running() || mw.Intake.running(); }

namespace {

// WS_TABSTOP on the buttons, the table and the pane: Tab moves between them.
constexpr DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;  // plain push button
// The selection stays in sight while another control has the focus: the
// pane beside shows that row.
constexpr DWORD listStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS;
// Info tips show a long cell's whole text; the header's columns can be dragged into another order.
constexpr DWORD listExStyle = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP |
                              LVS_EX_LABELTIP | LVS_EX_HEADERDRAGDROP;
constexpr DWORD detailStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
constexpr DWORD statusStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD filterStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD mainStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
constexpr SIZE defaultSize{1180, 720};  // outer size at 96 DPI
// Posted after a header drag: the list view has its new column order only
// once the drag's notification returns.
constexpr UINT msgColumnsMoved = WM_APP + 5;

UINT dpiOfWindow(HWND hwnd) {
    const MainWindow* mw = windowOf(hwnd);
    return mw ? mw->Dpi : baseDpi;
}

void applyDpi(HWND hwnd, MainWindow& mw, UINT dpi) {
    const UINT old = mw.Dpi;
    mw.Dpi = dpi;
    auto font = std::make_unique<MessageFont>(dpi);
    font->applyToChildren(hwnd);
    // The old font is deleted only once no control uses it.
    mw.Font = std::move(font);
    if (old != dpi && mw.List) {
        // Widths the user set are kept, in proportion.
        const int columns = static_cast<int>(mw.Table.View.columns().size());
        for (int c = 0; c < columns; ++c) {
            const int cx = static_cast<int>(send(mw.List, LVM_GETCOLUMNWIDTH, c, 0));
            send(mw.List, LVM_SETCOLUMNWIDTH, c, MulDiv(cx, static_cast<int>(dpi), static_cast<int>(old)));
        }
    }
}

LRESULT notify(HWND hwnd, WPARAM wp, LPARAM lp) {
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
    MainWindow* mw = windowOf(hwnd);
    if (!mw) return DefWindowProcW(hwnd, WM_NOTIFY, wp, lp);
    HWND list = mw->List;
    if (hdr) {
        switch (hdr->code) {
        case LVN_GETDISPINFOW:
            if (hdr->hwndFrom == list) fillDisplayInfo(*mw, *reinterpret_cast<NMLVDISPINFOW*>(lp));
            break;
        case LVN_ITEMCHANGED:
        case LVN_ODSTATECHANGED:  // a range of rows of the virtual table changed state at once
            refreshDetail(*mw);
            break;
        default: break;
        }
    }
    if (hdr && list && hdr->hwndFrom == reinterpret_cast<HWND>(send(list, LVM_GETHEADER, 0, 0)) &&
        hdr->code == HDN_ENDDRAG)
        PostMessageW(hwnd, msgColumnsMoved, 0, 0);
    if (hdr && list && hdr->hwndFrom == list) {
        switch (hdr->code) {
        case LVN_COLUMNCLICK: sortTableBy(*mw, reinterpret_cast<const NMLISTVIEW*>(lp)->iSubItem); break;
        case LVN_ODFINDITEMW: return findRowByName(*mw, *reinterpret_cast<const NMLVFINDITEMW*>(lp));
        case NM_DBLCLK:
            if (reinterpret_cast<const NMITEMACTIVATE*>(lp)->iItem >= 0) runCommand(hwnd, cmdOpen, false);
            break;
        case NM_RETURN: runCommand(hwnd, cmdOpen, false); break;
        case LVN_GETINFOTIPW: {
            // The hovered cell's whole text, in place of the cut one.
            auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(lp);
            if (!tip->pszText || tip->cchTextMax <= 0) break;
            const std::wstring text = w(cellText(*mw, tip->iItem, tip->iSubItem));
            lstrcpynW(tip->pszText, text.c_str(), tip->cchTextMax);
            break;
        }
        default: break;
        }
    }
    return DefWindowProcW(hwnd, WM_NOTIFY, wp, lp);
}

LRESULT dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (MainWindow* mw = windowOf(hwnd); mw && splitterMouse(hwnd, mw->Split, mw->Dpi, msg, wp, lp))
        return msg == WM_SETCURSOR ? TRUE : 0;
    switch (msg) {
    case WM_NCCREATE:
        if (auto* owner =
                static_cast<std::unique_ptr<MainWindow>*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams)) {
            MainWindow* mw = owner->release();
            mw->Main = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(mw));
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_CREATE: buildUI(hwnd); return 0;
    case WM_DESTROY:
        if (MainWindow* mw = windowOf(hwnd)) {
            // The controls are still there to read.
            keepSettings(hwnd, *mw);
            // The session outlives the controls for a moment: it must not
            // report to them, and its workers stop after their current file.
            mw->Session.OnRecordsChanged = nullptr;
            mw->Session.OnStatus = nullptr;
            mw->Session.cancel();
            mw->Intake.cancel();
            KillTimer(hwnd, progressTimer);
            KillTimer(hwnd, intakeTimer);
            KillTimer(hwnd, searchTextTimer);
        }
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // Waits for the files in progress; their workers post to a window that is gone.
        // The controls are gone: their font goes with the state.
        delete windowOf(hwnd);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_SIZE: resize(hwnd); return 0;
    case WM_GETMINMAXINFO: {
        const UINT dpi = dpiOfWindow(hwnd);
        const SIZE client = minimumClientSize(dpi);
        const SIZE outer = outerSize(client.cx, client.cy, mainStyle, true, 0, dpi);
        reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {outer.cx, outer.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        if (MainWindow* mw = windowOf(hwnd)) applyDpi(hwnd, *mw, HIWORD(wp));
        const RECT* suggested = reinterpret_cast<const RECT*>(lp);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        resize(hwnd);
        return 0;
    }
    case WM_INITMENU: {
        const MainWindow* mw = windowOf(hwnd);
        updateMenu(reinterpret_cast<HMENU>(wp), mw && busy(*mw), mw && hasSelection(*mw));
        return 0;
    }
    case WM_CONTEXTMENU:
        if (MainWindow* mw = windowOf(hwnd);
            mw && mw->List &&
            reinterpret_cast<HWND>(wp) == reinterpret_cast<HWND>(send(mw->List, LVM_GETHEADER, 0, 0))) {
            showHeaderChooser(hwnd, reinterpret_cast<HWND>(wp), lp, mw->Chooser, mw->Table, mw->Session.Records);
            return 0;
        }
        if (const MainWindow* mw = windowOf(hwnd); mw && mw->List && reinterpret_cast<HWND>(wp) == mw->List) {
            showRowMenu(hwnd, *mw, lp);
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
    case WM_NOTIFY: return notify(hwnd, wp, lp);
    case WM_COMMAND: {
        MainWindow* mw = windowOf(hwnd);
        // IDOK comes from Enter where no button has the focus: on the table it opens the row.
        if (LOWORD(wp) == IDOK && mw && GetFocus() == mw->List) {
            runCommand(hwnd, cmdOpen, false);
            return 0;
        }
        if (LOWORD(wp) == idFilter) {
            if (HIWORD(wp) == EN_CHANGE && mw) setFilterText(*mw, getText(reinterpret_cast<HWND>(lp)));
            return 0;
        }
        runCommand(hwnd, LOWORD(wp), HIWORD(wp) == 1 && lp == 0);
        return 0;
    }
    case WM_DROPFILES: {
        MainWindow* mw = windowOf(hwnd);
        if (!mw || busy(*mw)) {
            DragFinish(reinterpret_cast<HDROP>(wp));  // refused: the queue is being analysed or filled
            return 0;
        }
        handleDrop(*mw, reinterpret_cast<HDROP>(wp));
        return 0;
    }
    case msgIntakeDone:
        if (MainWindow* mw = windowOf(hwnd)) finishIntake(*mw);
        return 0;
    case msgColumnsMoved:
        if (MainWindow* mw = windowOf(hwnd)) takeColumnOrder(*mw, mw->Dpi);
        return 0;
    case WM_TIMER: {
        MainWindow* mw = windowOf(hwnd);
        if (!mw) return 0;
        if (wp == intakeTimer) showIntakeProgress(*mw);
        if (wp == searchTextTimer && prepareSearchTextSlice(*mw)) KillTimer(hwnd, searchTextTimer);
        if (wp == progressTimer && mw->Session.running()) {
            collectRecords(hwnd, *mw);
            if (mw->Session.running()) showProgress(*mw);
        }
        return 0;
    }
    case msgPreviewReady:
        if (MainWindow* mw = windowOf(hwnd); mw && mw->Preview) mw->Preview->collect();
        return 0;
    case msgRecordsReady:
        if (MainWindow* mw = windowOf(hwnd);
            mw && (mw->Session.ended() || GetTickCount64() - mw->LastCollect >= collectEvery))
            collectRecords(hwnd, *mw);
        return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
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
    MainWindow* mw = windowOf(hwnd);
    if (!mw) return;
    const UINT dpi = dpiOf(hwnd);
    mw->Dpi = dpi;
    for (int i = 0; i < buttonCount; ++i) mw->Buttons[i] = createButton(hwnd, buttonDefs[i].Title, buttonDefs[i].Id);
    // After the buttons and before the table in the Tab order.
    HWND filter = create(hwnd, "EDIT", "", filterStyle, WS_EX_CLIENTEDGE, 0, 0, 0, 0, idFilter);
    send(filter, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"Filter (Ctrl+F)"));

    mw->List = create(hwnd, "SysListView32", "", listStyle, 0, 0, 0, 0, 0, idList);
    send(mw->List, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, listExStyle);
    showColumns(*mw, {}, dpi);
    checkMenuEntry(GetMenu(hwnd), cmdReadableValues, mw->Table.View.reading() == Reading::Decoded);
    checkMenuEntry(GetMenu(hwnd), cmdAnalyzeOnArrival, mw->AnalyzeOnArrival);

    mw->Detail = create(hwnd, "EDIT", "", detailStyle, 0, 0, 0, 0, 0, idDetail);
    mw->Preview = std::make_unique<PreviewPane>(hwnd);
    mw->Status = create(hwnd, "STATIC", "Ready \u2014 add files/folders or drag and drop them here.", statusStyle, 0, 0,
                        0, 0, 0, idStatus);
    // Inside the status line, shown during a run.
    HWND progress = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | PBS_SMOOTH, 0, 0, 0, 0, mw->Status, nullptr,
                                    nullptr, nullptr);

    applyDpi(hwnd, *mw, dpi);
    mw->Progress = progress;
    mw->Filter = filter;
    mw->Session.OnRecordsChanged = [mw] { showRecordsInTable(*mw); };
    mw->Summary.Choose = [mw](const ValueMatch& match) { setValueFilter(*mw, match); };
    mw->Session.OnStatus = [mw](const std::string& s) { setText(mw->Status, s); };
}

namespace {

// The columns start narrowed to the table's width inside its border and the
// scroll bar the rows will bring, so that Status is in sight at the default size.
void fitColumnsToTable(HWND hwnd) {
    const MainWindow* mw = windowOf(hwnd);
    if (!mw) return;
    const UINT dpi = mw->Dpi;
    RECT client;
    GetClientRect(hwnd, &client);
    const RECT list = layoutFor(client.right, client.bottom, dpi).List;
    const auto widths = columnWidthsFor(
        list.right - list.left - 2 * systemMetric(SM_CXBORDER, dpi) - systemMetric(SM_CXVSCROLL, dpi), dpi);
    if (mw->Table.View.columns() != defaultColumns()) return;
    for (int c = 0; c < columnCount; ++c) send(mw->List, LVM_SETCOLUMNWIDTH, c, widths[c]);
}

}  // namespace

void resize(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    MainWindow* mw = windowOf(hwnd);
    const Layout l =
        layoutFor(rc.right - rc.left, rc.bottom - rc.top, dpiOfWindow(hwnd), mw ? mw->Split.Pane : defaultPaneHeight);
    const auto move = [](HWND h, const RECT& r) {
        MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    };
    for (int i = 0; i < buttonCount; ++i) move(mw ? mw->Buttons[i] : findChild(hwnd, buttonDefs[i].Id), l.Buttons[i]);
    if (mw) move(mw->Filter, l.Filter);
    if (!mw) return;
    move(mw->List, l.List);
    move(mw->Detail, mw->Preview ? mw->Preview->place(l.Detail, mw->Dpi) : l.Detail);
    move(mw->Status, l.Status);
    layoutProgress(*mw);
}

HWND createMainWindow(HINSTANCE instance, const std::wstring& store, std::unique_ptr<SystemServices> system) {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX),
                             ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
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
    // The window takes the state over in WM_NCCREATE and frees it in
    // WM_NCDESTROY; a window that never got that far leaves it here.
    auto state = std::make_unique<MainWindow>();
    state->SettingsKey = store;
    if (system) state->System = std::move(system);
    HWND hwnd = CreateWindowExW(0, className.c_str(), w(mainTitle).c_str(), mainStyle, 0, 0, defaultSize.cx,
                                defaultSize.cy, nullptr, createMenuBar(), instance, &state);
    if (hwnd && dpiOfWindow(hwnd) != baseDpi) {
        // Created at the 96-DPI size; scaled to the monitor's DPI, within its work area.
        const UINT dpi = dpiOfWindow(hwnd);
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &mi);
        const int cx = std::min(scaled(defaultSize.cx, dpi), static_cast<int>(mi.rcWork.right - mi.rcWork.left));
        const int cy = std::min(scaled(defaultSize.cy, dpi), static_cast<int>(mi.rcWork.bottom - mi.rcWork.top));
        SetWindowPos(hwnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (hwnd) {
        fitColumnsToTable(hwnd);
        if (MainWindow* mw = windowOf(hwnd)) restoreSettings(hwnd, *mw);
    }
    return hwnd;
}

void showBusy(HWND hwnd, bool on) { setBusyButtons(hwnd, on); }

bool handleSummaryKey(HWND main, MSG& msg) {
    MainWindow* mw = windowOf(main);
    return mw && summaryViewKey(mw->Summary, msg);
}

bool handleWindowKey(HWND main, const MSG& msg) {
    MainWindow* mw = windowOf(main);
    if (!mw) return false;
    // While a run or an intake lasts, Esc cancels it even in the filter box.
    if (!busy(*mw)) return filterKey(*mw, msg);
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_ESCAPE) return false;
    if (msg.hwnd != main && !IsChild(main, msg.hwnd)) return false;
    mw->Session.cancel();
    mw->Intake.cancel();
    return true;
}
