#pragma once
#include <windows.h>

#include <string>

class AnalysisSession;
class IntakeWorker;
class PreviewPane;
struct SummaryView;
struct TableModel;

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

// The main window and its controls, kept in the window's state; null while
// no main window exists.
HWND mainWindow();
HWND mainList();
HWND mainPane();
HWND mainStatus();

LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void buildUI(HWND hwnd);
void resize(HWND hwnd);
HWND createButton(HWND parent, const std::string& title, int id);

// Makes the list-view class available, registers the window class (once per
// process) and creates the main window with its controls, exactly as the
// program does at start; null on failure. Tests use it to drive the real
// window in-process. The settings are read from the registry key store
// under HKEY_CURRENT_USER and kept there when the window closes; without
// one the window starts with the defaults and keeps nothing.
HWND createMainWindow(HINSTANCE instance, const std::wstring& store = {});

// The main window's own state, reached through the window: its session (the
// queue, the last run's records, the run under way) and what its table shows.
AnalysisSession& sessionOf(HWND hwnd);
AnalysisSession& mainSession();
TableModel& mainTable();
bool analysisRunning();
IntakeWorker& mainIntake();
// The picture beside the pane; null before the window is built.
PreviewPane* mainPreview();
// View > Summary's state; its window is open while Window is set.
SummaryView& mainSummary();
// The filter box above the table.
HWND filterBox();
// A run or an intake is under way: the queue must not change.
bool windowBusy();
// Disables the queue commands and turns Analyze into Cancel, or back.
void showBusy(HWND hwnd, bool on);

// For the message loop, before a message is dispatched: Esc anywhere in the
// window cancels a run or an intake. True when the message was used up.
bool handleWindowKey(const MSG& msg);
// For the message loop: the keys of the summary view (Esc, Tab), which is a
// window of its own. True when the message was used up.
bool handleSummaryKey(MSG& msg);
