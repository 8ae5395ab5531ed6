#pragma once
#include <windows.h>

#include "app/commands.h"
#include "app/window.h"

struct MainWindow;

// An analysis run from the window: its start, the records collected while it
// lasts, and the progress bar and the buttons that show it.

inline constexpr UINT_PTR progressTimer = 1;
// Records are collected at most this often on the workers' signal. Taking
// them re-arms the signal, so collecting on every one would keep a posted
// message in the queue all the time, and the window would never get to its
// paint and timer messages, which come only when the queue is empty.
inline constexpr ULONGLONG collectEvery = 100;

// The commands that change the queue or write reports: while a run lasts
// they would act on a queue and records that the run is still changing.
// Re-analyze All among them: its shortcut comes through while the menu,
// whose greyed entries are set only when it opens, would still allow it.
constexpr int queueCommands[] = {cmdAddFiles, cmdAddFolder, cmdClear,        cmdReportTXT,     cmdSaveCSV,
                                 cmdSaveAs,   cmdRemove,    cmdReanalyzeAll, cmdAnalyzeArrived};

// The run's progress in the status line and its bar.
void showProgress(MainWindow& mw);
// The bar's place at the status line's right end.
void layoutProgress(MainWindow& mw);
// The Analyze button turns into Cancel and the queue commands are disabled
// while a run or an intake lasts.
void setBusyButtons(HWND hwnd, bool busy);
// Switches the window between a run and the rest; the progress bar shows during a run.
void setRunning(HWND hwnd, MainWindow& mw, bool running);
// Analyses the queued files without a record, or every one (all).
void startAnalysis(HWND hwnd, MainWindow& mw, bool all);
// Takes the records the workers made; at the run's end, the window leaves the run.
void collectRecords(HWND hwnd, MainWindow& mw);
