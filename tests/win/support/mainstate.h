/*
 * Finds the calling thread's main window by walking its top-level windows and hands out parts of
 * that window's state. Each accessor searches afresh, so nothing goes stale when one test closes
 * its window and the next opens another. The accessors that return a pointer or handle give null
 * and the bool ones false while there is no window; those that return a reference dereference the
 * result, so they need an open window.
 */
#pragma once
#include <windows.h>

#include <cstring>

#include "analysis/session.h"
#include "app/mainwindow.h"
#include "app/window.h"

// For tests and benchmarks only: the main window this thread made and its
// state, found through the window as the program's helpers are handed it.
// Null while there is none (the references need one).

inline BOOL CALLBACK findMainWindow(HWND hwnd, LPARAM lp) {
    char name[64]{};
    GetClassNameA(hwnd, name, static_cast<int>(sizeof name));
    // The class name alone does not decide: a window for which windowOf gives null is passed over
    // too, so the state of a window found here can be dereferenced. TRUE goes on to the next
    // window, FALSE ends the search.
    if (std::strcmp(name, mainClassName) != 0 || !windowOf(hwnd)) return TRUE;
    *reinterpret_cast<HWND*>(lp) = hwnd;
    return FALSE;
}

inline HWND mainWindow() {
    HWND found = nullptr;
    // Runs the callback before it returns, so handing it the address of a local is sound. Windows
    // of other threads are not visited.
    EnumThreadWindows(GetCurrentThreadId(), findMainWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

inline MainWindow* mainStateOrNull() {
    HWND hwnd = mainWindow();
    return hwnd ? windowOf(hwnd) : nullptr;
}
inline MainWindow& mainState() { return *mainStateOrNull(); }

inline HWND mainList() {
    const MainWindow* mw = mainStateOrNull();
    return mw ? mw->List : nullptr;
}
inline HWND mainPane() {
    const MainWindow* mw = mainStateOrNull();
    return mw ? mw->Detail : nullptr;
}
inline HWND mainStatus() {
    const MainWindow* mw = mainStateOrNull();
    return mw ? mw->Status : nullptr;
}
inline HWND filterBox() {
    const MainWindow* mw = mainStateOrNull();
    return mw ? mw->Filter : nullptr;
}
inline PreviewPane* mainPreview() {
    const MainWindow* mw = mainStateOrNull();
    return mw ? mw->Preview.get() : nullptr;
}
inline bool analysisRunning() {
    const MainWindow* mw = mainStateOrNull();
    return mw && mw->Session.running();
}
inline bool windowBusy() {
    const MainWindow* mw = mainStateOrNull();
    return mw && busy(*mw);
}
inline AnalysisSession& mainSession() { return mainState().Session; }
inline TableModel& mainTable() { return mainState().Table; }
inline IntakeWorker& mainIntake() { return mainState().Intake; }
inline SummaryView& mainSummary() { return mainState().Summary; }
