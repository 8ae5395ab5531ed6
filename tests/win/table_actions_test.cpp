// The table's own actions in the real window: sorting by a header click,
// Remove from List, Clear's question, Copy, Open and Open Containing Folder,
// the context menu and the info tips.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/format.h"
#include "analysis/session.h"
#include "app/commands.h"
#include "app/msgbox.h"
#include "app/opener.h"
#include "app/preview.h"
#include "app/reports.h"
#include "app/sessionrows.h"
#include "app/table.h"
#include "app/window.h"
#include "platform/path.h"
#include "platform/text.h"
#include "support/fixtures.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

using fixtures::cell;
using fixtures::rowCount;
using fixtures::TempDir;

std::vector<std::string> opened;
std::vector<std::pair<std::string, std::string>> started;
std::vector<std::string> asked;
// The button the next question gets. Tests change it between commands, and SetUp puts it back to
// IDYES.
int answer = IDYES;

// Returns at once, so no modal box stops the test. The text is kept for comparison; owner, caption
// and button type are ignored.
int recordQuestion(HWND, const std::string& text, const std::string&, UINT) {
    asked.push_back(text);
    return answer;
}

// Copies the text while the clipboard is open, as the handle belongs to the clipboard: it is
// unlocked but not freed here. A clipboard that cannot be opened yields a message that no expected
// text equals, so the comparison fails and shows why.
std::string clipboardText() {
    if (!OpenClipboard(nullptr)) return "(clipboard not open)";
    std::string text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            text = platform::utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(p)));
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}

// The mask names both bits, so a state of 0 clears selection and focus together. Row -1 stands for
// every row.
void setSelected(int r, bool selected) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = selected ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
}

// Clears first and then adds, so rows selected by an earlier step do not leak into the next
// command.
void selectOnly(std::initializer_list<int> rows) {
    setSelected(-1, false);
    for (int r : rows) setSelected(r, true);
}

// The header click as the list view reports it to its parent.
void clickHeader(int column) {
    NMLISTVIEW nm{};
    // The fields are the sending control, its id and the notification code. The message goes
    // straight to the parent, so this exercises the window's handling of the click and not the
    // header's own mouse input.
    nm.hdr = {mainList(), static_cast<UINT_PTR>(idList), static_cast<UINT>(LVN_COLUMNCLICK)};
    nm.iItem = -1;
    nm.iSubItem = column;
    send(mainWindow(), WM_NOTIFY, idList, reinterpret_cast<LPARAM>(&nm));
}

// Keeps just the two arrow bits of the header item's format, so 0 means that the column shows no
// sort arrow.
int headerFormat(int column) {
    HWND header = reinterpret_cast<HWND>(send(mainList(), LVM_GETHEADER, 0, 0));
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    send(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
    return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
}

std::vector<std::string> column(int c) {
    std::vector<std::string> cells;
    for (int r = 0; r < rowCount(); ++r) cells.push_back(cell(r, c));
    return cells;
}

void setModified(const std::string& path, int64_t unixSeconds) {
    // The right to write attributes is enough to set a file's times; the contents are not opened
    // for writing.
    HANDLE h = CreateFileW(w(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    // A FILETIME counts steps of 100 ns from 1601, Unix time counts seconds from 1970, and
    // 11,644,473,600 seconds lie between them. So 1,000,000,000 becomes 12,644,473,600 seconds, or
    // 126,444,736,000,000,000 steps, which needs the 64-bit type.
    const uint64_t ticks = static_cast<uint64_t>(unixSeconds + 11644473600LL) * 10000000ULL;
    // The low 32 bits come first; the cast drops the high half, which the shift then supplies.
    const FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // The two null arguments leave the creation and last access times as they are.
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

// Sent rather than posted, so the handler has returned before the test's next line looks at the
// outcome. Work it leaves to a worker still needs one of the waiting helpers.
LRESULT command(int id) { return send(mainWindow(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// Gives each test a real window whose opener, program launcher and questions are recorded instead
// of carried out. Tests call queueFixture for rows that are only queued, or analyzeFixture for
// rows that also have records.
class TableActions : public ::testing::Test {
protected:
    void SetUp() override {
        opened.clear();
        started.clear();
        asked.clear();
        answer = IDYES;
        openPath = [](const std::string& p) {
            opened.push_back(p);
            return std::string();
        };
        startProgram = [](const std::string& program, const std::string& parameters) {
            started.emplace_back(program, parameters);
        };
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
        // Must come after openMainWindow, which installs a message box of its own that answers
        // yes; set earlier, this one would be replaced and asked would stay empty.
        messageBox = recordQuestion;
    }
    void TearDown() override {
        fixtures::closeMainWindow(hwnd);
        openPath = shellOpenPath;
        startProgram = shellStartProgram;
        messageBox = systemMessageBox;
    }

    // Four files whose name, size and time orders all differ: the 9-byte file
    // is the newest, the 10 KB one the oldest; b's name sorts first by text
    // only without regard to case.
    void queueFixture() {
        fixtures::writeFile(dir.path("c.txt"), std::string(10 * 1024, 'c'));
        fixtures::writeFile(dir.path("a.txt"), std::string(9, 'a'));
        fixtures::writeFile(dir.path("B.txt"), std::string(100, 'b'));
        fixtures::writeFile(dir.path("d.txt"), std::string(2000, 'd'));
        setModified(dir.path("c.txt"), 1'000'000'000);
        setModified(dir.path("a.txt"), 1'700'000'000);
        setModified(dir.path("B.txt"), 1'600'000'000);
        setModified(dir.path("d.txt"), 1'650'000'000);
        // Queued as c, a, B, d, which matches none of the orders by name (a, B, c, d), size (a, B,
        // d, c) or time (c, B, d, a). A click that sorted nothing would therefore fail each
        // comparison.
        for (const char* name : {"c.txt", "a.txt", "B.txt", "d.txt"}) addPath(fixtures::queue(), dir.path(name));
        showQueueInTable(mainState());
        ASSERT_EQ(rowCount(), 4);
    }
    void analyzeFixture() {
        queueFixture();
        ASSERT_TRUE(fixtures::analyzeAndWait(60000));
        ASSERT_EQ(fixtures::records().size(), 4u);
    }
    // The absolute form of a fixture file's path, for comparison with what queue and records hold.
    // It uses EXPECT because gtest's ASSERT macros need a function that returns void.
    std::string pathOf(const char* name) const {
        std::string out;
        EXPECT_TRUE(platform::absolutePath(dir.path(name), out));
        return out;
    }

    // Stays null if the window could not be made; closeMainWindow accepts that, so TearDown works
    // either way.
    HWND hwnd = nullptr;
    // Destroyed with the fixture object, after TearDown, so the window is gone before its files
    // are.
    TempDir dir;
};

// The sizes are picked to tell sorting by value from sorting by the shown text: as text the order
// would be 1.95 KB, 10 KB, 100 B, 9 B, which is d, c, B, a instead of a, B, d, c.
TEST_F(TableActions, HeaderClicksSortByValueAndASecondClickReverses) {
    analyzeFixture();
    // A copy: the records as they were, to compare with after the sorts.
    const std::vector<Meta> before = fixtures::records();  // NOLINT(performance-unnecessary-copy-initialization)
    const struct {
        int Column;
        std::vector<std::string> Up;  // File Name column, ascending
    } cases[] = {
        {0, {"a.txt", "B.txt", "c.txt", "d.txt"}},  // text, without regard to case
        {2, {"a.txt", "B.txt", "d.txt", "c.txt"}},  // bytes: 9 B before 100 B before 1.95 KB before 10 KB
        {3, {"c.txt", "B.txt", "d.txt", "a.txt"}},  // time
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        clickHeader(c.Column);
        EXPECT_EQ(column(0), c.Up);
        EXPECT_EQ(headerFormat(c.Column), HDF_SORTUP);
        clickHeader(c.Column);
        // An exact reversal can be expected because no two files share a name, size or time; ties
        // could keep their order.
        EXPECT_EQ(column(0), std::vector<std::string>(c.Up.rbegin(), c.Up.rend()));
        EXPECT_EQ(headerFormat(c.Column), HDF_SORTDOWN);
        // Covers all eight columns, so an arrow left on the previously sorted column is caught.
        for (int other = 0; other < 8; ++other) {
            if (other != c.Column) {
                EXPECT_EQ(headerFormat(other), 0) << other;
            }
        }
    }
    // The view changed, not the records; a row shows its own record in the pane.
    ASSERT_EQ(fixtures::records().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(fixtures::records()[i].Path, before[i].Path);
    // The last click left the table newest first, so row 0 is a.txt, while the first record is
    // B.txt. Using the row number as a record index would show the wrong file in the pane.
    selectOnly({0});
    EXPECT_NE(getText(mainPane()).find("File: " + cell(0, 0) + "\r\n"), std::string::npos) << getText(mainPane());
}

TEST_F(TableActions, QueuedRowsSortTooAndAnalysisKeepsTheQueueOrderAndTheSort) {
    queueFixture();
    clickHeader(2);
    EXPECT_EQ(column(0), (std::vector<std::string>{"a.txt", "B.txt", "d.txt", "c.txt"}));
    ASSERT_TRUE(fixtures::analyzeAndWait(60000));
    // The run works over the queue in byte order ...
    std::vector<std::string> paths;
    for (const Meta& m : fixtures::records()) paths.push_back(platform::lastElement(m.Path));
    // Byte order puts the capital B (0x42) before a (0x61), unlike the table's order by name,
    // which ignores case.
    EXPECT_EQ(paths, (std::vector<std::string>{"B.txt", "a.txt", "c.txt", "d.txt"}));
    // ... and the table still shows the chosen sort.
    EXPECT_EQ(column(0), (std::vector<std::string>{"a.txt", "B.txt", "d.txt", "c.txt"}));
    EXPECT_EQ(headerFormat(2), HDF_SORTUP);
}

TEST_F(TableActions, RemoveFromListDropsTheSelectedEntriesFromQueueRecordsAndTable) {
    analyzeFixture();
    clickHeader(2);  // a, B, d, c
    // Rows 1 and 3 show B and c, but records 1 and 3 are a and d. Removing by row number without
    // mapping it to a record would drop exactly the wrong two.
    selectOnly({1, 3});
    command(cmdRemove);
    EXPECT_EQ(column(0), (std::vector<std::string>{"a.txt", "d.txt"}));
    EXPECT_EQ(fixtures::queue().paths(), (std::vector<std::string>{pathOf("a.txt"), pathOf("d.txt")}));
    ASSERT_EQ(fixtures::records().size(), 2u);
    EXPECT_EQ(fixtures::records()[0].Path, pathOf("a.txt"));
    EXPECT_EQ(fixtures::records()[1].Path, pathOf("d.txt"));
    // A removed file can be queued again.
    addPath(fixtures::queue(), dir.path("c.txt"));
    // Two entries were left, so 3 shows that the removed path was accepted again and not turned
    // away as a duplicate.
    EXPECT_EQ(fixtures::queue().size(), 3u);

    // From the queue as well, before any run; nothing selected removes nothing.
    command(cmdClear);
    queueFixture();
    // With no row selected, the command must leave all four rows in place instead of falling back
    // to the whole list or to a focused row.
    setSelected(-1, false);
    command(cmdRemove);
    EXPECT_EQ(rowCount(), 4);
    selectOnly({0});
    command(cmdRemove);
    EXPECT_EQ(rowCount(), 3);
    EXPECT_EQ(fixtures::queue().size(), 3u);
    // The sort by Size stays through Clear: the 9-byte a.txt was the top row.
    EXPECT_EQ(column(0), (std::vector<std::string>{"B.txt", "d.txt", "c.txt"}));
}

TEST_F(TableActions, ClearAsksFirstWhenTheTableHoldsMoreThanAHandfulOfRows) {
    queueFixture();
    command(cmdClear);  // four rows: no question
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(rowCount(), 0);

    // The six files go in a subfolder of their own, so adding that folder does not bring in the
    // four fixture files, which are still on disk.
    for (int i = 0; i < 6; ++i) fixtures::writeFile(dir.path("many/" + std::to_string(i) + ".txt"), "x");
    addPath(fixtures::queue(), dir.path("many"));
    showQueueInTable(mainState());
    answer = IDNO;
    command(cmdClear);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Remove all 6 entries from the list?");
    // After a No both the table and the queue must be intact; checking one alone would miss a
    // half-done clear.
    EXPECT_EQ(rowCount(), 6);
    EXPECT_EQ(fixtures::queue().size(), 6u);
    answer = IDYES;
    command(cmdClear);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_TRUE(fixtures::queue().empty());
}

TEST_F(TableActions, CopyPutsTheSelectedRowsAsShownUnderAHeaderLine) {
    analyzeFixture();
    clickHeader(2);
    // Sorted by size, rows 0 and 3 are a.txt with 9 B and c.txt with 10 KB, so the selection skips
    // two rows that must not appear in the copy.
    selectOnly({0, 3});
    command(cmdCopy);
    // Looked up by name, since the records keep their own order and a table row number would not
    // find the right one.
    const Meta& a = *std::find_if(fixtures::records().begin(), fixtures::records().end(),
                                  [&](const Meta& m) { return m.Name == "a.txt"; });
    const Meta& c = *std::find_if(fixtures::records().begin(), fixtures::records().end(),
                                  [&](const Meta& m) { return m.Name == "c.txt"; });
    const auto line = [](const Meta& m) {
        // The fields follow the header line's order, parted by tabs. The Metadata cell is the
        // short summary the table shows, not the full list of values.
        return m.Name + "\t" + m.Path + "\t" + m.Size + "\t" + m.Modified + "\t" + m.Type + "\t" + m.MIME + "\t" +
               summaryMeta(m.Info) + "\t" + m.Status + "\r\n";
    };
    EXPECT_EQ(clipboardText(), "File Name\tPath\tSize\tModified\tType\tMIME\tMetadata\tStatus\r\n" + line(a) + line(c));
    EXPECT_EQ(a.Size, "9 B");

    command(cmdCopyPath);
    // The path copy has no header line, and each path, the last one included, ends with a line
    // break.
    EXPECT_EQ(clipboardText(), pathOf("a.txt") + "\r\n" + pathOf("c.txt") + "\r\n");
}

TEST_F(TableActions, OpenAndOpenContainingFolderCallTheOpenerWithTheRowsPath) {
    analyzeFixture();
    clickHeader(3);  // c, B, d, a
    selectOnly({1});
    command(cmdOpen);
    EXPECT_EQ(opened, std::vector<std::string>{pathOf("B.txt")});
    command(cmdOpenFolder);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, "explorer.exe");
    // The whole path stands in quotes, so that Explorer takes a path with blanks as one argument.
    EXPECT_EQ(started[0].second, "/select,\"" + pathOf("B.txt") + "\"");

    // A double-click on a row, and Enter in the table, open it too.
    opened.clear();
    NMITEMACTIVATE dbl{};
    dbl.hdr = {mainList(), static_cast<UINT_PTR>(idList), static_cast<UINT>(NM_DBLCLK)};
    dbl.iItem = 1;
    send(hwnd, WM_NOTIFY, idList, reinterpret_cast<LPARAM>(&dbl));
    // IDOK is the command that Enter gives under dialog-style key handling. The focus is put on
    // the table first, so that it counts as Enter on the selected row, which is still B.txt.
    SetFocus(mainList());
    send(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    EXPECT_EQ(opened, (std::vector<std::string>{pathOf("B.txt"), pathOf("B.txt")}));
    // A double-click on empty space opens nothing.
    dbl.iItem = -1;
    send(hwnd, WM_NOTIFY, idList, reinterpret_cast<LPARAM>(&dbl));
    // Still the two from before: item -1 means that no row was hit, and the selected row must not
    // be opened in its place.
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(TableActions, OpenActsOnEverySelectedRowAndAsksAboveTen) {
    // Makes f10.txt to f21.txt. Two-digit numbers keep text order and number order the same, so
    // these are rows 0 to 11 and sub\g.txt is row 12.
    for (int i = 0; i < 12; ++i) fixtures::writeFile(dir.path("f" + std::to_string(10 + i) + ".txt"), "x");
    fixtures::writeFile(dir.path("sub/g.txt"), "x");
    addPath(fixtures::queue(), dir.path());
    showQueueInTable(mainState());
    ASSERT_EQ(rowCount(), 13);
    // f10, f11 and sub\g: three files, two folders.
    selectOnly({0, 1, 12});
    command(cmdOpen);
    EXPECT_EQ(opened, (std::vector<std::string>{pathOf("f10.txt"), pathOf("f11.txt"), pathOf("sub\\g.txt")}));
    command(cmdOpenFolder);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].second, "/select,\"" + pathOf("f10.txt") + "\"");
    EXPECT_EQ(started[1].second, "/select,\"" + pathOf("sub\\g.txt") + "\"");
    EXPECT_TRUE(asked.empty());

    // Eleven files: asked first, and a No opens nothing.
    opened.clear();
    // Eleven rows, one more than the ten that open without a question.
    selectOnly({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    answer = IDNO;
    command(cmdOpen);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(opened.empty());
    answer = IDYES;
    command(cmdOpen);
    // The refused attempt left the list empty, so all eleven come from the second command.
    EXPECT_EQ(opened.size(), 11u);
}

// The shell's refusal, for real: a type that nothing opens (none under Wine),
// and a file that went away after it was queued.
TEST_F(TableActions, AnOpenTheShellRefusesSaysWhyOnTheStatusLine) {
    for (const char* name : {"notes.qvnone", "gone.qvnone"}) {
        fixtures::writeFile(dir.path(name), "x");
        addPath(fixtures::queue(), dir.path(name));
    }
    showQueueInTable(mainState());
    ASSERT_EQ(rowCount(), 2);
    // Deleted after it was queued and shown, so its row is still there to select while the file
    // behind it is missing.
    DeleteFileW(w(dir.path("gone.qvnone")).c_str());
    // Puts the real opener in place of the recorder, because this test needs the shell's own
    // failure.
    openPath = shellOpenPath;
    const struct {
        bool Both;
        std::string Said;
    } cases[] = {{false, "Could not open notes.qvnone: "},
                 {true, "Could not open 2 of the 2 files; the first, notes.qvnone: "}};
    for (const auto& [both, said] : cases) {
        // A known text goes in first, so a command that reports nothing cannot pass on a message
        // left from the previous round.
        setText(mainStatus(), "before");
        if (both)
            selectOnly({0, 1});
        else
            selectOnly({0});
        command(cmdOpen);
        const std::string status = getText(mainStatus());
        EXPECT_TRUE(status.starts_with(said)) << status;
        // The wording of the reason comes from the system and may vary, so the test checks just
        // that something follows the prefix.
        EXPECT_GT(status.size(), said.size()) << "no reason given: " << status;
    }
}

// Records the context menu's entries as it opens and closes it again.
std::vector<std::pair<int, std::wstring>> menuEntries;
// Sees each message sent to a window of this thread before the window does. The entries are read
// when the popup is about to open, and the menu is ended once it falls idle. lp is dereferenced
// only after the code is found to be HC_ACTION, as it need not point to a message otherwise.
LRESULT CALLBACK closeMenu(int code, WPARAM wp, LPARAM lp) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (code == HC_ACTION && m->message == WM_INITMENUPOPUP) {
        HMENU menu = reinterpret_cast<HMENU>(m->wParam);
        // Goes by position, because separators have no id to look them up by; they are recorded
        // with id 0 and no text.
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[128] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
            menuEntries.emplace_back(static_cast<int>(GetMenuItemID(menu, i)), text);
        }
    }
    // A menu that waits for input sends this to its owner. Ending it here lets the call that
    // opened the menu return.
    if (code == HC_ACTION && m->message == WM_ENTERIDLE) EndMenu();
    return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(TableActions, TheContextMenuOffersTheRowActions) {
    queueFixture();
    selectOnly({0});
    menuEntries.clear();
    // Installed before the menu is asked for, since the send below does not return until the menu
    // has closed. Naming the current thread keeps the hook to this thread's messages.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, closeMenu, nullptr, GetCurrentThreadId());
    // A timer ends the menu should it never go idle.
    const UINT_PTR timer = SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    // The position -1, -1 is how Windows reports a menu opened from the keyboard, so the result
    // does not depend on the mouse pointer.
    send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(mainList()), MAKELPARAM(-1, -1));
    KillTimer(nullptr, timer);
    UnhookWindowsHookEx(hook);
    const std::vector<std::pair<int, std::wstring>> expected = {
        {cmdOpen, L"&Open"},
        {cmdOpenFolder, L"Open Containing &Folder"},
        {cmdOpenMap, L"Open Location in &Map"},
        {0, L""},
        {cmdCopy, L"&Copy"},
        {cmdCopyPath, L"Copy &Path"},
        {0, L""},
        {cmdRemove, L"&Remove from List"},
    };
    // Compares order, separators and access-key marks as well as ids, so adding or moving a menu
    // entry means changing the list above.
    EXPECT_EQ(menuEntries, expected);
}

TEST_F(TableActions, InfoTipsGiveALongCellsWholeText) {
    const std::string longName(300, 'n');
    // 200 letters and the extension make a name of 204 characters, within the usual 255 limit for
    // one name, yet long enough to test a long cell.
    fixtures::writeFile(dir.path(longName.substr(0, 200) + ".txt"), "x");
    addPath(fixtures::queue(), dir.path(longName.substr(0, 200) + ".txt"));
    showQueueInTable(mainState());
    std::vector<wchar_t> buf(1024, L'\0');
    NMLVGETINFOTIPW tip{};
    tip.hdr = {mainList(), static_cast<UINT_PTR>(idList), static_cast<UINT>(LVN_GETINFOTIPW)};
    // The handler writes into this buffer, which has room for 1024 characters including the final
    // NUL; that is ample for the path expected here.
    tip.pszText = buf.data();
    tip.cchTextMax = static_cast<int>(buf.size());
    tip.iItem = 0;
    tip.iSubItem = 1;
    send(hwnd, WM_NOTIFY, idList, reinterpret_cast<LPARAM>(&tip));
    std::string expected;
    ASSERT_TRUE(platform::absolutePath(dir.path(longName.substr(0, 200) + ".txt"), expected));
    EXPECT_EQ(platform::utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(buf.data()))), expected);
}

}  // namespace
