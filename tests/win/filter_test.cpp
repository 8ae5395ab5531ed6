// The filter box and typing in the table: rows narrowed by their name, path,
// type or metadata text, every action on what is shown, and Esc to clear.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/queue.h"
#include "analysis/session.h"
#include "app/commands.h"
#include "app/sessionrows.h"
#include "app/table.h"
#include "app/window.h"
#include "platform/widepath_win.h"
#include "support/fixtures.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

using fixtures::cell;
using fixtures::rowCount;
using fixtures::TempDir;

class Filter : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
        fixtures::writeFile(dir.path("alpha.jpg"), "x");
        fixtures::writeFile(dir.path("Beta.txt"), "x");
        fixtures::writeFile(dir.path("sub/gamma.JPG"), "x");
        fixtures::writeFile(dir.path("notes.pdf"), "%PDF-1.4\n/Title (Zebra Crossing) /Type /Page\n");
        for (const char* name : {"alpha.jpg", "Beta.txt", "sub/gamma.JPG", "notes.pdf"})
            addOne(fixtures::queue(), dir.path(name));
        showQueueInTable(mainState());
    }
    void TearDown() override { fixtures::closeMainWindow(hwnd); }

    void type(const std::string& text) { SetWindowTextW(filterBox(), platform::toWide(text).c_str()); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int r = 0; r < rowCount(); ++r) out.push_back(cell(r, 0));
        return out;
    }
    void select(int row) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    // Gives the index of the matching row, or -1 for none. A start of -1 searches from the first
    // row; otherwise the search begins after the start row.
    int findByName(const std::wstring& typed, int start, UINT flags = LVFI_STRING | LVFI_PARTIAL) {
        LVFINDINFOW find{};
        find.flags = flags;
        find.psz = typed.c_str();
        return static_cast<int>(
            send(mainList(), LVM_FINDITEMW, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(&find)));
    }

    TempDir dir;
    HWND hwnd = nullptr;
};

TEST_F(Filter, NarrowsByAnyCaseOfNamePathTypeAndMetadataAndClears) {
    const struct {
        std::string Typed;
        std::vector<std::string> Names;
    } cases[] = {
        {"JPG", {"alpha.jpg", "gamma.JPG"}},
        {"bEtA", {"Beta.txt"}},
        {"\\sub\\", {"gamma.JPG"}},  // the path
        {"no such text", {}},
    };
    for (const auto& c : cases) {
        type(c.Typed);
        EXPECT_EQ(names(), c.Names) << c.Typed;
        EXPECT_EQ(getText(mainStatus()), "Showing " + std::to_string(c.Names.size()) + " of 4") << c.Typed;
    }

    // Analysed, the rows are records: the type's name and the Metadata column count too.
    type("zebra");
    EXPECT_EQ(rowCount(), 0);
    // The filter stays set during the analysis, so the new records must be matched against it
    // without typing again.
    ASSERT_TRUE(fixtures::analyzeAndWait());
    EXPECT_EQ(names(), std::vector<std::string>{"notes.pdf"});
    type("");
    EXPECT_EQ(rowCount(), 4);
    EXPECT_EQ(getText(mainStatus()), "Showing all 4 row(s).");

    // Ctrl+F takes the focus to the box; Esc there empties it.
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdFind, 1), 0);
    EXPECT_EQ(GetFocus(), filterBox());
    type("txt");
    EXPECT_EQ(rowCount(), 1);
    // Posted rather than sent, so the key travels through the message loop that pumpMessages runs.
    PostMessageW(filterBox(), WM_KEYDOWN, VK_ESCAPE, 0);
    fixtures::pumpMessages();
    EXPECT_EQ(getText(filterBox()), "");
    EXPECT_EQ(rowCount(), 4);
}

TEST_F(Filter, ActionsAndTheSortWorkOnTheShownRows) {
    type("jpg");
    sortTableBy(mainState(), 0);
    sortTableBy(mainState(), 0);  // File Name, descending
    EXPECT_EQ(names(), (std::vector<std::string>{"gamma.JPG", "alpha.jpg"}));
    select(0);
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdRemove, 0), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"alpha.jpg"});
    EXPECT_EQ(fixtures::queue().size(), 3u);
    type("");
    EXPECT_EQ(names(), (std::vector<std::string>{"notes.pdf", "Beta.txt", "alpha.jpg"}));
}

TEST_F(Filter, TypingInTheTableFindsTheNextNameThatBeginsSo) {
    EXPECT_EQ(findByName(L"be", -1), 1);
    EXPECT_EQ(findByName(L"GAM", 0), 2);
    // After row 1 come gamma.JPG and notes.pdf, neither beginning with a, so the search continues
    // at row 0.
    EXPECT_EQ(findByName(L"a", 1), 0);  // wraps past the end
    EXPECT_EQ(findByName(L"zzz", 0), -1);
    EXPECT_EQ(findByName(L"beta.txt", 0, LVFI_STRING), 1);
    EXPECT_EQ(findByName(L"beta", 0, LVFI_STRING), -1);  // whole names only without LVFI_PARTIAL
    type("jpg");
    // With only alpha.jpg and gamma.JPG shown, gamma.JPG is row 1 instead of 2.
    EXPECT_EQ(findByName(L"g", -1), 1);  // among the shown rows
}

}  // namespace
