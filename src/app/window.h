#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "app/system.h"

// Control identifiers; the buttons' commands carry them in WM_COMMAND.
enum : int {
    cmdAddFiles = 1001,
    cmdAddFolder = 1002,
    cmdAnalyze = 1003,
    cmdClear = 1004,
    cmdReportTXT = 1005,
    cmdSaveCSV = 1006,
    idList = 2001,
    idDetail = 2002,
    idStatus = 2003,
    idFilter = 2004,
};

// Posted by the analysis workers: records are ready to collect, or the run ended.
inline constexpr UINT msgRecordsReady = WM_APP + 1;

inline constexpr char mainClassName[] = "QuorvathMetadataClass";
inline constexpr char mainTitle[] = "Quorvath Metadata Analyzer v1.0";
// The program's icon in the resources (window, taskbar, the file in Explorer).
inline constexpr int appIconId = 1;

LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void buildUI(HWND hwnd);
void resize(HWND hwnd);
HWND createButton(HWND parent, const std::string& title, int id);

// Makes the list-view class available, registers the window class (once per
// process) and creates the main window with its controls, exactly as the
// program does at start; null on failure. Tests use it to drive the real
// window in-process. The settings are read from the registry key store
// under HKEY_CURRENT_USER and kept there when the window closes; without
// one the window starts with the defaults and keeps nothing. Its dialogs,
// questions and shell calls go through system (the system's own when null).
HWND createMainWindow(HINSTANCE instance, const std::wstring& store = {},
                      std::unique_ptr<SystemServices> system = nullptr);

// The window's state (app/mainwindow.h) is kept in its GWLP_USERDATA.

// Disables the queue commands and turns Analyze into Cancel, or back.
void showBusy(HWND hwnd, bool on);

// For the message loop, before a message is dispatched: Esc anywhere in the
// window cancels a run or an intake. True when the message was used up.
bool handleWindowKey(HWND main, const MSG& msg);
// For the message loop: the keys of the summary view (Esc, Tab), which is a
// window of its own. True when the message was used up.
bool handleSummaryKey(HWND main, MSG& msg);
