/*
 * Drives the real main window from the thread that made it: commands and selections go in as sent
 * messages, and results are read back from the controls and the session. openMainWindow comes
 * first, since the other helpers look the window up on each call. The waiting helpers dispatch
 * messages themselves, as no other loop runs in a test. ReportProfile redirects the user's profile
 * folder and the opener for as long as it lives.
 */
#include "win/support/window.h"

#include <commctrl.h>

#include <cstdlib>
#include <filesystem>

#include "analysis/session.h"
#include "app/commands.h"
#include "app/intakeworker.h"
#include "app/msgbox.h"
#include "app/reports.h"
#include "app/rowactions.h"
#include "app/window.h"
#include "platform/widepath_win.h"
#include "winapi/winapi.h"

namespace fixtures {

// Sets messageBox on every call, so a test that wants its own answers must install them after this
// returns.
HWND openMainWindow() {
    // No question may wait for a user: Clear's is answered yes unless a test answers itself.
    messageBox = [](HWND, const std::string&, const std::string&, UINT) { return IDYES; };
    HWND hwnd = createMainWindow(GetModuleHandleW(nullptr), {}, testSystem());
    // The intake's tests look at the queue a drop leaves; the tests of the
    // analysis on arrival turn it back on. Most compare the pane and the
    // reports with the exact reading's bytes; the readable one is the
    // program's default (the settings tests hold it).
    if (hwnd) {
        send(hwnd, WM_COMMAND, MAKEWPARAM(cmdAnalyzeOnArrival, 0), 0);
        send(hwnd, WM_COMMAND, MAKEWPARAM(cmdReadableValues, 0), 0);
    }
    return hwnd;
}

std::vector<std::string> columnTitles() { return ::columnTitles(mainList()); }

std::vector<std::string> firstColumn() {
    std::vector<std::string> out;
    for (int r = 0; r < rowCount(); ++r) out.push_back(cell(r, 0));
    return out;
}

void selectRows(const std::vector<int>& rows) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Row -1 applies the change to every row. Without this step the rows below would be added to
    // the earlier selection.
    send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    // One row can hold the focus at a time, so it ends on the last row given.
    for (int r : rows) {
        LVITEMW on{};
        on.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        on.state = LVIS_SELECTED | LVIS_FOCUSED;
        send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&on));
    }
}

std::vector<int> selectedRows() { return ::selectedRows(mainList()); }

void closeMainWindow(HWND hwnd) {
    if (hwnd) DestroyWindow(hwnd);
    MSG msg;
    // Removes what is left without dispatching it. A quit message left behind would make pumpOne
    // return false in the next test.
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
        // The quit message was posted again, so returning true would keep pumpMessages looping on
        // it forever.
        return false;
    }
    // Keyboard handling gets the message first; one it has taken must not be dispatched a second
    // time.
    if (!handleWindowKey(mainWindow(), msg)) {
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
    // If the command started no run, the loop is skipped and the result is true: true means that
    // none is under way, not that one took place.
    while (analysisRunning()) {
        if (GetTickCount64() > deadline) return false;
        // Sleeps when nothing was dispatched, for at most 50 ms, so that the deadline and the
        // running state are checked again even if no message comes.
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
    // The message fills buf and returns the length without the final NUL, so the resize cuts off
    // the padding. Text beyond 4095 characters is truncated.
    buf.resize(static_cast<size_t>(send(mainList(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item))));
    return platform::fromWide(buf);
}

ReportProfile::ReportProfile() {
    const char* p = std::getenv("USERPROFILE");
    // Copied, because changing the variable later may invalidate the pointer from getenv.
    saved_ = p ? p : "";
    opened().clear();
    // A function pointer takes a lambda without captures, so the paths go to a static list instead
    // of a member.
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
    // Emptied by the next profile's constructor, not by the destructor, so the list outlives the
    // profile that filled it.
    static std::vector<std::string> paths;
    return paths;
}

}  // namespace fixtures
