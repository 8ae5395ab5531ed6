// View > Summary: what the last run's files reveal, listed off the window
// thread, each value choosing the table's rows that hold it, and copied as text.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/queue.h"
#include "app/commands.h"
#include "app/sessionrows.h"
#include "app/summaryview.h"
#include "app/table.h"
#include "app/valuematch.h"
#include "app/window.h"
#include "platform/text.h"
#include "reports/summaryreport.h"
#include "support/fixtures.h"
#include "support/id3_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/office_fixtures.h"
#include "support/pdf_fixtures.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

using fixtures::cell;
using fixtures::rowCount;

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

// Runs the message loop until the summary under way is on show.
bool waitForSummary(DWORD timeoutMs = 30000) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (mainSummary().Worker.running()) {
        if (GetTickCount64() > deadline) return false;
        if (!fixtures::pumpOne()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
}

// The summary row of a group's value, or -1.
int summaryRow(const std::string& group, const std::string& value) {
    const SummaryView& view = mainSummary();
    for (size_t r = 0; r < view.Rows.size(); ++r)
        if (summaryCell(view, r, 0) == group && summaryCell(view, r, 1) == value) return static_cast<int>(r);
    return -1;
}

// Selects a summary row as a click does.
void chooseRow(int row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    send(mainSummary().List, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

std::vector<std::string> shownNames() {
    std::vector<std::string> out;
    for (int r = 0; r < rowCount(); ++r) out.push_back(cell(r, 0));
    std::sort(out.begin(), out.end());
    return out;
}

class SummaryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
        using namespace fixtures;
        // One person as a photo's EXIF Artist, a song's artist (with a blank
        // after it) and a document's author; a PDF by someone else and a
        // camera's photo beside them.
        TiffBuilder tiff(true);
        tiff.ascii(tiff.addIfd(), 0x013B, "Ann Lee");  // IFD0 Artist
        writeFile(dir.path("portrait.jpg"), jpegOf({exifSegment(tiff.build()), jpegSegment(0xC0, frameHeader(8, 8))}));
        writeFile(dir.path("paper.pdf"),
                  buildPdf("1 0 obj << /Author (Ann Leeson) >> endobj\ntrailer << /Info 1 0 R >>"));
        Bytes song = id3Tag({3, {}, {id3Frame("TPE1", id3Text(0, "Ann Lee "), 3)}, 16});
        for (int i = 0; i < 4; ++i) append(song, Bytes{0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0});
        writeFile(dir.path("song.mp3"), song);
        writeFile(dir.path("report.docx"),
                  zipOf({{"docProps/core.xml", corePropsXml("<dc:creator>Ann Lee</dc:creator>")}}));
        writeFile(dir.path("camera.jpg"), buildCameraJpeg(true));
        writeFile(dir.path("notes.txt"), "nothing to reveal");
        for (const char* name : {"portrait.jpg", "paper.pdf", "song.mp3", "report.docx", "camera.jpg", "notes.txt"})
            addOne(queue(), dir.path(name));
        showQueueInTable(mainState());
        ASSERT_TRUE(analyzeAndWait());
    }
    void TearDown() override { fixtures::closeMainWindow(hwnd); }

    fixtures::TempDir dir;
    HWND hwnd = nullptr;
};

TEST_F(SummaryViewTest, ListsAValueOfThreeKindsOfFileAndItsRowsFilterTheTable) {
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdSummary, 0), 0);
    ASSERT_NE(mainSummary().Window, nullptr);
    ASSERT_TRUE(waitForSummary());
    const SummaryView& view = mainSummary();
    ASSERT_TRUE(view.Shown);
    EXPECT_EQ(view.Shown->Files, 6u);

    const int ann = summaryRow("People", "Ann Lee");
    ASSERT_GE(ann, 0);
    EXPECT_EQ(summaryCell(view, static_cast<size_t>(ann), 2), "3");
    EXPECT_EQ(summaryCell(view, static_cast<size_t>(ann), 3), "Artist, Author");
    // The list view shows as many rows as the summary has.
    EXPECT_EQ(static_cast<size_t>(send(view.List, LVM_GETITEMCOUNT, 0, 0)), view.Rows.size());

    chooseRow(ann);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"portrait.jpg", "report.docx", "song.mp3"}));
    EXPECT_EQ(getText(filterBox()), "Artist, Author: Ann Lee");
    EXPECT_EQ(getText(mainStatus()), "Showing 3 of 6 holding 'Ann Lee'");

    // The camera's make and model are one device.
    ASSERT_FALSE(view.Shown->Groups[2].empty());
    const std::string device = view.Shown->Groups[2].front().Value;
    chooseRow(summaryRow("Devices", device));
    EXPECT_EQ(shownNames(), std::vector<std::string>{"camera.jpg"});

    // Esc in the filter box ends the match as it ends a typed filter.
    PostMessageW(filterBox(), WM_KEYDOWN, VK_ESCAPE, 0);
    fixtures::pumpMessages();
    EXPECT_EQ(getText(filterBox()), "");
    EXPECT_EQ(rowCount(), 6);

    // Typing in the box after a match filters by the typed text again.
    chooseRow(ann);
    SetWindowTextW(filterBox(), L"camera");
    EXPECT_EQ(shownNames(), std::vector<std::string>{"camera.jpg"});
    SetWindowTextW(filterBox(), L"");

    send(view.Copy, BM_CLICK, 0, 0);
    EXPECT_EQ(clipboardText(), summaryText(*view.Shown));
}

TEST_F(SummaryViewTest, FollowsTheRecordsAndClosesWithEsc) {
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdSummary, 0), 0);
    ASSERT_TRUE(waitForSummary());
    // Remove the song: the open view counts the files again.
    for (int r = 0; r < rowCount(); ++r) {
        if (cell(r, 0) != "song.mp3") continue;
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED;
        item.state = LVIS_SELECTED;
        send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
    }
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdRemove, 0), 0);
    ASSERT_TRUE(waitForSummary());
    ASSERT_TRUE(mainSummary().Shown);
    EXPECT_EQ(mainSummary().Shown->Files, 5u);
    const int ann = summaryRow("People", "Ann Lee");
    ASSERT_GE(ann, 0);
    EXPECT_EQ(summaryCell(mainSummary(), static_cast<size_t>(ann), 2), "2");

    // A new run: built again when it ends.
    ASSERT_TRUE(fixtures::analyzeAndWait());
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(mainSummary().Shown->Files, 5u);

    PostMessageW(mainSummary().List, WM_KEYDOWN, VK_ESCAPE, 0);
    fixtures::pumpMessages();
    EXPECT_EQ(mainSummary().Window, nullptr);
}

TEST(ValueMatch, ComparesTrimmedValuesUnderItsKeysAndJoinsMakeAndModel) {
    const auto meta = [](Info decoded) {
        Meta m;
        m.Decoded = std::move(decoded);
        return m;
    };
    const struct {
        const char* Name;
        Info Decoded;
        ValueMatch Match;
        bool Holds;
    } cases[] = {
        {"value under a key", {{"Artist", "Ann"}}, {"Ann", {"Artist", "Author"}}, true},
        {"blanks around it", {{"Author", " Ann\t"}}, {"Ann", {"Artist", "Author"}}, true},
        {"another key", {{"Composer", "Ann"}}, {"Ann", {"Artist", "Author"}}, false},
        {"another spelling", {{"Artist", "ann"}}, {"Ann", {"Artist"}}, false},
        {"make and model joined",
         {{"Camera Make", "Canon"}, {"Camera Model", "EOS"}},
         {"Canon EOS", {"Camera Make", "Camera Model"}},
         true},
        {"make alone", {{"Camera Make", "Canon"}}, {"Canon", {"Camera Make"}}, true},
        {"make of a device with a model",
         {{"Camera Make", "Canon"}, {"Camera Model", "EOS"}},
         {"Canon", {"Camera Make"}},
         false},
        {"an empty value holds nothing", {{"Artist", " "}}, {"", {"Artist"}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(holdsValue(meta(c.Decoded), c.Match), c.Holds) << c.Name;
    EXPECT_EQ(describeMatch({"Ann Lee", {"Artist", "Author"}}), "Artist, Author: Ann Lee");
}

}  // namespace
