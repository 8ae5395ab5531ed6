#include "app/analysisrun.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <string>

#include "analysis/session.h"
#include "app/dpi.h"
#include "app/mainwindow.h"
#include "app/sessionrows.h"
#include "app/summaryview.h"
#include "winapi/winapi.h"

namespace {

constexpr UINT progressEvery = 200;  // ms: a few times a second
constexpr int progressWidth = 200;   // at 96 DPI

}  // namespace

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

void setBusyButtons(HWND hwnd, bool busy) {
    setText(findChild(hwnd, cmdAnalyze), busy ? "Cancel" : "Analyze Metadata");
    for (int id : queueCommands)
        if (HWND button = findChild(hwnd, id)) EnableWindow(button, busy ? FALSE : TRUE);
}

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
