// Drops a folder of generated files onto the real window and prints the time
// from the drop message to the rebuilt table and the window's longest stall
// meanwhile, once fresh and once again with every path already queued. With --table it queues the folder without the
// window and times the table rebuild alone (showQueueInTable), once into an empty
// table and once over the full one. With --dialog it answers Add Folder's system
// dialog by typing the folder's path, as a user would, and splits the window's
// stall: from the answer to the dialog's return, and from there to the table.
//   bench_drop [FILES] [FOLDER]           (default 20000 files, 200 per subfolder)
//   bench_drop --table [FILES] [FOLDER]   (default 50000 files)
//   bench_drop --dialog [FILES] [FOLDER]  (default 20000 files)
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
#include "app/commands.h"
#include "app/dialogs.h"
#include "app/intake.h"
#include "app/intakeworker.h"
#include "app/sessionrows.h"
#include "app/table.h"
#include "app/window.h"
#include "platform/widepath_win.h"
#include "win/support/drop.h"
#include "win/support/mainstate.h"
#include "win/support/seams.h"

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

// The stall split by what the window thread was doing: the answered system
// dialog still on the screen (its own work and Wine's closing of it), then
// the program from the dialog's return to the finished intake.
struct DialogFigures {
    double ToReturnMs = 0;     // from the answer to the dialog's return
    double InDialogMs = 0;     // the longest round trip begun before the return
    double ToFirstCount = 0;   // from the answer to the first "Adding files" text
    double AfterReturnMs = 0;  // the longest round trip begun after the return
    double Seconds = 0;        // from the answer to the finished intake
};

std::wstring typedFolder;
std::atomic<bool> answered{false};
std::atomic<Clock::rep> answeredAt{0}, returnedAt{0};

Clock::rep now() { return Clock::now().time_since_epoch().count(); }
double msBetween(Clock::rep a, Clock::rep b) {
    return std::chrono::duration<double, std::milli>(Clock::duration(b - a)).count();
}

std::wstring windowText(HWND h) {
    wchar_t buf[512];
    return std::wstring(buf, static_cast<size_t>(GetWindowTextW(h, buf, 512)));
}

// On the window thread, inside the dialog's loop: types the folder into the
// first edit box of the dialog and presses OK.
void CALLBACK answerFolderDialog(HWND, UINT, UINT_PTR, DWORD) {
    if (answered) return;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND dialog, LPARAM) -> BOOL {
            if (!IsWindowVisible(dialog) || windowText(dialog) != L"Select a folder to scan recursively") return TRUE;
            HWND box = nullptr;
            EnumChildWindows(
                dialog,
                [](HWND h, LPARAM lp) -> BOOL {
                    wchar_t cls[32];
                    GetClassNameW(h, cls, 32);
                    if (std::wcscmp(cls, L"Edit") != 0 || !IsWindowVisible(h)) return TRUE;
                    *reinterpret_cast<HWND*>(lp) = h;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&box));
            if (!box) return TRUE;
            SetWindowTextW(box, typedFolder.c_str());
            answeredAt = now();
            answered = true;
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return FALSE;
        },
        0);
}

bool timedPickFolder(HWND owner, std::string& path) {
    const bool shown = systemPickFolder(owner, path);
    returnedAt = now();
    return shown;
}

DialogFigures timedDialog(HWND hwnd, const std::wstring& folder) {
    dialogHost = DialogHost::System;
    pickFolder = timedPickFolder;
    typedFolder = folder;
    answered = false;
    returnedAt = 0;
    std::atomic<bool> stop{false}, exited{false};
    std::atomic<double> inDialog{0}, after{0};
    std::thread probe([&] {
        while (!stop) {
            const Clock::rep start = now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
            const double ms = msBetween(start, now());
            // Only round trips begun after the answer: before it the window
            // waits for the user, as it should.
            if (answered && start >= answeredAt) {
                std::atomic<double>& longest = returnedAt != 0 && start >= returnedAt ? after : inDialog;
                if (ms > longest) longest = ms;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        exited = true;
    });
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, answerFolderDialog);
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(cmdAddFolder, BN_CLICKED), 0);
    KillTimer(nullptr, timer);
    DialogFigures f;
    MSG msg;
    while (mainIntake().running() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (f.ToFirstCount == 0 && windowText(mainStatus()).starts_with(L"Adding files: "))
            f.ToFirstCount = msBetween(answeredAt, now());
    }
    UpdateWindow(mainList());
    f.Seconds = msBetween(answeredAt, now()) / 1000;
    stop = true;
    while (!exited) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    probe.join();
    f.ToReturnMs = msBetween(answeredAt, returnedAt);
    f.InDialogMs = inDialog;
    f.AfterReturnMs = after;
    pickFolder = systemPickFolder;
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
    const bool dialog = argc > 1 && std::strcmp(argv[1], "--dialog") == 0;
    if (tableOnly || dialog) {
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
        const HWND hwnd = createMainWindow(GetModuleHandleW(nullptr), {}, testSystem());
        if (!hwnd) return 1;
        const double queueing = timed([&] { addPath(mainSession().Queue, platform::fromWide(tree.wstring())); });
        const double fresh = timed([] { showQueueInTable(mainState()); });
        const long rows = rowCount();
        const double again = timed([] { showQueueInTable(mainState()); });
        std::printf(
            "%zu files queued in %.3f s; table rebuilt with %ld rows in %.3f s; again over the full table: "
            "%.3f s\n",
            mainSession().Queue.size(), queueing, rows, fresh, again);
        DestroyWindow(hwnd);
        return 0;
    }

    if (dialog) {
        const HWND hwnd = createMainWindow(GetModuleHandleW(nullptr), {}, testSystem());
        if (!hwnd) return 1;
        ShowWindow(hwnd, SW_SHOW);
        const DialogFigures f = timedDialog(hwnd, tree.wstring());
        std::printf(
            "Add Folder of %ld files answered in the system dialog: %zu queued in %.3f s; the dialog returned "
            "%.1f ms after the answer (longest WM_NULL round trip meanwhile %.1f ms); first count %.1f ms after "
            "the answer; longest round trip after the return %.1f ms\n",
            count, mainSession().Queue.size(), f.Seconds, f.ToReturnMs, f.InDialogMs, f.ToFirstCount, f.AfterReturnMs);
        DestroyWindow(hwnd);
        return 0;
    }

    const HWND hwnd = createMainWindow(GetModuleHandleW(nullptr), {}, testSystem());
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
