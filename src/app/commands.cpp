#include "app/commands.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "analysis/session.h"
#include "app/about.h"
#include "app/analysisrun.h"
#include "app/clipboard.h"
#include "app/columnchooser.h"
#include "app/exportview.h"
#include "app/filter.h"
#include "app/intake.h"
#include "app/mainwindow.h"
#include "app/menu.h"
#include "app/openrows.h"
#include "app/preview.h"
#include "app/reports.h"
#include "app/rowactions.h"
#include "app/saveas.h"
#include "app/sessionrows.h"
#include "app/splitter.h"
#include "app/summaryview.h"
#include "app/system.h"
#include "app/table.h"
#include "app/tablecolumns.h"
#include "app/window.h"
#include "platform/text.h"
#include "reports/columns.h"
#include "winapi/winapi.h"

namespace {

// Clearing more rows than this asks first.
constexpr int clearWithoutAsking = 5;

}  // namespace

bool hasSelection(const MainWindow& mw) { return mw.List && send(mw.List, LVM_GETSELECTEDCOUNT, 0, 0) > 0; }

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
