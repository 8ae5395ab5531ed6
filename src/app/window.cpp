#include "app/window.h"

#include <commctrl.h>
#include <shellapi.h>

#include "analysis/analyze.h"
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
constexpr DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LVS_REPORT;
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

void runCommand(HWND hwnd, int id) {
    switch (id) {
    case cmdAddFiles: addFiles(hwnd); break;
    case cmdAddFolder: addFolder(hwnd); break;
    case cmdAnalyze: analyzeAll(); break;
    case cmdClear: clearAll(); break;
    case cmdReportTXT: reportTXT(); break;
    case cmdSaveCSV: reportCSV(); break;
    default: break;
    }
}

LRESULT dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        buildUI(hwnd);
        return 0;
    case WM_DESTROY:
        // The core outlives the window: it must not report to dead controls.
        onMetasChanged = nullptr;
        onStatus = nullptr;
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        resize(hwnd);
        return 0;
    case WM_NOTIFY:
        if (lp && reinterpret_cast<const NMHDR*>(lp)->code == LVN_ITEMCHANGED) refreshDetail();
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_COMMAND:
        runCommand(hwnd, LOWORD(wp));
        return 0;
    case WM_DROPFILES:
        handleDrop(reinterpret_cast<HDROP>(wp));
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

    onMetasChanged = showRecordsInTable;
    onStatus = [](const std::string& s) { setText(hwndStatus, s); };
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
}

HWND createMainWindow(HINSTANCE instance) {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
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
    return CreateWindowExW(0, className.c_str(), w(mainTitle).c_str(), mainStyle, 0, 0, 1180, 720,
                           nullptr, nullptr, instance, nullptr);
}
