// The menu bar, the shortcut keys and the dialog-style keyboard of the real
// window: each key is fed through the program's own message-loop step.
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/meta.h"
#include "analysis/session.h"
#include "analysis/version.h"
#include "app/about.h"
#include "app/commands.h"
#include "app/intake.h"
#include "app/menu.h"
#include "app/msgbox.h"
#include "app/msgloop.h"
#include "app/opener.h"
#include "app/reports.h"
#include "app/window.h"
#include "platform/text.h"
#include "platform/widepath_win.h"
#include "support/fixtures.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

using fixtures::TempDir;

// The tests open the main window, give it keys or WM_COMMAND messages and check which commands
// arrive, where the focus goes, what the menus and message boxes say and what the queue holds.
// press sets the modifier state, builds a key message and hands it to preTranslate; a hook on the
// thread notes in received the commands that reach the window. Message boxes, opened files and
// started programs go through replaceable functions that record the call. These functions, the
// recorded lists and PATH are shared by the whole process, so each test has to leave them
// restored.
std::string utf8(const std::wstring& s) { return platform::utf16ToUtf8(std::u16string(s.begin(), s.end())); }

// Every command the main window receives, by identifier, with its source code
// (0 menu, 1 shortcut, a button's notification).
std::vector<std::pair<int, int>> received;
// The hook sees messages to every window of the thread; only commands sent to this one are
// recorded.
HWND watched = nullptr;

// This kind of hook runs before the window procedure and sees sent messages, not posted ones. It
// only looks on: the message still reaches the window.
LRESULT CALLBACK recordCommands(int code, WPARAM wp, LPARAM lp) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (code == HC_ACTION && m->hwnd == watched && m->message == WM_COMMAND)
        received.emplace_back(LOWORD(m->wParam), HIWORD(m->wParam));
    return CallNextHookEx(nullptr, code, wp, lp);
}

std::vector<std::pair<std::string, std::string>> shownBoxes;
// Answers OK at once, so no test waits for a user.
int recordBox(HWND, const std::string& text, const std::string& caption, UINT) {
    shownBoxes.emplace_back(caption, text);
    return IDOK;
}

// Lets a run that a key started finish, as the message loop would.
bool waitForRun() {
    // A run that hangs fails the test after 60 seconds instead of blocking the whole suite.
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (analysisRunning()) {
        if (GetTickCount64() > deadline) return false;
        // With no message to handle, this sleeps until one arrives or 50 ms pass, so the loop
        // neither spins nor misses the end of the run.
        if (!fixtures::pumpOne()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
}

// Holds the modifier keys down for the thread, as GetKeyState reports them.
void setModifiers(bool ctrl, bool shift) {
    BYTE keys[256];
    // The whole table is read first so that the keys not named here keep their state.
    GetKeyboardState(keys);
    // The high bit, 0x80, is what marks a key as down.
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
}

class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        received.clear();
        shownBoxes.clear();
        // Set before the window opens, so that a box raised while it opens is recorded too.
        messageBox = recordBox;
        // The selection commands run without a dialog: the host is required and missing.
        dialogHost = DialogHost::PowerShell;
        wchar_t path[32768];
        // Both arguments are evaluated before assign copies anything, so it sees the filled buffer
        // and the returned length.
        savedPath.assign(path, GetEnvironmentVariableW(L"PATH", path, 32768));
        // A folder without powershell.exe, so the host cannot be found by name and no dialog waits
        // for an answer.
        SetEnvironmentVariableW(L"PATH", L"C:\\nowhere");
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
        messageBox = recordBox;
        watched = hwnd;
        // Installed after the window has opened, so commands sent while it was being built are not
        // in received. A hook limited to this thread needs no module handle.
        hook = SetWindowsHookExW(WH_CALLWNDPROC, recordCommands, nullptr, GetCurrentThreadId());
        accelerators = createAccelerators();
    }
    void TearDown() override {
        // The key state belongs to the thread and would otherwise carry over into the next test.
        setModifiers(false, false);
        UnhookWindowsHookEx(hook);
        DestroyAcceleratorTable(accelerators);
        fixtures::closeMainWindow(hwnd);
        SetEnvironmentVariableW(L"PATH", savedPath.c_str());
        dialogHost = DialogHost::Automatic;
        messageBox = systemMessageBox;
    }

    // A key pressed while target has the focus, through the loop's step.
    // Yields whether the step took it (it is then not dispatched).
    bool press(UINT vk, bool ctrl = false, bool shift = false, HWND target = nullptr) {
        setModifiers(ctrl, shift);
        // The lParam of 1 is a repeat count of one. The message is built by hand and never enters
        // the queue.
        MSG msg{target ? target : GetFocus(), WM_KEYDOWN, vk, 1, 0, {}};
        // GetFocus yields null when no window of this thread has the focus; the main window then
        // takes the key.
        if (!msg.hwnd) msg.hwnd = hwnd;
        const bool taken = preTranslate(hwnd, accelerators, msg);
        // Released only after the step, because accelerators are matched against the modifier
        // state of that moment.
        setModifiers(false, false);
        return taken;
    }

    HWND hwnd = nullptr;
    HHOOK hook = nullptr;
    HACCEL accelerators = nullptr;
    std::wstring savedPath;
    TempDir dir;
};

TEST_F(Commands, TheMenuBarHasItsEntriesAccessKeysAndShortcuts) {
    HMENU bar = GetMenu(hwnd);
    ASSERT_NE(bar, nullptr);
    // Labels are compared as stored: & marks the access key, and the tab parts the name from the
    // shortcut shown at the right.
    const struct {
        const wchar_t* Menu;
        std::vector<std::pair<int, const wchar_t*>> Entries;  // id 0: separator
    } menus[] = {
        {L"&File",
         {{cmdAddFiles, L"&Add Files...\tCtrl+O"},
          {cmdAddFolder, L"Add &Folder...\tCtrl+Shift+O"},
          {0, L""},
          {cmdReportTXT, L"Generate &TXT Report\tCtrl+T"},
          {cmdSaveCSV, L"&Save CSV\tCtrl+S"},
          {cmdSaveAs, L"Save Report &As...\tCtrl+Shift+S"},
          {cmdExportView, L"&Export View...\tCtrl+E"},
          {0, L""},
          {cmdExit, L"E&xit\tAlt+F4"}}},
        {L"&Edit",
         {{cmdCopy, L"&Copy\tCtrl+C"},
          {cmdSelectAll, L"Select &All\tCtrl+A"},
          {cmdFind, L"&Filter\tCtrl+F"},
          {0, L""},
          {cmdRemove, L"&Remove from List\tDel"},
          {cmdClear, L"C&lear"}}},
        {L"&View",
         {{cmdReadableValues, L"&Readable Values"},
          {cmdColumnsMenu, L"&Columns..."},
          {cmdSummary, L"S&ummary..."},
          {0, L""},
          {cmdLargerPane, L"&Larger Pane\tCtrl+Shift+Up"},
          {cmdSmallerPane, L"&Smaller Pane\tCtrl+Shift+Down"}}},
        {L"&Analysis",
         {{cmdAnalyze, L"&Analyze Metadata\tF5"},
          {cmdReanalyzeAll, L"&Re-analyze All\tShift+F5"},
          {cmdCancel, L"&Cancel\tEsc"},
          {0, L""},
          {cmdAnalyzeOnArrival, L"Analyze &Dropped Files at Once"}}},
        {L"&Help", {{cmdGuide, L"&User's Guide\tF1"}, {cmdAbout, L"&About Quorvath Metadata Analyzer"}}},
    };
    // Asserted rather than expected, because the loop below indexes both menus and the bar up to
    // 5.
    ASSERT_EQ(GetMenuItemCount(bar), 5);
    for (int m = 0; m < 5; ++m) {
        wchar_t text[128] = {};
        GetMenuStringW(bar, static_cast<UINT>(m), text, 128, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(text), menus[m].Menu);
        HMENU sub = GetSubMenu(bar, m);
        ASSERT_EQ(GetMenuItemCount(sub), static_cast<int>(menus[m].Entries.size())) << m;
        for (size_t i = 0; i < menus[m].Entries.size(); ++i) {
            const auto& [id, label] = menus[m].Entries[i];
            SCOPED_TRACE(utf8(label));
            // A separator has identifier 0. A nested submenu would give -1 and fail here.
            EXPECT_EQ(static_cast<int>(GetMenuItemID(sub, static_cast<int>(i))), id ? id : 0);
            // Cleared so that a separator, which has no text, is not compared with the label read
            // before it.
            text[0] = 0;
            GetMenuStringW(sub, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
            EXPECT_EQ(std::wstring(text), label);
        }
    }
}

TEST_F(Commands, EachShortcutSendsItsCommandToTheWindow) {
    // A queued file, so that a shortcut that runs its command has something to work on.
    fixtures::writeFile(dir.path("a.txt"), std::string("a"));
    addPath(fixtures::queue(), dir.path("a.txt"));
    // The rows run in this order on one window: Ctrl+T and Ctrl+S come before F5, while there is
    // no result to save, and Shift+F5 follows with the same file still queued.
    const struct {
        const char* Name;
        UINT Vk;
        bool Ctrl, Shift;
        int Id;
    } keys[] = {
        {"Ctrl+O", 'O', true, false, cmdAddFiles},
        {"Ctrl+Shift+O", 'O', true, true, cmdAddFolder},
        {"Ctrl+T", 'T', true, false, cmdReportTXT},
        {"Ctrl+S", 'S', true, false, cmdSaveCSV},
        {"F5", VK_F5, false, false, cmdAnalyze},
        {"Shift+F5", VK_F5, false, true, cmdReanalyzeAll},
        {"Ctrl+A", 'A', true, false, cmdSelectAll},
        {"Ctrl+C", 'C', true, false, cmdCopy},
        {"Del", VK_DELETE, false, false, cmdRemove},
        {"Ctrl+F", 'F', true, false, cmdFind},
        {"F1", VK_F1, false, false, cmdGuide},
        {"Ctrl+Shift+S", 'S', true, true, cmdSaveAs},
        {"Ctrl+Shift+Up", VK_UP, true, true, cmdLargerPane},
        {"Ctrl+Shift+Down", VK_DOWN, true, true, cmdSmallerPane},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Name);
        // Ctrl+F moves the focus to the filter box, so each key starts again from the table.
        SetFocus(mainList());
        received.clear();
        EXPECT_TRUE(press(k.Vk, k.Ctrl, k.Shift));
        // The filter box reports taking the focus (Ctrl+F) to its parent too.
        std::erase_if(received, [](const auto& r) { return r.first == idFilter; });
        ASSERT_EQ(received.size(), 1u);
        // The 1 tells a shortcut from a menu choice, which would carry 0: Ctrl+O must arrive as
        // {cmdAddFiles, 1}.
        EXPECT_EQ(received[0], std::make_pair(k.Id, 1));
        if (k.Id == cmdAnalyze || k.Id == cmdReanalyzeAll) {
            // The next key must not meet a run that is still going. One record after both runs
            // shows that analyzing again replaces the result instead of adding to it.
            ASSERT_TRUE(waitForRun());
            EXPECT_EQ(fixtures::records().size(), 1u);
        }
    }
    // Plain letters are the table's own (type-ahead), not shortcuts.
    received.clear();
    press('O');
    EXPECT_TRUE(received.empty());
}

TEST_F(Commands, CancelIsOfferedOnlyWhileARunIsGoing) {
    received.clear();
    press(VK_ESCAPE, false, false, mainList());
    // Other commands may arrive with Escape; only cmdCancel must not, since nothing is running.
    for (const auto& r : received) EXPECT_NE(r.first, cmdCancel);
    HMENU analysis = GetSubMenu(GetMenu(hwnd), 2);
    send(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(hwnd)), 0);
    EXPECT_TRUE(GetMenuState(analysis, cmdCancel, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(Commands, ReportShortcutsBeforeARunSayWhyNothingIsSaved) {
    for (UINT vk : {UINT('T'), UINT('S')}) {
        // Reset for each key, so the second cannot pass on the message left by the first.
        setText(mainStatus(), "before");
        press(vk, true, false, mainList());
        EXPECT_EQ(getText(mainStatus()), "Nothing to save yet: run Analyze Metadata first.");
    }
}

TEST_F(Commands, TheGuideBesideTheProgramIsOpenedOrItsPlaceNamed) {
    std::vector<std::string> opened;
    // openPath takes a lambda without captures, which cannot reach a local vector; a static
    // pointer can be used without capture.
    static std::vector<std::string>* record = nullptr;
    record = &opened;
    openPath = [](const std::string& p) {
        record->push_back(p);
        return std::string();
    };
    const std::string guide = guidePath();
    ASSERT_TRUE(guide.ends_with("\\README.txt")) << guide;
    // The result is ignored: the guide may not be there, and its absence is all the first half
    // needs.
    DeleteFileW(platform::toWide(guide).c_str());
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdGuide, 0), 0);
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_NE(shownBoxes[0].second.find(guide), std::string::npos) << shownBoxes[0].second;
    EXPECT_TRUE(opened.empty());

    fixtures::writeFile(guide, "guide");
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdGuide, 0), 0);
    DeleteFileW(platform::toWide(guide).c_str());
    openPath = shellOpenPath;
    EXPECT_EQ(opened, std::vector<std::string>{guide});
    // Still the one box from the first half: opening the guide raised no second one.
    EXPECT_EQ(shownBoxes.size(), 1u);
}

// A fresh Wine prefix, like a machine whose association was removed, has no
// program for .txt: the shell refuses and the guide comes up in Notepad,
// started by its full path.
TEST_F(Commands, WithNothingAssociatedWithTextTheGuideOpensInNotepad) {
    DWORD size = 0;
    if (AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, L".txt", L"open", nullptr, &size) == S_OK)
        GTEST_SKIP() << "this prefix associates a program with .txt";
    static std::vector<std::pair<std::string, std::string>> started;
    // The list is static and outlives the test, so a repeated run would otherwise find the old
    // entries.
    started.clear();
    startProgram = [](const std::string& program, const std::string& parameters) {
        started.emplace_back(program, parameters);
    };
    const std::string guide = guidePath();
    fixtures::writeFile(guide, "guide");
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdGuide, 0), 0);
    DeleteFileW(platform::toWide(guide).c_str());
    // Restored before the assertions, since a failing ASSERT leaves the test at once and later
    // tests would get the recording lambda.
    startProgram = shellStartProgram;

    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, notepadPath());
    EXPECT_TRUE(notepadPath().ends_with(":\\windows\\system32\\notepad.exe")) << notepadPath();
    // The quotes keep a path with spaces together as one argument.
    EXPECT_EQ(started[0].second, "\"" + guide + "\"");
    EXPECT_TRUE(shownBoxes.empty());
}

TEST_F(Commands, ExitClosesTheWindowAndAboutNamesVersionAndLicences) {
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdAbout, 0), 0);
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].first, "About Quorvath Metadata Analyzer");
    const std::string& about = shownBoxes[0].second;
    EXPECT_TRUE(about.starts_with(std::string("Quorvath Metadata Analyzer ") + quorvathVersion)) << about;
    for (const char* part : {"libzip", "BSD 3-Clause", "Expat", "MIT", "zlib License", "MinGW-w64", "winpthreads",
                             "GCC Runtime Library Exception"})
        EXPECT_NE(about.find(part), std::string::npos) << part;

    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdExit, 0), 0);
    // The window is gone by the time send returns, so the exit command needs no message loop here.
    EXPECT_FALSE(IsWindow(hwnd));
    // The handle is dead, so TearDown must not be given it.
    hwnd = nullptr;
}

TEST_F(Commands, TabAndShiftTabMoveThroughButtonsFilterTableAndPane) {
    const std::vector<HWND> order = {findChild(hwnd, cmdAddFiles),
                                     findChild(hwnd, cmdAddFolder),
                                     findChild(hwnd, cmdAnalyze),
                                     findChild(hwnd, cmdClear),
                                     findChild(hwnd, cmdReportTXT),
                                     findChild(hwnd, cmdSaveCSV),
                                     filterBox(),
                                     mainList(),
                                     mainPane()};
    SetFocus(order[0]);
    ASSERT_EQ(GetFocus(), order[0]);
    for (size_t i = 1; i <= order.size(); ++i) {
        // Tab has to be taken by the step itself, because press dispatches nothing.
        EXPECT_TRUE(press(VK_TAB));
        EXPECT_EQ(GetFocus(), order[i % order.size()]) << i;  // from the pane back to the first button
    }
    // Shift+Tab goes back, also out of the pane, which takes every other key.
    SetFocus(mainPane());
    EXPECT_TRUE(press(VK_TAB, false, true));
    EXPECT_EQ(GetFocus(), mainList());
    EXPECT_TRUE(press(VK_TAB, false, true));
    // order[6] is the filter box, the stop before the table.
    EXPECT_EQ(GetFocus(), order[6]);
}

TEST_F(Commands, EnterPressesTheFocusedButton) {
    fixtures::writeFile(dir.path("a.txt"), std::string("a"));
    addPath(fixtures::queue(), dir.path("a.txt"));
    SetFocus(findChild(hwnd, cmdAnalyze));
    received.clear();
    EXPECT_TRUE(press(VK_RETURN));
    ASSERT_FALSE(received.empty());
    // Only the last command counts, so the button may send other notifications before it.
    EXPECT_EQ(received.back().first, cmdAnalyze);
    // Clear is pressed next and is meant to meet a finished run, not one in progress.
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(fixtures::records().size(), 1u);

    SetFocus(findChild(hwnd, cmdClear));
    EXPECT_TRUE(press(VK_RETURN));
    EXPECT_TRUE(fixtures::queue().empty());
}

TEST_F(Commands, EditingShortcutsInThePaneWorkOnItsText) {
    setText(mainPane(), "File: a.txt");
    SetFocus(mainPane());
    press('A', true);
    // Starting values that differ from the expected ones, so a message that writes nothing fails
    // the test.
    DWORD from = 1, to = 0;
    send(mainPane(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    // "File: a.txt" has 11 characters, so the whole text is selected: Ctrl+A went to the pane, not
    // to the table.
    EXPECT_EQ(to, 11u);
}

}  // namespace
