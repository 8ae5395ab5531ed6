// The two report commands in the real window: where the files land, their
// names, the status line, and failures that are never shown as success.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "analysis/queue.h"
#include "app/reports.h"
#include "app/window.h"
#include "platform/knownfolder.h"
#include "platform/localtime.h"
#include "platform/path.h"
#include "reports/reportfile.h"
#include "support/fixtures.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

using fixtures::TempDir;
namespace fs = std::filesystem;

// A reference to the list ReportProfile keeps, so paths that a test's own openPath adds land in
// the same place.
std::vector<std::string>& opened = fixtures::ReportProfile::opened();

// With the error code, a folder that cannot be opened gives an empty list instead of an exception.
// The order of the names is not defined.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fixtures::fsPath(folder), ec))
        names.push_back(fixtures::utf8Of(e.path().filename()));
    return names;
}

// Runs the report commands in a real window. The profile and the saved writer are members, so they
// are set up before SetUp opens the window and outlive its closing in TearDown.
class ReportCommands : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override {
        fixtures::closeMainWindow(hwnd);
        // reportWriter is global; a test that replaces it would otherwise change the reports of
        // the tests after it.
        reportWriter = savedWriter;
    }
    // The comma in the file name makes the CSV report quote that field.
    void analyze() {
        fixtures::writeFile(data.path("a,b.txt"), std::string("hello"));
        addPath(fixtures::queue(), data.path());
        ASSERT_TRUE(fixtures::analyzeAndWait());
        ASSERT_EQ(fixtures::records().size(), 1u);
    }
    // Sent rather than posted, so the command has been handled on return and the tests can read
    // the status line at once.
    void command(int id) { send(mainWindow(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    HWND hwnd = nullptr;
    fixtures::ReportProfile profile;
    TempDir data;
    ReportWriter savedWriter = reportWriter;
};

}  // namespace

TEST_F(ReportCommands, BothReportsLandOnTheDesktopAndAreOpened) {
    analyze();
    command(cmdReportTXT);
    command(cmdSaveCSV);
    const auto names = namesIn(profile.path("Desktop"));
    ASSERT_EQ(names.size(), 2u);
    ASSERT_EQ(opened.size(), 2u);
    for (const std::string& path : opened) {
        const std::string name = platform::lastElement(path);
        // No number in brackets is allowed here: even within one second the two names differ by
        // their extension.
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(Quorvath_Metadata_Report_\d{8}_\d{6}\.(txt|csv))"))) << name;
        EXPECT_EQ(path, profile.path("Desktop\\" + name));
    }
    // The status line names the whole path, folder included.
    EXPECT_EQ(getText(mainStatus()), "CSV report saved to " + opened[1]);
    const auto csv = fixtures::readFile(opened[1]);
    const std::string text(csv.begin(), csv.end());
    EXPECT_TRUE(text.starts_with("File Name,Path,Size,Modified,Type,MIME,Metadata Summary,Status\n\"a,b.txt\","))
        << text;
}

// The report is kept where the shell will not open it, and the status line
// says both.
TEST_F(ReportCommands, AReportTheShellWillNotOpenIsSavedAndTheStatusSaysWhy) {
    analyze();
    // A non-empty result is the reason why opening failed; the status line must repeat it after
    // the saved path.
    openPath = [](const std::string& p) {
        opened.push_back(p);
        return std::string("No application is associated with the specified file for this operation.");
    };
    command(cmdReportTXT);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(fs::exists(fixtures::fsPath(opened[0])));
    EXPECT_EQ(getText(mainStatus()), "TXT report saved to " + opened[0] +
                                         "; it could not be opened: No application is associated with the "
                                         "specified file for this operation.");
}

TEST_F(ReportCommands, BeforeARunOrAfterClearNothingIsWrittenAndTheStatusSaysWhy) {
    for (int id : {cmdReportTXT, cmdSaveCSV}) {
        SCOPED_TRACE(id);
        // A known text is put in first, so that the message found afterwards must come from this
        // command and not from the one before.
        setText(mainStatus(), "before");
        command(id);
        EXPECT_EQ(getText(mainStatus()), "Nothing to save yet: run Analyze Metadata first.");
    }
    analyze();
    // Clear takes the records away, so the state must be the same as before the first run.
    command(cmdClear);
    for (int id : {cmdReportTXT, cmdSaveCSV}) {
        setText(mainStatus(), "before");
        command(id);
        EXPECT_EQ(getText(mainStatus()), "Nothing to save yet: run Analyze Metadata first.");
    }
    EXPECT_TRUE(namesIn(profile.path("Desktop")).empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(ReportCommands, EmptyProfileWritesIntoTheCurrentFolder) {
    analyze();
    fixtures::ReportProfile::set("");
    const auto old = fs::current_path();
    // With an empty profile the report path is relative, so the current folder decides where the
    // file lands. It is process-wide and is put back before the assertions, since a failing ASSERT
    // leaves the test at once.
    fs::current_path(fixtures::fsPath(data.path()));
    command(cmdReportTXT);
    fs::current_path(old);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], platform::lastElement(opened[0]));  // relative: the name alone
    EXPECT_TRUE(fs::exists(fixtures::fsPath(data.path(opened[0]))));
    EXPECT_EQ(getText(mainStatus()), "TXT report saved to " + data.path(opened[0]));
}

TEST_F(ReportCommands, MissingDesktopFallsBackToTheShellsDesktop) {
    const auto shell = platform::shellDesktopFolder();
    if (!shell || !fs::is_directory(fixtures::fsPath(*shell))) GTEST_SKIP() << "no shell Desktop here";
    analyze();
    // Removes the folder only because it is still empty; fs::remove does not delete a folder with
    // content.
    fs::remove(fixtures::fsPath(profile.path("Desktop")));
    command(cmdReportTXT);
    ASSERT_EQ(opened.size(), 1u);
    // Both sides are cleaned, so that a different spelling of the same path does not count as a
    // difference.
    EXPECT_EQ(platform::cleanPath(platform::joinPath(*shell, platform::lastElement(opened[0]))),
              platform::cleanPath(opened[0]));
    EXPECT_TRUE(fs::exists(fixtures::fsPath(opened[0])));
    // This Desktop lies outside the test's profile, so the report has to be removed by hand.
    fs::remove(fixtures::fsPath(opened[0]));
}

TEST_F(ReportCommands, ANameInUseIsNeverTakenTheNextFreeOneIs) {
    analyze();
    // Hold this second's name and the next second's without sharing.
    std::vector<HANDLE> held;
    const platform::UnixTime now = platform::now();
    // Names carry the time to the second, and the clock may move on before the command runs, so
    // both candidates are taken.
    for (platform::UnixTime t : {now, now + 1}) {
        const std::string path = profile.path("Desktop\\" + reportFileName(ReportKind::Text, t));
        held.push_back(CreateFileW(w(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
    }
    // Within one second the reports get (2) and (3). If the second changes between the commands,
    // each can get (2) under its own time, hence [23] in the pattern below.
    command(cmdReportTXT);
    command(cmdReportTXT);
    // Closed before the first assertion on the results, so that a failure does not leave the files
    // locked.
    for (HANDLE h : held) CloseHandle(h);
    ASSERT_EQ(opened.size(), 2u) << getText(mainStatus());
    EXPECT_NE(opened[0], opened[1]);
    const std::string name = platform::lastElement(opened[1]);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Quorvath_Metadata_Report_\d{8}_\d{6} \([23]\)\.txt)"))) << name;
    EXPECT_EQ(getText(mainStatus()), "TXT report saved to " + opened[1]);
    // The two held files and the two reports.
    EXPECT_EQ(namesIn(profile.path("Desktop")).size(), 4u);
}

TEST_F(ReportCommands, AnIncompleteWriteLeavesNoFileAndOpensNothing) {
    analyze();
    // Fails after seven bytes have gone out, as on a full disk, so there is a begun file that must
    // be gone afterwards.
    reportWriter = [](ReportKind, const std::vector<Meta>&, Sink& out) {
        out.write("partial", 7);
        SetLastError(ERROR_DISK_FULL);
        return false;
    };
    command(cmdSaveCSV);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(namesIn(profile.path("Desktop")).empty());
    // Only the start is compared, because the rest of the name holds the time.
    EXPECT_TRUE(getText(mainStatus()).starts_with("Could not write report Quorvath_Metadata_Report_"))
        << getText(mainStatus());
}
