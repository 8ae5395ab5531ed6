#include "app/window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "analysis/session.h"
#include "app/intake.h"
#include "app/reports.h"
#include "app/table.h"
#include "winapi/winapi.h"

HWND hwndMain;
HWND hwndList;
HWND hwndDetail;
HWND hwndStatus;

namespace {

constexpr DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;  // 0x50800000, plain push button
constexpr DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LVS_REPORT | LVS_OWNERDATA;
constexpr DWORD listExStyle = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
constexpr DWORD detailStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
constexpr DWORD statusStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD mainStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

struct Button {
    int Id;
    const char* Title;
    int Width;
};
constexpr Button buttons[] = {
    {cmdAddFiles, "Add Files", 130},      {cmdAddFolder, "Add Folder", 130},
    {cmdAnalyze, "Analyze Metadata", 150}, {cmdClear, "Clear", 90},
    {cmdReportTXT, "Generate TXT Report", 160}, {cmdSaveCSV, "Save CSV", 90},
};

struct Column {
    const char* Title;
    int Width;
};
constexpr Column columns[] = {
    {"File Name", 190}, {"Path", 310},     {"Size", 90},      {"Modified", 145},
    {"Type", 90},       {"MIME", 145},     {"Metadata", 350}, {"Status", 100},
};

struct MainWindow {
    AnalysisSession Session;
    TableModel Table;
    HWND Progress = nullptr;
    ULONGLONG LastCollect = 0;
};

MainWindow* windowOf(HWND hwnd) { return reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

constexpr UINT_PTR progressTimer = 1;
constexpr UINT progressEvery = 200;  // ms: a few times a second
// Records are collected at most this often on the workers' signal. Taking
// them re-arms the signal, so collecting on every one would keep a posted
// message in the queue all the time, and the window would never get to its
// paint and timer messages, which come only when the queue is empty.
constexpr ULONGLONG collectEvery = 100;
constexpr int progressWidth = 200;

// The commands that change the queue or write reports: while a run lasts
// they would act on a queue and records that the run is still changing.
constexpr int queueCommands[] = {cmdAddFiles, cmdAddFolder, cmdClear, cmdReportTXT, cmdSaveCSV};

void showProgress(MainWindow& mw) {
    setText(hwndStatus, mw.Session.progressText());
    send(mw.Progress, PBM_SETPOS, static_cast<WPARAM>(mw.Session.done()), 0);
}

void layoutProgress(MainWindow& mw) {
    RECT rc;
    GetClientRect(hwndStatus, &rc);
    MoveWindow(mw.Progress, std::max(0, static_cast<int>(rc.right) - progressWidth), 2, progressWidth,
               std::max(0, static_cast<int>(rc.bottom) - 6), TRUE);
}

// Switches the window between a run and the rest: the Analyze button turns
// into Cancel, the queue commands are disabled, the progress bar shows.
void setRunning(HWND hwnd, MainWindow& mw, bool running) {
    setText(findChild(hwnd, cmdAnalyze), running ? "Cancel" : "Analyze Metadata");
    for (int id : queueCommands) EnableWindow(findChild(hwnd, id), running ? FALSE : TRUE);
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

void startAnalysis(HWND hwnd, MainWindow& mw) {
    // Workers only post; the window thread collects what they made.
    mw.Session.start([hwnd] { PostMessageW(hwnd, msgRecordsReady, 0, 0); });
    mw.LastCollect = GetTickCount64();
    setRunning(hwnd, mw, true);
}

void collectRecords(HWND hwnd, MainWindow& mw) {
    if (!mw.Session.running()) return;
    mw.LastCollect = GetTickCount64();
    // The end status is set by the session through OnStatus.
    if (mw.Session.collect()) setRunning(hwnd, mw, false);
}

void runCommand(HWND hwnd, int id) {
    MainWindow* mw = windowOf(hwnd);
    if (!mw) return;
    if (mw->Session.running()) {
        if (id == cmdAnalyze) mw->Session.cancel();
        return;
    }
    switch (id) {
    case cmdAddFiles: addFiles(hwnd); break;
    case cmdAddFolder: addFolder(hwnd); break;
    case cmdAnalyze: startAnalysis(hwnd, *mw); break;
    case cmdClear: clearAll(); break;
    case cmdReportTXT: reportTXT(); break;
    case cmdSaveCSV: reportCSV(); break;
    default: break;
    }
}

LRESULT notify(HWND hwnd, WPARAM wp, LPARAM lp) {
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (hdr) {
        switch (hdr->code) {
        case LVN_GETDISPINFOW:
            if (hdr->hwndFrom == hwndList) fillDisplayInfo(*reinterpret_cast<NMLVDISPINFOW*>(lp));
            break;
        case LVN_ITEMCHANGED:
        case LVN_ODSTATECHANGED:  // a range of rows of the virtual table changed state at once
            refreshDetail();
            break;
        default: break;
        }
    }
    return DefWindowProcW(hwnd, WM_NOTIFY, wp, lp);
}

LRESULT dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NCCREATE:
        if (auto* owner = static_cast<std::unique_ptr<MainWindow>*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams))
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner->release()));
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_CREATE:
        buildUI(hwnd);
        return 0;
    case WM_DESTROY:
        if (MainWindow* mw = windowOf(hwnd)) {
            // The session outlives the controls for a moment: it must not
            // report to them, and its workers stop after their current file.
            mw->Session.OnRecordsChanged = nullptr;
            mw->Session.OnStatus = nullptr;
            mw->Session.cancel();
            KillTimer(hwnd, progressTimer);
        }
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // Waits for the files in progress; their workers post to a window that is gone.
        delete windowOf(hwnd);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_SIZE:
        resize(hwnd);
        return 0;
    case WM_NOTIFY:
        return notify(hwnd, wp, lp);
    case WM_COMMAND:
        runCommand(hwnd, LOWORD(wp));
        return 0;
    case WM_DROPFILES:
        if (analysisRunning()) {
            DragFinish(reinterpret_cast<HDROP>(wp));  // refused: the queue is being analysed
            return 0;
        }
        handleDrop(reinterpret_cast<HDROP>(wp));
        return 0;
    case WM_TIMER:
        if (wp == progressTimer) {
            if (MainWindow* mw = windowOf(hwnd); mw && mw->Session.running()) {
                collectRecords(hwnd, *mw);
                if (mw->Session.running()) showProgress(*mw);
            }
        }
        return 0;
    case msgRecordsReady:
        if (MainWindow* mw = windowOf(hwnd);
            mw && (mw->Session.ended() || GetTickCount64() - mw->LastCollect >= collectEvery))
            collectRecords(hwnd, *mw);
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
    for (const Button& b : buttons) createButton(hwnd, b.Title, b.Id);

    hwndList = create(hwnd, "SysListView32", "", listStyle, 0, 0, 0, 0, 0, idList);
    send(hwndList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, listExStyle);
    for (int i = 0; i < 8; ++i) {
        std::wstring title = w(columns[i].Title);
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH | LVCF_TEXT;
        col.cx = columns[i].Width;
        col.pszText = title.data();
        send(hwndList, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&col));
    }

    hwndDetail = create(hwnd, "EDIT", "", detailStyle, 0, 0, 0, 0, 0, idDetail);
    hwndStatus = create(hwnd, "STATIC", "Ready \u2014 add files/folders or drag and drop them here.",
                        statusStyle, 0, 0, 0, 0, 0, idStatus);
    // Inside the status line, shown during a run.
    HWND progress = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | PBS_SMOOTH, 0, 0, 0, 0, hwndStatus,
                                    nullptr, nullptr, nullptr);

    if (MainWindow* mw = windowOf(hwnd)) {
        mw->Progress = progress;
        mw->Session.OnRecordsChanged = showRecordsInTable;
        mw->Session.OnStatus = [](const std::string& s) { setText(hwndStatus, s); };
    }
}

void resize(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;

    // Buttons keep their places at every size; no minimum is enforced below,
    // so a tiny client area passes zero or negative sizes on as they come.
    int x = 10;
    for (const Button& b : buttons) {
        MoveWindow(findChild(hwnd, b.Id), x, 10, b.Width, 38, TRUE);
        x += b.Width + 10;
    }
    MoveWindow(hwndList, 10, 60, width - 20, height - 280, TRUE);
    MoveWindow(hwndDetail, 10, height - 210, width - 20, 170, TRUE);
    MoveWindow(hwndStatus, 10, height - 35, width - 20, 25, TRUE);
    if (MainWindow* mw = windowOf(hwnd)) layoutProgress(*mw);
}

HWND createMainWindow(HINSTANCE instance) {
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
        // Without a brush the area around the controls would never be painted.
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = className.c_str();
        atom = RegisterClassExW(&wc);
        if (!atom) return nullptr;
    }
    // The window takes the state over in WM_NCCREATE and frees it in
    // WM_NCDESTROY; a window that never got that far leaves it here.
    auto state = std::make_unique<MainWindow>();
    return CreateWindowExW(0, className.c_str(), w(mainTitle).c_str(), mainStyle, 0, 0, 1180, 720, nullptr, nullptr,
                           instance, &state);
}

AnalysisSession& sessionOf(HWND hwnd) { return windowOf(hwnd)->Session; }

AnalysisSession& mainSession() { return sessionOf(hwndMain); }

TableModel& mainTable() { return windowOf(hwndMain)->Table; }

bool analysisRunning() {
    const MainWindow* mw = hwndMain ? windowOf(hwndMain) : nullptr;
    return mw && mw->Session.running();
}

bool handleWindowKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_ESCAPE || !analysisRunning()) return false;
    if (msg.hwnd != hwndMain && !IsChild(hwndMain, msg.hwnd)) return false;
    mainSession().cancel();
    return true;
}
