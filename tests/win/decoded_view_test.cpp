// View > Readable Values in the real window: the pane, the Metadata column and
// the reports switch between the stored bytes and their decoded text.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/queue.h"
#include "app/commands.h"
#include "app/window.h"
#include "support/fixtures.h"
#include "support/id3_fixtures.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

using fixtures::Bytes;
using fixtures::TempDir;

// The fixture queues one MP3 with a UTF-16 title, analyzes it and selects its row, so the pane has
// something to show. The tests then send menu commands to the window and look for the decoded
// title: it must be missing in the exact view, present in the readable one, and missing from both
// button reports in either view. The reports are read back from the paths collected in opened.
constexpr int metadataColumn = 6;
const std::string title = "T\xC3\xADtulo UTF-16";  // "Título UTF-16" in UTF-8

// A reference to the profile's shared list, which is not emptied here; tests therefore compare its
// size before and after a command.
std::vector<std::string>& opened = fixtures::ReportProfile::opened();

// An MP3 whose title frame is UTF-16 with a little-endian byte-order mark,
// as most taggers on Windows write it.
Bytes utf16TitleMp3() {
    std::string text = "\xFF\xFE";
    // Each unit is written low byte first, to match the mark: T becomes 54 00 and í becomes ED 00.
    for (wchar_t c : std::wstring(L"T\u00EDtulo UTF-16")) {
        text += static_cast<char>(c & 0xFF);
        text += static_cast<char>((c >> 8) & 0xFF);
    }
    Bytes b = fixtures::id3Tag({3, {}, {fixtures::id3Frame("TIT2", fixtures::id3Text(1, text), 3)}, 16});
    for (int i = 0; i < 4; ++i) b.insert(b.end(), {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0});
    return b;
}

class DecodedView : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
        fixtures::writeFile(data.path("song.mp3"), utf16TitleMp3());
        addPath(fixtures::queue(), data.path("song.mp3"));
        // The row can be selected only after the run is over; a failed assertion here also keeps
        // the test body from running.
        ASSERT_TRUE(fixtures::analyzeAndWait());
        ASSERT_EQ(fixtures::rowCount(), 1);
        LVITEMW on{};
        // stateMask names the bits to change, so the row's other states stay as they are.
        on.stateMask = LVIS_SELECTED;
        on.state = LVIS_SELECTED;
        send(mainList(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&on));
    }
    void TearDown() override { fixtures::closeMainWindow(hwnd); }
    void command(int id) { send(mainWindow(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    // Looking up by command also searches the submenus, so the handle of the bar is enough.
    bool checked() const { return (GetMenuState(GetMenu(hwnd), cmdReadableValues, MF_BYCOMMAND) & MF_CHECKED) != 0; }
    static std::string contentOf(const std::string& path) {
        const Bytes b = fixtures::readFile(path);
        return std::string(b.begin(), b.end());
    }

    HWND hwnd = nullptr;
    fixtures::ReportProfile profile;
    TempDir data;
};

}  // namespace

TEST_F(DecodedView, SwitchingChangesThePaneAndTheMetadataCellAndBack) {
    EXPECT_FALSE(checked());
    const std::string rawPane = getText(mainPane());
    const std::string rawCell = fixtures::cell(0, metadataColumn);
    // Shows that the exact view has a title line at all; the two checks below would also pass on
    // an empty pane.
    ASSERT_NE(rawPane.find("Title: "), std::string::npos) << rawPane;
    EXPECT_EQ(rawPane.find(title), std::string::npos);
    EXPECT_EQ(rawCell.find(title), std::string::npos);

    command(cmdReadableValues);
    EXPECT_TRUE(checked());
    // The line breaks on both sides make this match the whole line, with nothing left before or
    // after the title.
    EXPECT_NE(getText(mainPane()).find("\r\nTitle: " + title + "\r\n"), std::string::npos) << getText(mainPane());
    EXPECT_EQ(fixtures::cell(0, metadataColumn), "Title=" + title);

    command(cmdReadableValues);
    EXPECT_FALSE(checked());
    EXPECT_EQ(getText(mainPane()), rawPane);
    EXPECT_EQ(fixtures::cell(0, metadataColumn), rawCell);
}

// Generate TXT Report and Save CSV write the exact reading whatever the
// view; Save Report As follows the view and says so.
TEST_F(DecodedView, TheTwoReportButtonsWriteTheExactReadingInEitherView) {
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "readable view" : "exact view");
        // The window opens in the exact view, so the first toggle gives the readable view and the
        // second returns to the exact one, as the trace says.
        command(cmdReadableValues);
        const size_t before = opened.size();
        command(cmdReportTXT);
        // Asserted, because opened.back() below needs a new entry: without one it would read an
        // older report.
        ASSERT_EQ(opened.size(), before + 1) << getText(mainStatus());
        EXPECT_TRUE(getText(mainStatus()).ends_with(".txt")) << getText(mainStatus());
        EXPECT_EQ(contentOf(opened.back()).find(title), std::string::npos);
        command(cmdSaveCSV);
        ASSERT_EQ(opened.size(), before + 2) << getText(mainStatus());
        EXPECT_TRUE(getText(mainStatus()).ends_with(".csv")) << getText(mainStatus());
        EXPECT_EQ(contentOf(opened.back()).find(title), std::string::npos);
    }
}
