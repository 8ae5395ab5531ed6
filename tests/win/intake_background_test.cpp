// Intake on its worker: the window shows the count found, refuses what would
// change the queue meanwhile, and a cancel leaves the queue as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "analysis/queue.h"
#include "app/commands.h"
#include "app/intake.h"
#include "app/window.h"
#include "support/fixtures.h"
#include "win/support/drop.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

using fixtures::TempDir;

// Holds the intake worker at a known file so that the window can be examined in the middle of a
// walk. The worker signals one event on reaching that file and then waits for a second event or a
// cancel, while the test thread checks the window and sends commands. The hook must be installed
// before the drop that starts the walk. One test leaves the worker unheld and compares its queue
// with one built directly on the test thread.
constexpr int treeSize = 1200;
// Below treeSize, so 200 files of the tree are still to come when the worker stops and the walk
// can't have finished.
constexpr size_t holdAt = 1000;

class BackgroundIntake : public ::testing::Test {
protected:
    void SetUp() override {
        // Dividing by 100 spreads the files over d0 to d11, a hundred in each; f1199.txt lands in
        // d11.
        for (int i = 0; i < treeSize; ++i)
            fixtures::writeFile(dir.path("tree/d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".txt"), "x");
        fixtures::writeFile(dir.path("kept.txt"), "x");
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
        addOne(fixtures::queue(), dir.path("kept.txt"));
        // Both events are manual-reset: once set they stay set, so a test that holds the worker
        // repeatedly must reset them itself.
        reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override {
        // Frees a worker still held after a failed assertion. The handles are closed only after
        // the window, since the worker may be waiting on one until then.
        SetEvent(release);
        fixtures::closeMainWindow(hwnd);
        CloseHandle(reached);
        CloseHandle(release);
    }
    // The worker stops at the holdAt-th file until the test lets it go or
    // the intake is cancelled.
    void holdWorker() {
        seen = 0;
        IntakeWorker* worker = &mainIntake();
        worker->BeforeFile = [this, worker] {
            // Equality stops the worker once; later files pass straight through.
            if (++seen != holdAt) return;
            SetEvent(reached);
            // The short wait is repeated so that a cancel is noticed within about 10 ms even if
            // release is never set.
            while (!worker->cancelRequested() && WaitForSingleObject(release, 10) == WAIT_TIMEOUT) {
            }
        };
    }
    void drop(const std::vector<std::string>& paths) {
        send(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(fixtures::dropOf(paths)), 0);
    }
    bool enabled(int id) const { return IsWindowEnabled(findChild(hwnd, id)) != FALSE; }

    TempDir dir;
    HWND hwnd = nullptr;
    HANDLE reached = nullptr, release = nullptr;
    // Atomic because the worker counts while the test thread resets and reads it.
    std::atomic<size_t> seen{0};
};

TEST_F(BackgroundIntake, ShowsTheCountAndEachWayOfCancellingKeepsTheQueue) {
    const struct {
        const char* Name;
        bool Escape;
        int Command;
    } ways[] = {{"Esc", true, 0}, {"Cancel button", false, cmdAnalyze}, {"Cancel in the menu", false, cmdCancel}};
    for (const auto& way : ways) {
        holdWorker();
        ResetEvent(reached);
        ResetEvent(release);
        drop({dir.path("tree")});
        ASSERT_EQ(WaitForSingleObject(reached, 30000), WAIT_OBJECT_0) << way.Name;
        EXPECT_TRUE(windowBusy());
        EXPECT_EQ(getText(findChild(hwnd, cmdAnalyze)), "Cancel");
        for (int id : {cmdAddFiles, cmdAddFolder, cmdClear, cmdReportTXT, cmdSaveCSV}) EXPECT_FALSE(enabled(id)) << id;
        // Sent by hand so that the status shows the count now, without waiting for a timer tick.
        send(hwnd, WM_TIMER, intakeTimer, 0);
        EXPECT_EQ(getText(mainStatus()), "Adding files: 1,000 found...") << way.Name;

        // Refused meanwhile: another drop and Clear.
        drop({dir.path("kept.txt")});
        // Sending the command directly bypasses the disabled button, so the handler itself has to
        // refuse. The queue check below would show a Clear that got through.
        send(hwnd, WM_COMMAND, MAKEWPARAM(cmdClear, BN_CLICKED), 0);

        if (way.Escape) {
            PostMessageW(mainList(), WM_KEYDOWN, VK_ESCAPE, 0);
            fixtures::pumpMessages();
        } else {
            send(hwnd, WM_COMMAND, MAKEWPARAM(way.Command, 0), 0);
        }
        EXPECT_TRUE(mainIntake().cancelRequested()) << way.Name;
        SetEvent(release);
        ASSERT_TRUE(fixtures::waitForIntake()) << way.Name;
        // The thousand files already found must not reach the queue.
        EXPECT_EQ(fixtures::queue().paths(), std::vector<std::string>{dir.path("kept.txt")}) << way.Name;
        EXPECT_EQ(getText(mainStatus()), "Adding files cancelled; the list is as it was.") << way.Name;
        EXPECT_EQ(getText(findChild(hwnd, cmdAnalyze)), "Analyze Metadata");
        for (int id : {cmdAddFiles, cmdAddFolder, cmdClear, cmdReportTXT, cmdSaveCSV}) EXPECT_TRUE(enabled(id)) << id;
    }
}

TEST_F(BackgroundIntake, QueuesExactlyWhatTheWindowThreadWouldHave) {
    // The same paths queued here, on this thread, are the reference.
    FileQueue expected;
    addOne(expected, dir.path("kept.txt"));
    const std::vector<std::string> dropped{dir.path("tree/d3"), dir.path("KEPT.TXT"), dir.path("tree"),
                                           dir.path("gone.txt")};
    for (const std::string& p : dropped) addPath(expected, p);

    drop(dropped);
    ASSERT_TRUE(fixtures::waitForIntake());
    EXPECT_EQ(fixtures::queue().paths(), expected.paths());
    EXPECT_EQ(fixtures::rowCount(), treeSize + 1);  // gone.txt is queued without a row
    // kept.txt counts 1, tree/d3 adds 100, KEPT.TXT repeats a queued file, tree adds the other
    // 1,100 and gone.txt adds 1, which makes 1,202.
    EXPECT_EQ(getText(mainStatus()), "1,202 file(s) queued.");
}

TEST_F(BackgroundIntake, ClosingTheWindowStopsTheWalk) {
    holdWorker();
    drop({dir.path("tree")});
    ASSERT_EQ(WaitForSingleObject(reached, 30000), WAIT_OBJECT_0);
    // Destroying the window cancels the worker and waits for it.
    fixtures::closeMainWindow(hwnd);
    // Keeps TearDown from using the destroyed window's handle.
    hwnd = nullptr;
    // An unchanged count shows that no further file was begun after the cancel.
    EXPECT_EQ(seen.load(), holdAt);
}

}  // namespace
