// File > Save Report As...: each format written where the user chose, an
// old file replaced only by a complete report, and nothing said falsely.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/queue.h"
#include "analysis/session.h"
#include "app/commands.h"
#include "app/reports.h"
#include "app/saveas.h"
#include "app/window.h"
#include "reports/jsonreport.h"
#include "reports/reportfile.h"
#include "reports/sink.h"
#include "reports/writers.h"
#include "support/fixtures.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

using fixtures::TempDir;

// The canned reply of the fake dialog; an empty optional plays a cancelled one. Both globals
// outlive a test, so SetUp resets them.
std::optional<SaveChoice> answer;
int asked = 0;

// Counting the calls lets a test tell a question that was cancelled from one that was never asked.
std::optional<SaveChoice> answered(HWND) {
    ++asked;
    return answer;
}

std::string fileText(const std::string& path) {
    const fixtures::Bytes b = fixtures::readFile(path);
    return std::string(b.begin(), b.end());
}

class SaveAs : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog is reached through a global hook, so TearDown has to put systemSaveDialog
        // back, or later tests in this process would still get the canned reply.
        chooseReportPath = answered;
        asked = 0;
        answer.reset();
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override {
        fixtures::closeMainWindow(hwnd);
        chooseReportPath = systemSaveDialog;
    }
    // The comma in the first name gives the CSV writer a field that holds its own separator.
    void analyze() {
        fixtures::writeFile(data.path("a,b.txt"), "hello");
        fixtures::writeFile(data.path("z.bin"), "\x89PNG");
        addPath(fixtures::queue(), data.path());
        ASSERT_TRUE(fixtures::analyzeAndWait());
        ASSERT_EQ(fixtures::records().size(), 2u);
    }
    // Callers check the file and the status text straight after this, so they rely on the command
    // having finished its save when send returns.
    void saveAs(const std::string& path, SaveFormat format) {
        answer = SaveChoice{path, format};
        send(hwnd, WM_COMMAND, MAKEWPARAM(cmdSaveAs, 0), 0);
    }

    HWND hwnd = nullptr;
    TempDir data, out;
};

TEST_F(SaveAs, EachFormatIsWrittenWhereChosenAsTheWritersMakeIt) {
    analyze();
    const std::vector<Meta>& records = fixtures::records();
    // The expected texts come from calling the writers directly, so this test pins the way from
    // menu command to file, not the formats themselves.
    StringSink text, csv, json;
    ASSERT_TRUE(writeTextReport(records, text));
    ASSERT_TRUE(writeCsvReport(records, csv));
    // JSON Lines has no writer for the whole report here: the records go one after another into
    // the same sink.
    for (const Meta& m : records) ASSERT_TRUE(writeJsonRecord(m, json));
    const struct {
        SaveFormat Format;
        const char* Name;
        std::string Expected;
        const char* Label;
    } cases[] = {
        {SaveFormat::Text, "r.txt", text.Text, "TXT"},
        {SaveFormat::Csv, "r.csv", csv.Text, "CSV"},
        {SaveFormat::JsonLines, "r.jsonl", json.Text, "JSON Lines"},
    };
    for (const auto& c : cases) {
        // An old file of that name is replaced.
        fixtures::writeFile(out.path(c.Name), "old content");
        saveAs(out.path(c.Name), c.Format);
        EXPECT_EQ(fileText(out.path(c.Name)), c.Expected) << c.Name;
        EXPECT_EQ(getText(mainStatus()), std::string(c.Label) + " report saved to " + out.path(c.Name));
    }
    // Nothing else was left beside them: no temporary.
    size_t files = 0;
    // The inputs live in data, not out, so only r.txt, r.csv and r.jsonl may be counted.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(fixtures::fsPath(out.path()))) ++files;
    EXPECT_EQ(files, 3u);
}

// A name typed with a report's extension gets that report, whichever type
// the dialog's list showed ("photos.jsonl" with Text chosen).
TEST_F(SaveAs, ATypedExtensionPicksTheFormat) {
    analyze();
    StringSink json, csv;
    for (const Meta& m : fixtures::records()) ASSERT_TRUE(writeJsonRecord(m, json));
    ASSERT_TRUE(writeCsvReport(fixtures::records(), csv));
    saveAs(out.path("photos.jsonl"), SaveFormat::Text);
    EXPECT_EQ(fileText(out.path("photos.jsonl")), json.Text);
    EXPECT_EQ(getText(mainStatus()), "JSON Lines report saved to " + out.path("photos.jsonl"));
    // The tests' window shows the exact reading: the CSV is the stored report.
    saveAs(out.path("Photos.CSV"), SaveFormat::JsonLines);
    EXPECT_EQ(fileText(out.path("Photos.CSV")), csv.Text);
    // Another extension keeps the chosen type.
    saveAs(out.path("photos.report"), SaveFormat::JsonLines);
    EXPECT_EQ(fileText(out.path("photos.report")), json.Text);
}

TEST_F(SaveAs, CancelFailureAndNoRecordsSayWhatHappened) {
    // Before any run nothing is asked.
    saveAs(out.path("early.txt"), SaveFormat::Text);
    // An answer was ready, yet the count stays 0: the check for records comes before the dialog.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(getText(mainStatus()), nothingToSave);

    analyze();
    // A marker text: it survives only if cancelling leaves the status line untouched.
    setText(mainStatus(), "before");
    answer.reset();  // cancelled
    send(hwnd, WM_COMMAND, MAKEWPARAM(cmdSaveAs, 0), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(getText(mainStatus()), "before");

    for (SaveFormat f : {SaveFormat::Csv, SaveFormat::JsonLines}) {
        // The parent folder does not exist, so the report cannot be created there.
        const std::string missing = out.path("no such folder\\r.out");
        saveAs(missing, f);
        // rfind from position 0 can match only at the start, so this tests a prefix and leaves the
        // system's reason after the colon open.
        EXPECT_EQ(getText(mainStatus()).rfind("Could not save report " + missing + ": ", 0), 0u)
            << getText(mainStatus());
        EXPECT_FALSE(std::filesystem::exists(fixtures::fsPath(missing)));
    }
}

}  // namespace
