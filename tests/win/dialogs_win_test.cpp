// The system's own selection dialogs, which Add Files and Add Folder show
// wherever the PowerShell host cannot (always under Wine), driven through the
// real window: a timer on the window thread finds the open dialog, types a
// path into its file-name box and presses the default button, as a user would.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/queue.h"
#include "app/intake.h"
#include "app/window.h"
#include "platform/widepath_win.h"
#include "support/fixtures.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

using fixtures::TempDir;
using fixtures::writeFile;
using platform::toWide;

namespace {

constexpr wchar_t filesTitle[] = L"Select files";
constexpr wchar_t folderTitle[] = L"Select a folder to scan recursively";

// What the timer does to the dialog titled Title: type Text and press the
// default button, or cancel. Seen records that the dialog was there.
struct Answer {
    std::wstring Title;
    std::wstring Text;
    bool Cancel = false;
    bool Seen = false;
    int Ticks = 0;
    bool Answered = false;
};
Answer answer;

std::wstring textOf(HWND h) {
    std::wstring buf(static_cast<size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    buf.resize(static_cast<size_t>(GetWindowTextW(h, buf.data(), static_cast<int>(buf.size()))));
    return buf;
}

std::wstring classOf(HWND h) {
    wchar_t buf[128];
    const int n = GetClassNameW(h, buf, 128);
    return std::wstring(buf, n > 0 ? n : 0);
}

// The visible top-level windows of this thread other than the main window:
// the dialog, and any message box it raised.
std::vector<HWND> openWindows() {
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
            if (h != mainWindow() && IsWindowVisible(h)) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The file-name box: the first visible, enabled edit control in the dialog
// (the edit of a combo box counts too).
HWND fileNameBox(HWND dialog) {
    HWND found = nullptr;
    EnumChildWindows(
        dialog,
        [](HWND h, LPARAM lp) -> BOOL {
            if (classOf(h) == L"Edit" && IsWindowVisible(h) && IsWindowEnabled(h)) {
                *reinterpret_cast<HWND*>(lp) = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void CALLBACK answerDialog(HWND, UINT, UINT_PTR, DWORD) {
    // Whatever stays open too long (a dialog of another title, a message box
    // about the typed name) is cancelled, so a failing test ends instead of
    // waiting forever.
    if (++answer.Ticks > 200) {
        for (HWND h : openWindows()) PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    if (answer.Answered) return;
    for (HWND h : openWindows()) {
        if (textOf(h) != answer.Title) continue;
        answer.Seen = true;
        if (!answer.Cancel) {
            const HWND box = fileNameBox(h);
            if (!box) return;
            SetWindowTextW(box, answer.Text.c_str());
        }
        PostMessageW(h, WM_COMMAND, MAKEWPARAM(answer.Cancel ? IDCANCEL : IDOK, BN_CLICKED), 0);
        answer.Answered = true;
        return;
    }
}

// One window for the whole suite: under Wine without a window manager each
// window's destruction waits 2 s for a confirmation that never comes.
class SystemDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hwnd = createMainWindow(GetModuleHandleW(nullptr), {}, testSystem()); }
    static void TearDownTestSuite() {
        if (hwnd) DestroyWindow(hwnd);
        hwnd = nullptr;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void SetUp() override {
        ASSERT_NE(hwnd, nullptr);
        fixtures::queue().clear();
        send(mainList(), LVM_DELETEALLITEMS, 0, 0);
        setText(mainStatus(), "before");
        dialogHost = DialogHost::System;
        for (const char* name : {"one.txt", "two.txt", "tree/b.txt", "tree/sub/a.txt"}) writeFile(dir.path(name), "x");
    }
    void TearDown() override {
        dialogHost = DialogHost::Automatic;
        fixtures::queue().clear();
    }

    // Runs the command while the timer answers the dialog titled title.
    void answered(int id, const wchar_t* title, const std::string& typed, bool cancel = false) {
        answer = Answer{title, toWide(typed), cancel};
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, answerDialog);
        ASSERT_NE(timer, 0u);
        send(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        KillTimer(nullptr, timer);
        ASSERT_TRUE(fixtures::waitForIntake());
        EXPECT_TRUE(answer.Seen) << "no dialog titled as expected";
        EXPECT_TRUE(openWindows().empty()) << "a window of the dialog stayed open";
    }

    std::string status() const { return getText(mainStatus()); }
    int rowCount() const { return static_cast<int>(send(mainList(), LVM_GETITEMCOUNT, 0, 0)); }

    TempDir dir;
    static HWND hwnd;
};

HWND SystemDialogs::hwnd = nullptr;

TEST_F(SystemDialogs, NamesTypedIntoTheFileDialogAreQueuedInTheirOrder) {
    answered(cmdAddFiles, filesTitle, "\"" + dir.path("two.txt") + "\" \"" + dir.path("one.txt") + "\"");
    EXPECT_EQ(fixtures::queue().paths(), (std::vector<std::string>{dir.path("two.txt"), dir.path("one.txt")}));
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(status(), "Added 2 file(s). Click Analyze Metadata.");
}

TEST_F(SystemDialogs, AFolderTypedIntoTheFolderDialogIsWalked) {
    answered(cmdAddFolder, folderTitle, dir.path("tree"));
    EXPECT_EQ(fixtures::queue().paths(),
              (std::vector<std::string>{dir.path("tree/b.txt"), dir.path("tree/sub/a.txt")}));
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(status(), "Added folder recursively: " + dir.path("tree"));
}

// As with the PowerShell host: a cancelled file dialog is an empty choice,
// which still rebuilds the table and counts the queue; a cancelled folder
// dialog changes nothing.
TEST_F(SystemDialogs, CancellingEitherDialogQueuesNothing) {
    const struct {
        int Command;
        const wchar_t* Title;
        int Rows;
        const char* Status;
    } cases[] = {
        {cmdAddFiles, filesTitle, 1, "Added 1 file(s). Click Analyze Metadata."},
        {cmdAddFolder, folderTitle, 0, "before"},
    };
    for (const auto& c : cases) {
        fixtures::queue().clear();
        addOne(fixtures::queue(), dir.path("one.txt"));
        send(mainList(), LVM_DELETEALLITEMS, 0, 0);
        setText(mainStatus(), "before");
        answered(c.Command, c.Title, "", true);
        EXPECT_EQ(fixtures::queue().paths(), std::vector<std::string>{dir.path("one.txt")});
        EXPECT_EQ(rowCount(), c.Rows);
        EXPECT_EQ(status(), c.Status);
    }
}

// Where the PowerShell host ends with a failure (a locked-down policy) or
// cannot be started, the system's dialog comes instead.
TEST_F(SystemDialogs, AFailingOrMissingHostGivesWayToTheSystemDialog) {
    wchar_t self[MAX_PATH];
    const std::wstring exe(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    const std::wstring standIn = exe.substr(0, exe.find_last_of(L'\\')) + L"\\fake_powershell.exe";
    CreateDirectoryW(toWide(dir.path("bin")).c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(standIn.c_str(), toWide(dir.path("bin\\powershell.exe")).c_str(), FALSE));
    wchar_t saved[32768];
    const DWORD n = GetEnvironmentVariableW(L"PATH", saved, 32768);
    SetEnvironmentVariableW(L"PATH", toWide(dir.path("bin")).c_str());
    SetEnvironmentVariableW(L"STANDIN_EXIT", L"1");
    dialogHost = DialogHost::PowerShellThenSystem;

    answered(cmdAddFiles, filesTitle, dir.path("one.txt"));
    EXPECT_EQ(fixtures::queue().paths(), std::vector<std::string>{dir.path("one.txt")});

    SetEnvironmentVariableW(L"PATH", toWide(dir.path("nowhere")).c_str());
    answered(cmdAddFolder, folderTitle, dir.path("tree"));
    EXPECT_EQ(fixtures::queue().size(), 3u);

    SetEnvironmentVariableW(L"PATH", n > 0 && n < 32768 ? saved : nullptr);
    SetEnvironmentVariableW(L"STANDIN_EXIT", nullptr);
}

TEST_F(SystemDialogs, TheAutomaticChoiceShowsTheSystemDialog) {
    dialogHost = DialogHost::Automatic;
    answered(cmdAddFiles, filesTitle, dir.path("one.txt"));
    EXPECT_EQ(fixtures::queue().paths(), std::vector<std::string>{dir.path("one.txt")});
}

}  // namespace
