// The splitter between the table and the pane: dragged with the mouse, moved
// from the keyboard, held within bounds; and the pane, which shows the
// metadata first and empties when its row goes.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "analysis/queue.h"
#include "app/commands.h"
#include "app/table.h"
#include "app/window.h"
#include "support/fixtures.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

RECT placeOf(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int heightOf(HWND h) {
    const RECT r = placeOf(h);
    return r.bottom - r.top;
}

class SplitterAndPane : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override { fixtures::closeMainWindow(hwnd); }
    void mouse(UINT msg, int x, int y) { send(hwnd, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y)); }
    void command(int id) { send(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    void select(int row, bool on) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = on ? LVIS_SELECTED | LVIS_FOCUSED : 0;
        send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }

    HWND hwnd = nullptr;
};

TEST_F(SplitterAndPane, DraggingTheGapMovesTheBoundaryByTheSameAmount) {
    const RECT list = placeOf(mainList()), pane = placeOf(mainPane());
    ASSERT_EQ(pane.top - list.bottom, 10);
    const int x = 200, grab = list.bottom + 4;
    mouse(WM_LBUTTONDOWN, x, grab);
    EXPECT_EQ(GetCapture(), hwnd);
    mouse(WM_MOUSEMOVE, x, grab - 100);
    mouse(WM_LBUTTONUP, x, grab - 100);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(placeOf(mainList()).bottom, list.bottom - 100);
    EXPECT_EQ(placeOf(mainPane()).top, pane.top - 100);
    EXPECT_EQ(placeOf(mainPane()).bottom, pane.bottom);

    // A move without a press in the gap drags nothing; nor does a press elsewhere.
    mouse(WM_MOUSEMOVE, x, grab);
    mouse(WM_LBUTTONDOWN, x, list.top + 50);
    mouse(WM_MOUSEMOVE, x, grab);
    mouse(WM_LBUTTONUP, x, grab);
    EXPECT_EQ(placeOf(mainPane()).top, pane.top - 100);
}

TEST_F(SplitterAndPane, TheKeyboardMovesItInStepsWithinBounds) {
    const int pane = heightOf(mainPane());
    command(cmdLargerPane);
    EXPECT_EQ(heightOf(mainPane()), pane + 20);
    command(cmdSmallerPane);
    command(cmdSmallerPane);
    EXPECT_EQ(heightOf(mainPane()), pane - 20);
    for (int i = 0; i < 50; ++i) command(cmdSmallerPane);
    EXPECT_EQ(heightOf(mainPane()), 60);  // a few lines stay
    for (int i = 0; i < 100; ++i) command(cmdLargerPane);
    EXPECT_EQ(heightOf(mainList()), 100);  // the table keeps a few rows
    EXPECT_EQ(placeOf(mainPane()).top - placeOf(mainList()).bottom, 10);

    // A smaller window takes the room from the pane where the table is at its least.
    RECT outer;
    GetWindowRect(hwnd, &outer);
    SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top - 100,
                 SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(heightOf(mainList()), 100);
}

TEST_F(SplitterAndPane, ThePaneFollowsTheSelectionThroughRemoveAndEmptiesWhenFilteredOut) {
    fixtures::TempDir dir;
    for (const char* name : {"a.txt", "b.txt"}) {
        fixtures::writeFile(dir.path(name), "x");
        addOne(fixtures::queue(), dir.path(name));
    }
    ASSERT_TRUE(fixtures::analyzeAndWait());
    select(0, true);
    EXPECT_EQ(getText(mainPane()).rfind("Metadata:\r\n", 0), 0u);
    EXPECT_NE(getText(mainPane()).find("\r\nFile: a.txt\r\n"), std::string::npos);
    // The next row takes the selection, and the pane shows it.
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdRemove, 0), 0);
    EXPECT_EQ(fixtures::selectedRows(), std::vector<int>{0});
    ASSERT_NE(getText(mainPane()).find("File: b.txt"), std::string::npos);
    SetWindowTextW(filterBox(), L"nothing like it");
    EXPECT_EQ(getText(mainPane()), "");
}

}  // namespace
