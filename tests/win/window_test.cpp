// The main window driven in-process: created through the program's own code,
// fed the messages a user's actions produce, read back as a user sees it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/session.h"
#include "app/commands.h"
#include "app/detail.h"
#include "app/sessionrows.h"
#include "app/table.h"
#include "app/window.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/widepath_win.h"
#include "support/fixtures.h"
#include "win/support/drop.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

using fixtures::cell;
using fixtures::dropOf;
using fixtures::rowCount;
using fixtures::TempDir;

std::string utf8(const std::wstring& s) { return platform::fromWide(s); }

std::string absolute(const std::string& p) {
    std::string out;
    EXPECT_TRUE(platform::absolutePath(p, out));
    return out;
}

// GetClassNameW returns 0 on failure, which yields an empty name instead of reading an unfilled
// buffer.
std::string classOf(HWND h) {
    wchar_t buf[256];
    const int n = GetClassNameW(h, buf, 256);
    return utf8(std::wstring(buf, n > 0 ? n : 0));
}

// Returns the eight cells of one table row as the list view hands them out, in column order.
std::vector<std::string> row(int r) {
    std::vector<std::string> cells;
    for (int c = 0; c < 8; ++c) cells.push_back(cell(r, c));
    return cells;
}

// Only the bits in stateMask change, so the focus and the other rows keep their state. Tests can
// build up a selection row by row.
void setSelected(int r, bool selected) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
}

// The notification code goes into the high word. The default is what a button click sends, and
// tests pass other values to show that the code is not examined.
LRESULT command(int id, int code = BN_CLICKED) { return send(mainWindow(), WM_COMMAND, MAKEWPARAM(id, code), 0); }

// The style each child control was created with, by identifier. Controls
// adjust their live style (a list view adds and drops its scroll bars, an edit
// control trades its border for a client edge), so the request is what shows
// that the program asked for the right one.
std::map<int, DWORD> requestedStyles;

// A WH_CBT hook runs before the window comes into being, when the creation data still hold the
// style the program asked for.
LRESULT CALLBACK recordCreation(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW* cs = reinterpret_cast<CBT_CREATEWNDW*>(lp)->lpcs;
        // For a child window hMenu carries the control identifier; for a top-level window it is a
        // real menu handle, which the WS_CHILD test keeps out of the map.
        if (cs->style & WS_CHILD) requestedStyles[static_cast<int>(reinterpret_cast<INT_PTR>(cs->hMenu))] = cs->style;
    }
    // A nonzero result would forbid the creation, so the hook passes on the answer of the next
    // one.
    return CallNextHookEx(nullptr, code, wp, lp);
}

// Checks the form alone, because the value depends on the time of the run and the local time zone.
const std::regex localTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");

// Opens a fresh main window for each test and notes the styles its controls were requested with.
// Tests send it messages and read back the table, the pane and the status line.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        requestedStyles.clear();
        // The controls are created while the window opens, so the hook has to be in place first.
        // It is removed right after, and windows that appear later are not recorded.
        HHOOK hook = SetWindowsHookExW(WH_CBT, recordCreation, nullptr, GetCurrentThreadId());
        hwnd = fixtures::openMainWindow();
        UnhookWindowsHookEx(hook);
        ASSERT_NE(hwnd, nullptr);
        ASSERT_EQ(hwnd, mainWindow());
    }
    void TearDown() override { fixtures::closeMainWindow(hwnd); }

    // Three small files of no recognised family in a temporary folder, one of
    // them in a subfolder, analysed through the Analyze Metadata command.
    void analyzeFixture() {
        // The sizes 5, 3 and 3 bytes return as texts in the Size column, and the upper-case A and
        // the subfolder settle the order of the rows.
        fixtures::writeFile(dir.path("b.txt"), std::string("hello"));
        fixtures::writeFile(dir.path("A.bin"), fixtures::Bytes{0x00, 0x01, 0xFF});
        fixtures::writeFile(dir.path("sub/c.txt"), std::string("xyz"));
        addPath(fixtures::queue(), dir.path());
        ASSERT_EQ(fixtures::queue().size(), 3u);
        ASSERT_TRUE(fixtures::analyzeAndWait());
        ASSERT_EQ(fixtures::records().size(), 3u);
    }

    HWND hwnd = nullptr;
    TempDir dir;
};

TEST(WindowText, ConvertsUtf8ToUtf16AndMarksNulsAndIllFormedBytes) {
    // The explicit lengths keep the NULs inside the strings: 3 + 1 + 4 + 1 + 4 is 13. The "a\xFF"
    // literal is split before the b, which would otherwise be read as another hex digit. The
    // surrogate pair comes from U+1F4F7: less 0x10000 it is 0xF4F7, whose upper bits 0x3D give
    // D83D and whose lower ten bits 0xF7 give DCF7.
    const struct {
        std::string In;
        std::wstring Out;
    } cases[] = {
        {"", L""},
        {"Add Files", L"Add Files"},
        {"Ready \u2014 drop", L"Ready \u2014 drop"},
        {"\xF0\x9F\x93\xB7", L"\xD83D\xDCF7"},  // outside the BMP: a surrogate pair
        {std::string("eng\0desc\0text", 13), L"eng\uFFFDdesc\uFFFDtext"},
        {std::string("\0", 1), L"\uFFFD"},
        {"a\xFF"
         "b",
         L"a\uFFFDb"},
        {"\xC3", L"\uFFFD"},  // truncated sequence at the end
    };
    for (const auto& c : cases) {
        const std::wstring got = w(c.In);
        EXPECT_EQ(got, c.Out) << c.In;
        // wcslen stops at the first NUL, so the two lengths agree only if none is left inside the
        // text.
        EXPECT_EQ(wcslen(got.c_str()), got.size()) << "no NUL may reach a window: " << c.In;
    }
}

TEST_F(MainWindow, ControlsCarryTheirIdentifiersClassesStylesAndTexts) {
    EXPECT_EQ(classOf(hwnd), "QuorvathMetadataClass");
    EXPECT_EQ(getText(hwnd), "Quorvath Metadata Analyzer v1.0");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & 0x10CF0000u, 0x10CF0000u);
    RECT outer;
    GetWindowRect(hwnd, &outer);
    EXPECT_EQ(outer.right - outer.left, 1180);
    EXPECT_EQ(outer.bottom - outer.top, 720);

    const struct {
        int Id;
        const char* Class;
        const char* Text;
        DWORD Style;
        HWND Global;
    } controls[] = {
        {1001, "Button", "Add Files", 0x50810000, nullptr},
        {1002, "Button", "Add Folder", 0x50810000, nullptr},
        {1003, "Button", "Analyze Metadata", 0x50810000, nullptr},
        {1004, "Button", "Clear", 0x50810000, nullptr},
        {1005, "Button", "Generate TXT Report", 0x50810000, nullptr},
        {1006, "Button", "Save CSV", 0x50810000, nullptr},
        // Virtual (LVS_OWNERDATA), its selection shown without the focus (LVS_SHOWSELALWAYS).
        {2001, "SysListView32", "", 0x50A11009, mainList()},
        {2002, "Edit", "", 0x50A10844, mainPane()},
        {2003, "Static", "Ready \u2014 add files/folders or drag and drop them here.", 0x50000000, mainStatus()},
        {2004, "Edit", "", 0x50010080, filterBox()},  // the filter box: ES_AUTOHSCROLL, WS_TABSTOP
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.Id);
        HWND h = findChild(hwnd, c.Id);
        ASSERT_NE(h, nullptr);
        if (c.Global) {
            EXPECT_EQ(h, c.Global);
        }
        EXPECT_EQ(GetParent(h), hwnd);
        EXPECT_EQ(platform::toLower(classOf(h)), platform::toLower(c.Class));
        EXPECT_EQ(getText(h), c.Text);
        EXPECT_EQ(requestedStyles[c.Id], c.Style);
    }
    // Six buttons, the filter box, a table, a pane and a status line: nothing else.
    int children = 0;
    for (HWND h = GetWindow(hwnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) ++children;
    EXPECT_EQ(children, 10);
}

TEST_F(MainWindow, TableHasItsExtendedStyleAndEightColumns) {
    // Grid lines, full-row selection, double buffering, info tips for long
    // cells, columns dragged into another order.
    EXPECT_EQ(send(mainList(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0x00014431);
    const struct {
        const char* Title;
        int Width;
    } columns[] = {{"File Name", 190}, {"Path", 310}, {"Size", 90},      {"Modified", 145},
                   {"Type", 90},       {"MIME", 145}, {"Metadata", 350}, {"Status", 100}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        wchar_t buf[64] = {};
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.pszText = buf;
        col.cchTextMax = 64;
        ASSERT_TRUE(send(mainList(), LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&col)));
        EXPECT_EQ(utf8(buf), columns[i].Title);
        // Path and Metadata start narrowed to the window's width (the look
        // tests check how); the others keep their figures.
        if (i == 1 || i == 6)
            EXPECT_LE(col.cx, columns[i].Width);
        else
            EXPECT_EQ(col.cx, columns[i].Width);
        // Sizes line up at the right, as numbers do.
        EXPECT_EQ(col.fmt & LVCFMT_JUSTIFYMASK, i == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT);
    }
    HWND header = reinterpret_cast<HWND>(send(mainList(), LVM_GETHEADER, 0, 0));
    EXPECT_EQ(send(header, HDM_GETITEMCOUNT, 0, 0), 8);
}

TEST_F(MainWindow, CommandsDispatchOnTheLowWordAndIgnoreUnknownIdentifiers) {
    fixtures::writeFile(dir.path("a.txt"), std::string("a"));
    addPath(fixtures::queue(), dir.path("a.txt"));
    showQueueInTable(mainState());
    setText(mainPane(), "pane");

    for (int id : {0, 1000, 1007, 2001, 2002, 2003}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(command(id, EN_CHANGE), 0);
        EXPECT_EQ(fixtures::queue().size(), 1u);
        EXPECT_EQ(rowCount(), 1);
        EXPECT_EQ(getText(mainStatus()), "1 file(s) queued.");
        EXPECT_EQ(getText(mainPane()), "pane");
    }

    // The notification code in the high word is not examined.
    EXPECT_EQ(command(cmdClear, 0xFFFF), 0);
    EXPECT_TRUE(fixtures::queue().empty());
    EXPECT_EQ(getText(mainStatus()), "Cleared. Add files/folders or drag and drop them here.");
}

TEST_F(MainWindow, AnalyzeFillsTheTableWithOneSortedRowPerRecord) {
    analyzeFixture();
    EXPECT_EQ(getText(mainStatus()), "Analysis complete: 3 file(s).");
    ASSERT_EQ(rowCount(), 3);

    const struct {
        const char* Rel;
        const char* Size;
        const char* Type;
    } expected[] = {{"A.bin", "3 B", "BIN file"}, {"b.txt", "5 B", "TXT file"}, {"sub/c.txt", "3 B", "TXT file"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string path = absolute(dir.path(expected[i].Rel));
        const std::vector<std::string> cells = row(i);
        EXPECT_EQ(cells[0], platform::lastElement(path));
        EXPECT_EQ(cells[1], path);
        EXPECT_EQ(cells[2], expected[i].Size);
        EXPECT_TRUE(std::regex_match(cells[3], localTime)) << cells[3];
        EXPECT_EQ(cells[4], expected[i].Type);
        EXPECT_EQ(cells[5], fixtures::records()[i].MIME);
        EXPECT_EQ(cells[6], "Basic file metadata only");
        EXPECT_EQ(cells[7], "OK");
    }

    // Everything analysed: Analyze has nothing to do and says so.
    command(cmdAnalyze);
    EXPECT_FALSE(analysisRunning());
    EXPECT_EQ(getText(mainStatus()), "Every file is analyzed; Shift+F5 analyzes them all again.");
    EXPECT_EQ(rowCount(), 3);
    // Re-analyze All rebuilds the table rather than adding to it; the
    // notification code in the high word is not examined.
    command(cmdReanalyzeAll, 0x1234);
    EXPECT_TRUE(analysisRunning());
    while (analysisRunning())
        if (!fixtures::pumpOne()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    EXPECT_EQ(rowCount(), 3);
    EXPECT_EQ(getText(mainStatus()), "Analysis complete: 3 file(s).");
}

TEST_F(MainWindow, QueuedRowsComeFromDroppedNamesAndSkipVanishedFiles) {
    for (const char* name : {"c.TXT", "a.txt", "b.txt"}) fixtures::writeFile(dir.path(name), std::string("12345"));
    EXPECT_EQ(send(hwnd, WM_DROPFILES,
                   reinterpret_cast<WPARAM>(dropOf({dir.path("c.TXT"), dir.path("a.txt"), dir.path("b.txt")})), 0),
              0);
    ASSERT_TRUE(fixtures::waitForIntake());
    // In the order the shell reports them.
    ASSERT_EQ(fixtures::queue().size(), 3u);
    EXPECT_EQ(fixtures::queue()[0], absolute(dir.path("c.TXT")));
    EXPECT_EQ(fixtures::queue()[2], absolute(dir.path("b.txt")));
    EXPECT_EQ(rowCount(), 3);
    EXPECT_EQ(getText(mainStatus()), "3 file(s) queued.");

    std::filesystem::remove(fixtures::fsPath(dir.path("a.txt")));
    showQueueInTable(mainState());
    ASSERT_EQ(rowCount(), 2);
    EXPECT_EQ(getText(mainStatus()), "3 file(s) queued.") << "a file without a row still counts";
    const std::vector<std::string> first = row(0), second = row(1);
    EXPECT_EQ(first[0], "c.TXT");
    EXPECT_EQ(first[4], ".TXT");
    EXPECT_EQ(second[0], "b.txt");
    EXPECT_EQ(second[1], absolute(dir.path("b.txt")));
    EXPECT_EQ(second[2], "5 B");
    EXPECT_TRUE(std::regex_match(second[3], localTime)) << second[3];
    EXPECT_EQ(second[4], ".TXT");
    EXPECT_EQ(second[6], "Not analyzed");
    EXPECT_EQ(second[7], "Pending");
}

TEST_F(MainWindow, SelectingRowsShowsTheUpperSelectedRecordInThePaneAndNoneEmptiesIt) {
    analyzeFixture();
    // Record 1 is b.txt, between A.bin and sub/c.txt. Its five bytes "hello" appear in the pane as
    // the signature 68656c6c6f, where 68 is h and 65 is e.
    const Meta& b = fixtures::records()[1];
    // The metadata first, then the file's facts.
    const std::string expectedB =
        "Metadata:\r\nFile Signature: 68656c6c6f\r\n\r\nFile: b.txt\r\nPath: " + absolute(dir.path("b.txt")) +
        "\r\nType: TXT file\r\nMIME: " + b.MIME + "\r\nSize: 5 B\r\nModified: " + b.Modified + "\r\nStatus: OK\r\n";
    // The expected text borrows the record's own time, so its form is checked separately;
    // otherwise two empty values would match.
    ASSERT_TRUE(std::regex_match(b.Modified, localTime));

    setSelected(1, true);
    EXPECT_EQ(getText(mainPane()), expectedB);

    // The row nearest the top wins, not the one selected last.
    setSelected(2, true);
    EXPECT_EQ(getText(mainPane()), expectedB);
    setSelected(0, true);
    EXPECT_NE(getText(mainPane()).find("File: A.bin\r\n"), std::string::npos);

    // No row selected: the pane empties.
    for (int r = 2; r >= 0; --r) setSelected(r, false);
    EXPECT_EQ(getText(mainPane()), "");
}

TEST_F(MainWindow, APaneShowsTheSelectedRowsOwnFileAfterTheQueueChanged) {
    analyzeFixture();
    // b.txt vanishes but keeps its row and record; d.txt is queued after the run.
    std::filesystem::remove(fixtures::fsPath(dir.path("b.txt")));
    fixtures::writeFile(dir.path("d.txt"), std::string("d"));
    addPath(fixtures::queue(), dir.path("d.txt"));
    showQueueInTable(mainState());
    ASSERT_EQ(rowCount(), 4);
    ASSERT_EQ(cell(1, 0), "b.txt");
    EXPECT_EQ(cell(1, 7), "OK");
    ASSERT_EQ(cell(2, 0), "c.txt");
    EXPECT_EQ(cell(3, 7), "Pending");

    setSelected(2, true);
    EXPECT_NE(getText(mainPane()).find("File: c.txt\r\n"), std::string::npos) << getText(mainPane());

    // d.txt has no record yet: the pane shows nothing.
    setSelected(2, false);
    setSelected(3, true);
    EXPECT_EQ(getText(mainPane()), "");
}

TEST_F(MainWindow, OnlyItemChangeNotificationsRefreshThePaneAndAllReachTheDefault) {
    analyzeFixture();
    setSelected(0, true);
    const std::string shown = getText(mainPane());
    ASSERT_NE(shown.find("File: A.bin"), std::string::npos);
    // Blanks the pane while row 0 stays selected, so any refresh becomes visible as text coming
    // back.
    setText(mainPane(), "");

    NMHDR other{mainList(), static_cast<UINT_PTR>(idList), static_cast<UINT>(NM_CLICK)};
    // Comparing with DefWindowProcW shows that the window hands the notification on and returns
    // the default's answer.
    EXPECT_EQ(send(hwnd, WM_NOTIFY, idList, reinterpret_cast<LPARAM>(&other)),
              DefWindowProcW(hwnd, WM_NOTIFY, idList, reinterpret_cast<LPARAM>(&other)));
    EXPECT_EQ(getText(mainPane()), "");

    // An item change refreshes whichever control reports it.
    NMLISTVIEW changed{};
    changed.hdr = {mainPane(), static_cast<UINT_PTR>(idDetail), static_cast<UINT>(LVN_ITEMCHANGED)};
    EXPECT_EQ(send(hwnd, WM_NOTIFY, idDetail, reinterpret_cast<LPARAM>(&changed)),
              DefWindowProcW(hwnd, WM_NOTIFY, idDetail, reinterpret_cast<LPARAM>(&changed)));
    // The text belongs to the table's selected row even though the pane was named as the sender.
    EXPECT_EQ(getText(mainPane()), shown);
}

TEST_F(MainWindow, ClearEmptiesListsTableAndPane) {
    analyzeFixture();
    setSelected(0, true);
    ASSERT_FALSE(getText(mainPane()).empty());

    EXPECT_EQ(command(cmdClear), 0);
    EXPECT_TRUE(fixtures::queue().empty());
    EXPECT_TRUE(fixtures::records().empty());
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(getText(mainPane()), "");
    EXPECT_EQ(getText(mainStatus()), "Cleared. Add files/folders or drag and drop them here.");
}

TEST_F(MainWindow, PaneListsKeysInByteOrderAndMarksNulsInsteadOfBlanking) {
    Meta m;
    m.Name = "song.mp3";
    m.Path = "C:\\Music\\song.mp3";
    m.Status = "OK";
    m.Info = {{"Title", "T"}, {"album", "lower"}, {"Album", "upper"}, {"Comment", std::string("eng\0note\0hi", 11)}};
    showMeta(mainState(), m);
    const std::string facts =
        "\r\nFile: song.mp3\r\nPath: C:\\Music\\song.mp3\r\nType: \r\nMIME: \r\nSize: \r\nModified: \r\nStatus: OK\r\n";
    EXPECT_EQ(getText(mainPane()),
              "Metadata:\r\nAlbum: upper\r\nComment: eng\uFFFDnote\uFFFDhi\r\nTitle: T\r\nalbum: lower\r\n" + facts);

    m.Info.clear();
    showMeta(mainState(), m);
    EXPECT_EQ(getText(mainPane()), "Metadata:\r\n" + facts);

    // A cell with a NUL shows too.
    m.Name = std::string("a\0b", 3);
    mainSession().Records.push_back(m);
    showRecordsInTable(mainState());
    ASSERT_EQ(rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "a\uFFFDb");
    EXPECT_EQ(cell(0, 7), "OK");
}

TEST_F(MainWindow, AnExceptionInACommandStaysInsideTheWindowProcedure) {
    // The callback throws in the middle of the Analyze command. The window procedure is called
    // from system code, which an exception must not unwind through, so the command has to end with
    // a plain 0 and no run left behind.
    mainSession().OnRecordsChanged = [] { throw std::runtime_error("table gone"); };
    EXPECT_EQ(command(cmdAnalyze), 0);
    EXPECT_FALSE(analysisRunning());
}

TEST_F(MainWindow, DestroyingTheWindowPostsQuit) {
    DestroyWindow(hwnd);
    // The window is gone, so TearDown must not be given its old handle.
    hwnd = nullptr;
    MSG msg;
    // Taking the message out matters as much as seeing it: a WM_QUIT left on the thread would end
    // the message loop of a later test.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
}

}  // namespace
