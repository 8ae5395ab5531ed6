#include "win/support/window.h"

#include <commctrl.h>

#include <cstdlib>
#include <filesystem>

#include "analysis/session.h"
#include "app/intakeworker.h"
#include "app/msgbox.h"
#include "app/reports.h"
#include "app/window.h"
#include "platform/widepath_win.h"
#include "winapi/winapi.h"

namespace fixtures {

HWND openMainWindow() {
    // No question may wait for a user: Clear's is answered yes unless a test answers itself.
    messageBox = [](HWND, const std::string&, const std::string&, UINT) { return IDYES; };
    return createMainWindow(GetModuleHandleW(nullptr));
}

void closeMainWindow(HWND hwnd) {
    if (hwnd) DestroyWindow(hwnd);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

FileQueue& queue() { return mainSession().Queue; }

const std::vector<Meta>& records() { return mainSession().Records; }

bool pumpOne() {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        // Left for the test that looks for it.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
    }
    if (!handleWindowKey(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void pumpMessages() {
    while (pumpOne()) {
    }
}

bool analyzeAndWait(DWORD timeoutMs) {
    send(mainWindow(), WM_COMMAND, MAKEWPARAM(cmdAnalyze, BN_CLICKED), 0);
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (analysisRunning()) {
        if (GetTickCount64() > deadline) return false;
        if (!pumpOne()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
}

bool waitForIntake(DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (mainIntake().running()) {
        if (GetTickCount64() > deadline) return false;
        if (!pumpOne()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
}

int rowCount() { return static_cast<int>(send(mainList(), LVM_GETITEMCOUNT, 0, 0)); }

std::string cell(int row, int column) {
    std::wstring buf(4096, L'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buf.data();
    item.cchTextMax = static_cast<int>(buf.size());
    buf.resize(static_cast<size_t>(send(mainList(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item))));
    return platform::fromWide(buf);
}

ReportProfile::ReportProfile() {
    const char* p = std::getenv("USERPROFILE");
    saved_ = p ? p : "";
    opened().clear();
    openPath = [](const std::string& path) {
        opened().push_back(path);
        return std::string();
    };
    std::filesystem::create_directories(fsPath(path("Desktop")));
    set(path());
}

ReportProfile::~ReportProfile() {
    openPath = shellOpenPath;
    set(saved_);
}

void ReportProfile::set(const std::string& value) { _putenv_s("USERPROFILE", value.c_str()); }

std::vector<std::string>& ReportProfile::opened() {
    static std::vector<std::string> paths;
    return paths;
}

}  // namespace fixtures
