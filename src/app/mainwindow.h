#pragma once
#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "analysis/session.h"
#include "app/columnchooser.h"
#include "app/dpi.h"
#include "app/font.h"
#include "app/intakeworker.h"
#include "app/layout.h"
#include "app/preview.h"
#include "app/splitter.h"
#include "app/summaryview.h"
#include "app/system.h"
#include "app/table.h"

// The main window's state. The window owns it: created with the window,
// kept in its GWLP_USERDATA and freed in WM_NCDESTROY. The helpers of app/
// (the table, the filter, the intake, the reports) are handed it.
struct MainWindow {
    // The window and its controls.
    HWND Main = nullptr;
    HWND List = nullptr;
    HWND Detail = nullptr;
    HWND Status = nullptr;
    std::array<HWND, buttonCount> Buttons{};
    AnalysisSession Session;
    // After the session: it reads the session's queue until it has stopped.
    IntakeWorker Intake;
    TableModel Table;
    HWND Progress = nullptr;
    HWND Filter = nullptr;
    Splitter Split;
    // Where the user's settings are kept; empty: nowhere (tests).
    std::wstring SettingsKey;
    ULONGLONG LastCollect = 0;
    // The progress bar's filled width in pixels; -1: to be drawn.
    int ProgressFilled = -1;
    // The DPI the window is shown at and the message font for it; the font
    // goes with this object, after the controls (WM_NCDESTROY).
    UINT Dpi = baseDpi;
    std::unique_ptr<MessageFont> Font;
    // View > Summary; after the session, whose records its worker reads.
    SummaryView Summary;
    // The picture and map button beside the pane's text; its worker posts to the window.
    std::unique_ptr<PreviewPane> Preview;
    // Files that arrive by drop, Send To or the command line are analysed at once.
    bool AnalyzeOnArrival = true;
    ColumnChooser Chooser;
    // The dialogs, questions and shell calls; tests hand the window their own.
    std::unique_ptr<SystemServices> System = std::make_unique<SystemServices>();
};

// The state of the main window hwnd; null for another window or once it is gone.
MainWindow* windowOf(HWND hwnd);
// A run or an intake is under way: the queue must not change.
bool busy(const MainWindow& mw);
