// The window during an analysis run: it keeps answering, shows progress, can
// cancel, keeps the queue commands out of the way and closes cleanly.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "analysis/session.h"
#include "app/commands.h"
#include "app/window.h"
#include "platform/path.h"
#include "support/fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/png_fixtures.h"
#include "win/support/drop.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using fixtures::TempDir;

constexpr int treeSize = 3000;
constexpr int queueCommands[] = {cmdAddFiles, cmdAddFolder, cmdClear, cmdReportTXT, cmdSaveCSV};

// Measures how long the window thread takes to answer: a probe thread sends
// WM_NULL over and over and keeps the longest round trip.
class Probe {
public:
    explicit Probe(HWND hwnd) : hwnd_(hwnd), thread_([this] { run(); }) {}
    ~Probe() { stop(); }
    // Called on the window's thread, which keeps answering until the probe's
    // last message is through.
    double stop() {
        stop_ = true;
        while (!exited_)
            if (!fixtures::pumpOne()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        if (thread_.joinable()) thread_.join();
        return longest_.load();
    }
    int rounds() const { return rounds_.load(); }

private:
    void run() {
        while (!stop_) {
            const auto start = Clock::now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(hwnd_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (ms > longest_) longest_ = ms;
            ++rounds_;
            std::this_thread::sleep_for(5ms);
        }
        exited_ = true;
    }
    HWND hwnd_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> exited_{false};
    std::atomic<double> longest_{0};
    std::atomic<int> rounds_{0};
    std::thread thread_;
};

// Pumps messages until pred holds or the timeout passes.
template <typename Pred>
bool pumpUntil(Pred pred, std::chrono::milliseconds timeout = 60s) {
    const auto deadline = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() > deadline) return false;
        if (!fixtures::pumpOne()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

LRESULT command(int id) { return send(mainWindow(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class AnalysisRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new TempDir;
        const fixtures::Bytes jpeg = fixtures::buildCameraJpeg(true), png = fixtures::buildTextPng();
        for (int i = 0; i < treeSize; ++i) {
            const std::string dir = "d" + std::to_string(i / 100) + "/";
            if (i % 3 == 0)
                fixtures::writeFile(tree->path(dir + "p" + std::to_string(i) + ".jpg"), jpeg);
            else if (i % 3 == 1)
                fixtures::writeFile(tree->path(dir + "p" + std::to_string(i) + ".png"), png);
            else
                fixtures::writeFile(tree->path(dir + "t" + std::to_string(i) + ".txt"), std::string(i % 40, 'x'));
        }
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    void SetUp() override {
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
        addPath(fixtures::queue(), tree->path());
        ASSERT_EQ(fixtures::queue().size(), static_cast<size_t>(treeSize));
    }
    void TearDown() override { fixtures::closeMainWindow(hwnd); }

    // Every file waits a little, so that the run lasts long enough to act on.
    void slowFiles() {
        mainSession().Analyzer = [](const std::string& p) {
            std::this_thread::sleep_for(3ms);
            return analyzeFile(p);
        };
    }
    static bool buttonsEnabled(bool enabled) {
        for (int id : queueCommands)
            if ((IsWindowEnabled(findChild(mainWindow(), id)) != FALSE) != enabled) return false;
        return true;
    }
    // The records delivered so far are a prefix of the sorted queue.
    static void expectQueuePrefix() {
        const std::vector<Meta>& records = fixtures::records();
        ASSERT_LE(records.size(), fixtures::queue().size());
        for (size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].Path, fixtures::queue()[i]) << i;
    }

    static TempDir* tree;
    HWND hwnd = nullptr;
};

TempDir* AnalysisRun::tree = nullptr;

TEST_F(AnalysisRun, WindowAnswersThroughoutAndShowsProgressInQueueOrder) {
    Probe probe(hwnd);
    const auto clicked = Clock::now();
    command(cmdAnalyze);
    const double commandMs = std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
    ASSERT_TRUE(analysisRunning()) << "Analyze Metadata returns while the run goes on";
    EXPECT_EQ(getText(findChild(hwnd, cmdAnalyze)), "Cancel");
    EXPECT_TRUE(buttonsEnabled(false));
    const std::regex progress(R"(Analyzing [0-9,]+ of 3,000 file\(s\)\.\.\.)");
    EXPECT_TRUE(std::regex_match(getText(mainStatus()), progress)) << getText(mainStatus());

    bool sawPartialTable = false;
    std::set<std::string> progressTexts;
    ASSERT_TRUE(pumpUntil([&] {
        if (!analysisRunning()) return true;
        progressTexts.insert(getText(mainStatus()));
        // Every file of the run has its row from the start: the delivered
        // ones show their records, the rest are pending.
        EXPECT_EQ(fixtures::rowCount(), treeSize);
        const auto delivered = static_cast<int>(fixtures::records().size());
        if (delivered > 0 && delivered < treeSize) {
            sawPartialTable = true;
            EXPECT_EQ(fixtures::cell(delivered - 1, 1), fixtures::queue()[static_cast<size_t>(delivered - 1)]);
            EXPECT_NE(fixtures::cell(delivered - 1, 7), "Pending");
            EXPECT_EQ(fixtures::cell(delivered, 1), fixtures::queue()[static_cast<size_t>(delivered)]);
            EXPECT_EQ(fixtures::cell(delivered, 7), "Pending");
        }
        return false;
    }));
    const double runMs = std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
    const double longest = probe.stop();
    // The timer redraws the progress a few times a second, however fast the
    // workers signal: their messages must not crowd it out.
    if (runMs > 1500) {
        EXPECT_GE(progressTexts.size(), 3u) << runMs << " ms";
    }
    for (const std::string& t : progressTexts) EXPECT_TRUE(std::regex_match(t, progress)) << t;
    std::printf(
        "analysis of %d files in %.0f ms: Analyze returned in %.1f ms; %zu progress texts; longest WM_NULL "
        "round trip %.1f ms over %d probes\n",
        treeSize, runMs, commandMs, progressTexts.size(), longest, probe.rounds());
    // Only a window that stopped answering breaks this; the figure is printed above.
    EXPECT_LT(longest, 1500.0);

    EXPECT_EQ(getText(mainStatus()), "Analysis complete: 3,000 file(s).");
    EXPECT_EQ(getText(findChild(hwnd, cmdAnalyze)), "Analyze Metadata");
    EXPECT_TRUE(buttonsEnabled(true));
    ASSERT_EQ(fixtures::rowCount(), treeSize);
    expectQueuePrefix();
    EXPECT_EQ(fixtures::records().size(), static_cast<size_t>(treeSize));
    EXPECT_EQ(fixtures::cell(treeSize - 1, 1), fixtures::queue()[treeSize - 1]);
    if (!sawPartialTable) std::printf("note: the run ended before the table was seen part-filled\n");
}

TEST_F(AnalysisRun, CancelByButtonOrEscapeKeepsTheAnalysedPrefix) {
    slowFiles();
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Esc" : "Cancel button");
        // The second time over every file again, not only those the first left.
        command(byEscape ? static_cast<int>(cmdReanalyzeAll) : static_cast<int>(cmdAnalyze));
        ASSERT_TRUE(pumpUntil([] { return fixtures::records().size() >= 100; }));
        const auto cancelled = Clock::now();
        if (byEscape) {
            PostMessageW(mainList(), WM_KEYDOWN, VK_ESCAPE, 0);
        } else {
            command(cmdAnalyze);  // the Cancel button
        }
        ASSERT_TRUE(pumpUntil([] { return !analysisRunning(); }, 10s));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - cancelled).count();
        std::printf("cancelled (%s) after %zu records; stopped in %.1f ms\n", byEscape ? "Esc" : "button",
                    fixtures::records().size(), ms);

        const size_t kept = fixtures::records().size();
        EXPECT_GE(kept, 100u);
        EXPECT_LT(kept, static_cast<size_t>(treeSize));
        expectQueuePrefix();
        EXPECT_EQ(fixtures::queue().size(), static_cast<size_t>(treeSize)) << "the rest stays queued";
        // Every queued file keeps its row: the analysed ones with their
        // records, the rest marked as not analysed.
        EXPECT_EQ(fixtures::rowCount(), treeSize);
        EXPECT_NE(fixtures::cell(static_cast<int>(kept) - 1, 7), "Not analyzed");
        EXPECT_EQ(fixtures::cell(static_cast<int>(kept), 1), fixtures::queue()[kept]);
        EXPECT_EQ(fixtures::cell(static_cast<int>(kept), 6), "Not analyzed");
        EXPECT_EQ(fixtures::cell(static_cast<int>(kept), 7), "Not analyzed");
        EXPECT_EQ(fixtures::cell(treeSize - 1, 1), fixtures::queue()[treeSize - 1]);
        EXPECT_EQ(getText(mainStatus()), "Analysis cancelled: " + groupThousands(kept) + " of 3,000 file(s).");
        EXPECT_TRUE(buttonsEnabled(true));
        EXPECT_EQ(getText(findChild(hwnd, cmdAnalyze)), "Analyze Metadata");
    }
}

TEST_F(AnalysisRun, APendingRowTakesItsRecordWhenItComesAndTheFilterFollows) {
    slowFiles();
    command(cmdAnalyze);
    ASSERT_TRUE(pumpUntil([] { return fixtures::records().size() >= 30; }));
    ASSERT_TRUE(analysisRunning());
    const int last = treeSize - 1;
    EXPECT_EQ(fixtures::cell(last, 0), platform::lastElement(std::string(fixtures::queue()[last])));
    EXPECT_EQ(fixtures::cell(last, 6), "Not analyzed");
    EXPECT_EQ(fixtures::cell(last, 7), "Pending");
    // Selected while pending, the row shows nothing; its record shows when it comes.
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(last), reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(getText(mainPane()), "");
    ASSERT_TRUE(pumpUntil([] { return !analysisRunning(); }));
    EXPECT_NE(getText(mainPane()).find(platform::lastElement(std::string(fixtures::queue()[last]))), std::string::npos)
        << getText(mainPane());
    EXPECT_NE(fixtures::cell(last, 7), "Pending");

    // Typed during a run, the filter matches a pending file by its path only,
    // and by its metadata (the camera's make) once its record has come.
    command(cmdReanalyzeAll);
    ASSERT_TRUE(pumpUntil([] { return fixtures::records().size() >= 30; }));
    ASSERT_TRUE(analysisRunning());
    SetWindowTextW(filterBox(), L"CANON");
    EXPECT_LT(fixtures::rowCount(), treeSize / 3);
    ASSERT_TRUE(pumpUntil([] { return !analysisRunning(); }));
    EXPECT_EQ(fixtures::rowCount(), treeSize / 3);
    SetWindowTextW(filterBox(), L"");
    EXPECT_EQ(fixtures::rowCount(), treeSize);
}

TEST_F(AnalysisRun, AnalyzeAfterACancelAnalysesTheRest) {
    slowFiles();
    command(cmdAnalyze);
    ASSERT_TRUE(pumpUntil([] { return fixtures::records().size() >= 50; }));
    command(cmdAnalyze);  // Cancel
    ASSERT_TRUE(pumpUntil([] { return !analysisRunning(); }, 10s));
    const size_t kept = fixtures::records().size();
    const std::string firstName = fixtures::records()[0].Name;
    mainSession().Records[0].Name += " (kept)";  // a mark the analysis would not make
    mainSession().Analyzer = analyzeFile;
    ASSERT_TRUE(fixtures::analyzeAndWait());
    EXPECT_EQ(fixtures::records().size(), static_cast<size_t>(treeSize));
    EXPECT_EQ(fixtures::records()[0].Name, firstName + " (kept)");
    expectQueuePrefix();
    EXPECT_EQ(fixtures::rowCount(), treeSize);
    EXPECT_EQ(fixtures::cell(treeSize - 1, 7), "OK");
    EXPECT_EQ(getText(mainStatus()), "Analysis complete: " + groupThousands(treeSize - kept) + " file(s).");
}

TEST_F(AnalysisRun, QueueCommandsAndDropsWaitForTheRunToEnd) {
    slowFiles();
    command(cmdAnalyze);
    ASSERT_TRUE(analysisRunning());
    TempDir other;
    fixtures::writeFile(other.path("late.txt"), std::string("late"));
    command(cmdClear);
    send(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(fixtures::dropOf({other.path("late.txt")})), 0);
    command(cmdSaveCSV);
    EXPECT_EQ(fixtures::queue().size(), static_cast<size_t>(treeSize));
    EXPECT_TRUE(analysisRunning());
    // Re-analyze All (its shortcut works while the menu shows it greyed) and
    // the analysis of arrived files start no second run over this one.
    ASSERT_TRUE(pumpUntil([] { return fixtures::records().size() >= 50; }));
    const size_t had = fixtures::records().size();
    command(cmdReanalyzeAll);
    command(cmdAnalyzeArrived);
    EXPECT_TRUE(analysisRunning());
    EXPECT_GE(fixtures::records().size(), had);
    command(cmdAnalyze);  // cancel, to keep the test short
    ASSERT_TRUE(pumpUntil([] { return !analysisRunning(); }, 10s));
    EXPECT_TRUE(buttonsEnabled(true));

    // After the run the same commands act again.
    command(cmdClear);
    EXPECT_TRUE(fixtures::queue().empty());
    EXPECT_TRUE(fixtures::records().empty());
    EXPECT_EQ(fixtures::rowCount(), 0);
}

TEST_F(AnalysisRun, ClosingDuringARunEndsItPromptly) {
    slowFiles();
    command(cmdAnalyze);
    ASSERT_TRUE(pumpUntil([] { return fixtures::records().size() >= 50; }));
    const auto closing = Clock::now();
    send(hwnd, WM_CLOSE, 0, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - closing).count();
    std::printf("closed during a run in %.1f ms\n", ms);
    EXPECT_FALSE(IsWindow(hwnd));
    hwnd = nullptr;
    EXPECT_LT(ms, 1000.0);
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // Messages the workers posted before they stopped find no window.
    fixtures::pumpMessages();
}

}  // namespace
