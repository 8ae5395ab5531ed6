// Drops a folder of generated files onto the real window and prints the time
// from the drop message to the rebuilt table and the window's longest stall
// meanwhile, once fresh and once again with every path already queued. With --table it queues the folder without the
// window and times the table rebuild alone (showQueueInTable), once into an empty
// table and once over the full one.
//   bench_drop [FILES] [FOLDER]           (default 20000 files, 200 per subfolder)
//   bench_drop --table [FILES] [FOLDER]   (default 50000 files)
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "analysis/session.h"
#include "app/intakeworker.h"
#include "app/table.h"
#include "app/window.h"
#include "platform/widepath_win.h"
#include "win/support/drop.h"

namespace {

using Clock = std::chrono::steady_clock;

struct DropFigures {
    double Seconds = 0;
    double LongestMs = 0;  // the longest WM_NULL round trip during the intake
    int Over50 = 0;
};

// Drops the folder and runs the message loop until the window has the queue,
// while a probe thread sends WM_NULL over and over and keeps the longest
// round trip: the longest stall of the window during the intake.
DropFigures timedDrop(HWND hwnd, const std::wstring& folder) {
    std::atomic<bool> stop{false}, exited{false};
    std::atomic<double> longest{0};
    std::atomic<int> over50{0};
    std::thread probe([&] {
        while (!stop) {
            const auto start = Clock::now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (ms > 50) ++over50;
            if (ms > longest) longest = ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        exited = true;
    });
    const auto start = Clock::now();
    SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(fixtures::dropOf({folder})), 0);
    MSG msg;
    while (mainIntake().running() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    UpdateWindow(mainList());
    DropFigures f;
    f.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    while (!exited) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    probe.join();
    f.LongestMs = longest;
    f.Over50 = over50;
    return f;
}

template <typename F>
double timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long rowCount() { return static_cast<long>(SendMessageW(mainList(), LVM_GETITEMCOUNT, 0, 0)); }

}  // namespace

int main(int argc, char** argv) {
    const bool tableOnly = argc > 1 && std::strcmp(argv[1], "--table") == 0;
    if (tableOnly) {
        --argc;
        ++argv;
    }
    const long count = argc > 1 ? std::atol(argv[1]) : tableOnly ? 50000 : 20000;
    const std::filesystem::path root =
        argc > 2 ? std::filesystem::path(argv[2])
                 : std::filesystem::temp_directory_path() / ("quorvath-bench-tree-" + std::to_string(count));
    // The marker sits beside the tree, so that it is not queued with it.
    const std::filesystem::path tree = root / "tree";
    if (!std::filesystem::exists(root / "done")) {
        for (long i = 0; i < count; ++i) {
            const auto dir = tree / ("folder" + std::to_string(i / 200));
            if (i % 200 == 0) std::filesystem::create_directories(dir);
            std::ofstream(dir / ("IMG_" + std::to_string(i) + ".JPG")) << "x";
        }
        std::ofstream(root / "done");
    }

    if (tableOnly) {
        const HWND hwnd = createMainWindow(GetModuleHandleW(nullptr));
        if (!hwnd) return 1;
        const double queueing = timed([&] { addPath(mainSession().Queue, platform::fromWide(tree.wstring())); });
        const double fresh = timed(showQueueInTable);
        const long rows = rowCount();
        const double again = timed(showQueueInTable);
        std::printf(
            "%zu files queued in %.3f s; table rebuilt with %ld rows in %.3f s; again over the full table: "
            "%.3f s\n",
            mainSession().Queue.size(), queueing, rows, fresh, again);
        DestroyWindow(hwnd);
        return 0;
    }

    const HWND hwnd = createMainWindow(GetModuleHandleW(nullptr));
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOW);
    const DropFigures fresh = timedDrop(hwnd, tree.wstring());
    const size_t queued = mainSession().Queue.size();
    const long rows = rowCount();
    const DropFigures again = timedDrop(hwnd, tree.wstring());
    std::printf(
        "drop of %ld files: %zu queued, %ld rows in %.3f s, longest WM_NULL round trip %.1f ms, %d over 50 ms; "
        "the same drop again: %.3f s, longest %.1f ms, %d over 50 ms\n",
        count, queued, rows, fresh.Seconds, fresh.LongestMs, fresh.Over50, again.Seconds, again.LongestMs,
        again.Over50);
    DestroyWindow(hwnd);
    return 0;
}
