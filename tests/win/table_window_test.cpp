// The table's columns, Export View, and what adding files does to the rows
// analysed before: driven through the window's commands and read back from
// the list view and the files written.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "analysis/queue.h"
#include "analysis/session.h"
#include "app/commands.h"
#include "app/exportview.h"
#include "app/layout.h"
#include "app/table.h"
#include "app/tablecolumns.h"
#include "app/window.h"
#include "reports/columns.h"
#include "support/fixtures.h"
#include "support/png_fixtures.h"
#include "win/support/drop.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

using fixtures::TempDir;

std::optional<std::string> exportAnswer;
int exportAsked = 0;

std::optional<std::string> answeredExport(HWND) {
    ++exportAsked;
    return exportAnswer;
}

std::string fileText(const std::string& path) {
    const fixtures::Bytes b = fixtures::readFile(path);
    return std::string(b.begin(), b.end());
}

const std::string muller = "J\xC3\xB6rg M\xC3\xBCller";

class TableWindow : public ::testing::Test {
protected:
    void SetUp() override {
        chooseExportPath = answeredExport;
        exportAsked = 0;
        exportAnswer.reset();
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override {
        fixtures::closeMainWindow(hwnd);
        chooseExportPath = systemExportDialog;
    }
    void command(int id) { send(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    // Three pictures of different areas and sizes; b's title is not ASCII.
    void writePictures() {
        fixtures::writeFile(dir.path("a.png"), fixtures::pngOf(30, 1, {fixtures::tEXtChunk("Title", "Alpha")}));
        fixtures::writeFile(dir.path("b.png"), fixtures::pngOf(4, 1,
                                                               {fixtures::tEXtChunk("Title", "J\xF6rg M\xFCller"),
                                                                fixtures::tEXtChunk("Comment", "padding")}));
        fixtures::writeFile(dir.path("c.png"), fixtures::pngOf(200, 2, {}));
    }
    bool waitForRunEnd() {
        const ULONGLONG until = GetTickCount64() + 60000;
        while (GetTickCount64() < until) {
            fixtures::pumpMessages();
            if (!analysisRunning() && !windowBusy()) return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return false;
    }
    // Shows exactly these columns.
    void showOnly(std::vector<Column> columns) {
        setTableColumns(mainState(), std::move(columns), GetDpiForWindow(hwnd));
    }

    HWND hwnd = nullptr;
    TempDir dir, out;
};

TEST_F(TableWindow, ExportViewWritesTheShownRowsInTheirOrderWithTheShownColumns) {
    writePictures();
    fixtures::writeFile(dir.path("notes.txt"), "text");
    addPath(fixtures::queue(), dir.path());
    ASSERT_TRUE(fixtures::analyzeAndWait());
    command(cmdReadableValues);  // the readable view, the program's default
    showOnly({columnNamed("name"),
              columnNamed("size"),
              {Column::Fact::Key, "PNG Title"},
              {Column::Fact::Key, "Dimensions"}});
    // By area, largest first; the text file has none and stays last, then filtered out.
    sortTableBy(mainState(), 3);
    sortTableBy(mainState(), 3);
    EXPECT_EQ(fixtures::firstColumn(), (std::vector<std::string>{"c.png", "a.png", "b.png", "notes.txt"}));
    SetWindowTextW(filterBox(), L".png");
    ASSERT_EQ(fixtures::rowCount(), 3);

    const auto size = [&](const char* name) { return std::to_string(fixtures::readFile(dir.path(name)).size()); };
    const struct {
        const char* Name;
        std::string Expected;
        const char* Label;
    } cases[] = {
        {"v.csv",
         "\xEF\xBB\xBF"
         "File Name,Size,PNG Title,Dimensions\r\nc.png," +
             size("c.png") + ",,200 \xC3\x97 2\r\na.png," + size("a.png") + ",Alpha,30 \xC3\x97 1\r\nb.png," +
             size("b.png") + "," + muller + ",4 \xC3\x97 1\r\n",
         "CSV"},
        {"v.TSV",
         "File Name\tSize\tPNG Title\tDimensions\nc.png\t" + size("c.png") + "\t\t200 \xC3\x97 2\na.png\t" +
             size("a.png") + "\tAlpha\t30 \xC3\x97 1\nb.png\t" + size("b.png") + "\t" + muller + "\t4 \xC3\x97 1\n",
         "TSV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        exportAnswer = out.path(c.Name);
        command(cmdExportView);
        EXPECT_EQ(fileText(out.path(c.Name)), c.Expected);
        EXPECT_EQ(getText(mainStatus()), std::string("Exported 3 row(s) as ") + c.Label + " to " + out.path(c.Name));
    }
    // JSON Lines: one object per shown row, in the table's order, each with both readings.
    exportAnswer = out.path("v.jsonl");
    command(cmdExportView);
    const std::string jsonl = fileText(out.path("v.jsonl"));
    std::vector<size_t> at;
    for (const char* name : {"\"c.png\"", "\"a.png\"", "\"b.png\""}) at.push_back(jsonl.find(name));
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.back() != std::string::npos) << jsonl;
    EXPECT_EQ(std::count(jsonl.begin(), jsonl.end(), '\n'), 3);
    EXPECT_EQ(jsonl.find("notes.txt"), std::string::npos);
    EXPECT_NE(jsonl.find("\"raw\""), std::string::npos);

    // A view with no rows asks nothing.
    SetWindowTextW(filterBox(), L"nothing like it");
    const int asked = exportAsked;
    command(cmdExportView);
    EXPECT_EQ(exportAsked, asked);
    EXPECT_EQ(getText(mainStatus()), "Nothing to export: the table shows no rows.");
}

TEST_F(TableWindow, TheChooserAddsAndRemovesColumnsAndAKeyColumnSorts) {
    writePictures();
    addPath(fixtures::queue(), dir.path());
    ASSERT_TRUE(fixtures::analyzeAndWait());
    // The chooser offers the nine file facts, then the keys seen, the common
    // ones first: Dimensions is the first key. Its entry adds it at the end.
    command(cmdColumnFirst + 9);
    std::vector<std::string> titles = fixtures::columnTitles();
    ASSERT_EQ(titles.size(), static_cast<size_t>(columnCount) + 1);
    EXPECT_EQ(titles.back(), "Dimensions");
    const int dimensions = columnCount;
    sortTableBy(mainState(), dimensions);
    EXPECT_EQ(fixtures::firstColumn(), (std::vector<std::string>{"b.png", "a.png", "c.png"}));
    sortTableBy(mainState(), dimensions);
    EXPECT_EQ(fixtures::firstColumn(), (std::vector<std::string>{"c.png", "a.png", "b.png"}));
    // Path (the second fact) goes; the sort stays on Dimensions, now one to the left.
    command(cmdColumnFirst + 1);
    titles = fixtures::columnTitles();
    EXPECT_EQ(std::find(titles.begin(), titles.end(), "Path"), titles.end());
    EXPECT_EQ(mainTable().View.sort(), (TableSort{dimensions - 1, true}));
    EXPECT_EQ(fixtures::firstColumn(), (std::vector<std::string>{"c.png", "a.png", "b.png"}));
    // Moved left from the menu: the column, its cells and the sort move together.
    command(cmdMoveColumnLeft);
    titles = fixtures::columnTitles();
    EXPECT_EQ(titles[static_cast<size_t>(dimensions - 2)], "Dimensions");
    EXPECT_EQ(fixtures::cell(0, dimensions - 2), "200 \xC3\x97 2");
    command(cmdResetColumns);
    EXPECT_EQ(mainTable().View.columns(), defaultColumns());
}

TEST_F(TableWindow, AddingFilesKeepsTheAnalysedRowsAndAnalyzeTakesOnlyTheNewOnes) {
    fixtures::writeFile(dir.path("a.txt"), "a");
    addPath(fixtures::queue(), dir.path("a.txt"));
    ASSERT_TRUE(fixtures::analyzeAndWait());
    // A folder dropped with the analysis on arrival off (the tests' default).
    const std::string more = dir.path("more");
    fixtures::writeFile(more + "\\b.txt", "b");
    send(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(fixtures::dropOf(std::vector<std::string>{more})), 0);
    ASSERT_TRUE(fixtures::waitForIntake());
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(fixtures::rowCount(), 2);
    EXPECT_EQ(fixtures::cell(0, 0), "a.txt");
    EXPECT_EQ(fixtures::cell(0, 7), "OK");
    EXPECT_EQ(fixtures::cell(1, 7), "Pending");
    ASSERT_TRUE(fixtures::analyzeAndWait());
    EXPECT_EQ(getText(mainStatus()), "Analysis complete: 1 file(s).");
    EXPECT_EQ(fixtures::cell(1, 7), "OK");
    EXPECT_EQ(fixtures::records().size(), 2u);
}

TEST_F(TableWindow, DroppedFilesAreAnalysedAtOnceWhenTheSettingIsOn) {
    command(cmdAnalyzeOnArrival);  // on, as the program starts
    ASSERT_TRUE(GetMenuState(GetMenu(hwnd), cmdAnalyzeOnArrival, MF_BYCOMMAND) & MF_CHECKED);
    fixtures::writeFile(dir.path("a.txt"), "a");
    fixtures::writeFile(dir.path("b.txt"), "b");
    send(hwnd, WM_DROPFILES,
         reinterpret_cast<WPARAM>(fixtures::dropOf(std::vector<std::string>{dir.path("a.txt"), dir.path("b.txt")})), 0);
    ASSERT_TRUE(fixtures::waitForIntake());
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(fixtures::records().size(), 2u);
    EXPECT_EQ(fixtures::cell(0, 7), "OK");
    EXPECT_EQ(fixtures::cell(1, 7), "OK");
    EXPECT_EQ(getText(mainStatus()), "Analysis complete: 2 file(s).");
}

}  // namespace
