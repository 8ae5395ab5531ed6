#include "app/window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

#include "analysis/session.h"
#include "app/about.h"
#include "app/clipboard.h"
#include "app/columnchooser.h"
#include "app/commands.h"
#include "app/dpi.h"
#include "app/exportview.h"
#include "app/filter.h"
#include "app/font.h"
#include "app/intake.h"
#include "app/intakeworker.h"
#include "app/layout.h"
#include "app/mainwindow.h"
#include "app/menu.h"
#include "app/msgbox.h"
#include "app/msgloop.h"
#include "app/opener.h"
#include "app/openrows.h"
#include "app/preview.h"
#include "app/reports.h"
#include "app/rowactions.h"
#include "app/saveas.h"
#include "app/sessionrows.h"
#include "app/settings.h"
#include "app/splitter.h"
#include "app/summaryview.h"
#include "app/system.h"
#include "app/table.h"
#include "app/tablecolumns.h"
#include "app/tablesearch.h"
#include "app/tablesort.h"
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
// Clearing more rows than this asks first.
constexpr int clearWithoutAsking = 5;

// Posted after a header drag: the list view has its new column order only
// once the drag's notification returns.
constexpr UINT msgColumnsMoved = WM_APP + 5;

UINT dpiOfWindow(HWND hwnd) {
    const MainWindow* mw = windowOf(hwnd);
    return mw ? mw->Dpi : baseDpi;
}

constexpr UINT_PTR progressTimer = 1;
constexpr UINT progressEvery = 200;  // ms: a few times a second
// Records are collected at most this often on the workers' signal. Taking
// them re-arms the signal, so collecting on every one would keep a posted
// message in the queue all the time, and the window would never get to its
// paint and timer messages, which come only when the queue is empty.
constexpr ULONGLONG collectEvery = 100;
constexpr int progressWidth = 200;  // at 96 DPI

// The commands that change the queue or write reports: while a run lasts
// they would act on a queue and records that the run is still changing.
// Re-analyze All among them: its shortcut comes through while the menu,
// whose greyed entries are set only when it opens, would still allow it.
constexpr int queueCommands[] = {cmdAddFiles, cmdAddFolder, cmdClear,        cmdReportTXT,     cmdSaveCSV,
                                 cmdSaveAs,   cmdRemove,    cmdReanalyzeAll, cmdAnalyzeArrived};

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

bool hasSelection(const MainWindow& mw) { return mw.List && send(mw.List, LVM_GETSELECTEDCOUNT, 0, 0) > 0; }

// The bar is set only when its filled width changes: under Wine each
// position paints the themed bar at once.
void showProgress(MainWindow& mw) {
    setText(mw.Status, mw.Session.progressText());
    const size_t done = mw.Session.done();
    const size_t total = std::max<size_t>(1, mw.Session.total());
    RECT rc{};
    GetClientRect(mw.Progress, &rc);
    const auto width = static_cast<size_t>(std::max(0L, rc.right - rc.left));
    const int filled = static_cast<int>(std::min(done, total) * width / total);
    if (filled == mw.ProgressFilled) return;
    mw.ProgressFilled = filled;
    send(mw.Progress, PBM_SETPOS, static_cast<WPARAM>(done), 0);
}

void layoutProgress(MainWindow& mw) {
    RECT rc;
    GetClientRect(mw.Status, &rc);
    const int width = scaled(progressWidth, mw.Dpi);
    MoveWindow(mw.Progress, std::max(0, static_cast<int>(rc.right) - width), 2, width,
               std::max(0, static_cast<int>(rc.bottom) - 6), TRUE);
    mw.ProgressFilled = -1;
}

// The Analyze button turns into Cancel and the queue commands are disabled
// while a run or an intake lasts.
void setBusyButtons(HWND hwnd, bool busy) {
    setText(findChild(hwnd, cmdAnalyze), busy ? "Cancel" : "Analyze Metadata");
    for (int id : queueCommands)
        if (HWND button = findChild(hwnd, id)) EnableWindow(button, busy ? FALSE : TRUE);
}

// Switches the window between a run and the rest; the progress bar shows during a run.
void setRunning(HWND hwnd, MainWindow& mw, bool running) {
    setBusyButtons(hwnd, running);
    if (running) {
        send(mw.Progress, PBM_SETRANGE32, 0, static_cast<LPARAM>(std::min<size_t>(mw.Session.total(), INT_MAX)));
        layoutProgress(mw);
        showProgress(mw);
        ShowWindow(mw.Progress, SW_SHOWNA);
        SetTimer(hwnd, progressTimer, progressEvery, nullptr);
    } else {
        KillTimer(hwnd, progressTimer);
        ShowWindow(mw.Progress, SW_HIDE);
    }
}

// Analyses the queued files without a record, or every one (all).
void startAnalysis(HWND hwnd, MainWindow& mw, bool all) {
    // Workers only post; the window thread collects what they made.
    const auto ready = [hwnd] { PostMessageW(hwnd, msgRecordsReady, 0, 0); };
    if (all || mw.Session.Records.empty()) {
        prepareRun(mw, true);
        mw.Session.start(ready);
    } else {
        prepareRun(mw, false);
        if (mw.Session.startMissing(ready) == 0) {
            showRunEnded(mw);
            setText(mw.Status, mw.Session.Queue.empty()
                                   ? std::string("Nothing to analyze: add files/folders or drag and drop them here.")
                                   : "Every file is analyzed; Shift+F5 analyzes them all again.");
            return;
        }
    }
    showRunStarting(mw);
    mw.LastCollect = GetTickCount64();
    setRunning(hwnd, mw, true);
}

void collectRecords(HWND hwnd, MainWindow& mw) {
    if (!mw.Session.running()) return;
    mw.LastCollect = GetTickCount64();
    const size_t before = mw.Session.Records.size();
    // The end status is set by the session through OnStatus.
    const bool ended = mw.Session.collect();
    // Rows that came earlier and wait to be drawn, when no new ones did.
    if (mw.Session.Records.size() == before) redrawDeliveredRows(mw);
    if (ended) {
        setRunning(hwnd, mw, false);
        showRunEnded(mw);
        summaryRecordsChanged(mw.Summary, mw.Session);
    }
}

void runCommand(HWND hwnd, int id, bool fromShortcut) {
    MainWindow* mw = windowOf(hwnd);
    if (!mw) return;
    if (busy(*mw)) {
        if (id == cmdAnalyze || id == cmdCancel) {
            mw->Session.cancel();
            mw->Intake.cancel();
            return;
        }
        if (std::find(std::begin(queueCommands), std::end(queueCommands), id) != std::end(queueCommands)) return;
    }
    // Shortcuts of editing keys belong to the pane or the filter box while it has the focus.
    HWND focus = GetFocus();
    const bool inPane = fromShortcut && focus && (focus == mw->Detail || focus == mw->Filter);
    // The summary's worker reads the records: it stops before they change.
    const bool changesRecords =
        id == cmdAnalyze || id == cmdReanalyzeAll || id == cmdAnalyzeArrived || id == cmdClear || id == cmdRemove;
    if (changesRecords) summaryRecordsChanging(mw->Summary);
    switch (id) {
    case cmdAddFiles: addFiles(*mw); break;
    case cmdAddFolder: addFolder(*mw); break;
    case cmdAnalyze: startAnalysis(hwnd, *mw, false); break;
    case cmdReanalyzeAll: startAnalysis(hwnd, *mw, true); break;
    case cmdAnalyzeArrived:
        if (mw->AnalyzeOnArrival && !mw->Session.Queue.empty()) startAnalysis(hwnd, *mw, false);
        break;
    case cmdAnalyzeOnArrival:
        mw->AnalyzeOnArrival = !mw->AnalyzeOnArrival;
        checkMenuEntry(GetMenu(hwnd), cmdAnalyzeOnArrival, mw->AnalyzeOnArrival);
        break;
    case cmdExportView: exportView(*mw); break;
    case cmdColumnsMenu: {
        // Under the header's left end, as if it had been right-clicked there.
        RECT r{};
        GetWindowRect(reinterpret_cast<HWND>(send(mw->List, LVM_GETHEADER, 0, 0)), &r);
        mw->Chooser.MenuColumn = -1;
        showColumnChooser(hwnd, mw->Chooser, mw->Table, mw->Session.Records, {r.left + 10, r.bottom});
        break;
    }
    case cmdResetColumns: setTableColumns(*mw, defaultColumns(), mw->Dpi); break;
    case cmdMoveColumnLeft:
    case cmdMoveColumnRight:
        if (auto columns = movedColumns(mw->Chooser, id == cmdMoveColumnLeft ? -1 : 1, mw->Table))
            setTableColumns(*mw, std::move(*columns), mw->Dpi);
        break;
    case cmdClear: {
        const auto rows = static_cast<int>(send(mw->List, LVM_GETITEMCOUNT, 0, 0));
        if (rows > clearWithoutAsking &&
            mw->System->messageBox(
                hwnd, "Remove all " + groupThousands(static_cast<size_t>(rows)) + " entries from the list?", "Clear",
                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            break;
        clearAll(*mw);
        break;
    }
    case cmdReportTXT: reportTXT(*mw); break;
    case cmdSaveCSV: reportCSV(*mw); break;
    case cmdSaveAs: saveReportAs(*mw); break;
    case cmdExit: send(hwnd, WM_CLOSE, 0, 0); break;
    case cmdCopy:
        if (inPane)
            send(focus, WM_COPY, 0, 0);
        else if (hasSelection(*mw))
            putOnClipboard(hwnd, selectionAsText(mw->List));
        break;
    case cmdCopyPath:
        if (hasSelection(*mw)) putOnClipboard(hwnd, selectedPathsAsText(mw->List));
        break;
    case cmdSelectAll:
        if (inPane)
            send(focus, EM_SETSEL, 0, -1);
        else
            selectAllRows(mw->List);
        break;
    case cmdRemove:
        if (!inPane) removeSelectedRows(*mw);
        break;
    case cmdOpen: openSelectedRows(*mw); break;
    case cmdOpenFolder: showSelectedRowsInFolders(*mw); break;
    case cmdReadableValues: {
        const bool decoded = mw->Table.View.reading() != Reading::Decoded;
        setReading(*mw, decoded ? Reading::Decoded : Reading::Raw);
        checkMenuEntry(GetMenu(hwnd), cmdReadableValues, decoded);
        break;
    }
    case cmdAbout: showAbout(hwnd, *mw->System); break;
    case cmdGuide: showGuide(hwnd, *mw->System); break;
    case cmdFind: focusFilter(*mw); break;
    case cmdOpenMap:
        if (mw->Preview && !mw->Preview->mapUrl().empty()) mw->System->startProgram(mw->Preview->mapUrl(), "");
        break;
    case cmdLargerPane: nudgeSplitter(hwnd, mw->Split, mw->Dpi, 1); break;
    case cmdSmallerPane: nudgeSplitter(hwnd, mw->Split, mw->Dpi, -1); break;
    case cmdSummary: openSummary(hwnd, mw->Summary, mw->Session); break;
    default:
        if (id >= cmdColumnFirst && id <= cmdColumnLast) {
            // The chooser's entries as they were offered; without a chooser
            // shown first (a test's command), as it would offer them now.
            if (mw->Chooser.Offered.empty()) mw->Chooser.Offered = offeredColumns(mw->Table, mw->Session.Records);
            if (auto columns = toggledColumns(mw->Chooser, static_cast<size_t>(id - cmdColumnFirst), mw->Table))
                setTableColumns(*mw, std::move(*columns), mw->Dpi);
        }
        break;
    }
    if (changesRecords) summaryRecordsChanged(mw->Summary, mw->Session);
}

// The context menu at a screen point, or under the selected row when the
// keyboard asked for it (Shift+F10, the menu key: the point is -1, -1).
void showRowMenu(HWND hwnd, const MainWindow& mw, LPARAM lp) {
    POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (at.x == -1 && at.y == -1) {
        RECT r{};
        const int row = activeRow(mw.List);
        r.left = LVIR_BOUNDS;
        if (row < 0 || !send(mw.List, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r))) GetClientRect(mw.List, &r);
        at = {r.left + 10, r.bottom};
        ClientToScreen(mw.List, &at);
    }
    HMENU menu = createRowMenu();
    updateMenu(menu, busy(mw), hasSelection(mw));
    EnableMenuItem(menu, cmdOpenMap,
                   MF_BYCOMMAND | (mw.Preview && !mw.Preview->mapUrl().empty() ? MF_ENABLED : MF_GRAYED));
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr);
    DestroyMenu(menu);
}

// The settings of the last session, onto the new window: the pane, the
// columns, the sort, the reading and the window's place.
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
