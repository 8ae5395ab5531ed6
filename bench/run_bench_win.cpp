// Analyses a folder of generated files in the real window, as Analyze Metadata
// does, and prints the run's total time and the longest time the window took
// to answer a probe thread's WM_NULL (the longest stall of its message loop).
//   bench_run [FILES] [FOLDER] [--jobs N] [--inline]
// (default 20000 files, 200 per subfolder). --inline runs the whole analysis
// inside the command, on the window thread, with one worker, followed by the
// table: the way the program worked when the run was synchronous.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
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
#include "app/table.h"
#include "app/window.h"
#include "platform/widepath_win.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Small files of several families, 200 to a folder, made once.
void makeTree(const std::filesystem::path& root, long count) {
    if (std::filesystem::exists(root / "done")) return;
    const std::filesystem::path tree = root / "tree";
    for (long i = 0; i < count; ++i) {
        const auto dir = tree / ("folder" + std::to_string(i / 200));
        if (i % 200 == 0) std::filesystem::create_directories(dir);
        switch (i % 4) {
        case 0:
            std::ofstream(dir / ("IMG_" + std::to_string(i) + ".JPG"), std::ios::binary)
                << "\xFF\xD8\xFF\xE0" << std::string(200, 'j');
            break;
        case 1:
            std::ofstream(dir / ("doc" + std::to_string(i) + ".pdf"), std::ios::binary)
                << "%PDF-1.4\n/Title (t) /Type /Page\n";
            break;
        case 2:
            std::ofstream(dir / ("song" + std::to_string(i) + ".mp3"), std::ios::binary)
                << "ID3" << std::string(100, '\0');
            break;
        default: std::ofstream(dir / ("note" + std::to_string(i) + ".txt"), std::ios::binary) << "note " << i; break;
        }
    }
    std::ofstream(root / "done");
}

// Where a stall goes: when the window procedure saw the probe's WM_NULL (a
// hook stamps it), so a round trip splits into the way to the window thread
// and the way back; and the longest time one dispatched message kept the
// window thread busy, by message number.
std::atomic<int64_t> nullSeenAt{0};

int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

LRESULT CALLBACK stampNull(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lp)->message == WM_NULL) nullSeenAt = nowUs();
    return CallNextHookEx(nullptr, code, wp, lp);
}

// The window thread's own processor time, in ms: set against the time a
// message took, it tells work from waiting (for a processor, for wineserver).
double threadCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    const auto ticks = [](FILETIME f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

struct DispatchTrace {
    double LongestMs = 0;
    double LongestCpuMs = 0;
    UINT LongestMessage = 0;
    double TotalMs = 0;
    double TotalCpuMs = 0;
    double LongestProgressRead = 0;
    long Count = 0;
    void dispatch(const MSG& msg) {
        const auto start = Clock::now();
        const double cpu = threadCpuMs();
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        const double ms = msSince(start);
        const double cpuMs = threadCpuMs() - cpu;
        TotalMs += ms;
        TotalCpuMs += cpuMs;
        ++Count;
        if (ms > LongestMs) {
            LongestMs = ms;
            LongestCpuMs = cpuMs;
            LongestMessage = msg.message;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    long count = 20000;
    std::filesystem::path root;
    unsigned jobs = 0;
    bool inlineRun = false;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc)
            jobs = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--inline") == 0)
            inlineRun = true;
        else if (positional++ == 0)
            count = std::atol(argv[i]);
        else
            root = argv[i];
    }
    if (root.empty()) root = std::filesystem::temp_directory_path() / ("quorvath-bench-run-" + std::to_string(count));
    makeTree(root, count);

    const HWND hwnd = createMainWindow(GetModuleHandleW(nullptr));
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOW);
    AnalysisSession& session = mainSession();
    addPath(session.Queue, platform::fromWide((root / "tree").wstring()));
    showQueueInTable();
    if (jobs) session.Workers = jobs;

    const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, stampNull, nullptr, GetCurrentThreadId());
    std::atomic<bool> stop{false}, exited{false};
    std::atomic<double> longest{0}, longestAt{0}, longestThere{0};
    std::atomic<int> over50{0};
    std::atomic<Clock::time_point> runStart{Clock::now()};
    std::thread probe([&] {
        while (!stop) {
            const auto start = Clock::now();
            const int64_t sentUs = nowUs();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
            const double ms = msSince(start);
            if (ms > 50) ++over50;
            if (ms > longest) {
                longest = ms;
                longestAt = std::chrono::duration<double, std::milli>(start - runStart.load()).count();
                longestThere = static_cast<double>(nullSeenAt.load() - sentUs) / 1000.0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        exited = true;
    });
    // Let the probe see an idle window first.
    for (const auto idle = Clock::now(); msSince(idle) < 100;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }

    DispatchTrace trace;
    const auto start = Clock::now();
    runStart = start;
    over50 = 0;
    if (inlineRun) {
        session.Workers = 1;
        session.analyzeAll();
        showRecordsInTable();
        UpdateWindow(mainList());
    } else {
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(cmdAnalyze, BN_CLICKED), 0);
        MSG msg;
        while (analysisRunning() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // What a read of the run's progress costs the window thread alone.
            const auto asked = Clock::now();
            (void)session.done();
            trace.LongestProgressRead = std::max(trace.LongestProgressRead, msSince(asked));
            trace.dispatch(msg);
        }
        UpdateWindow(mainList());
    }
    const double total = msSince(start);
    stop = true;
    // The window keeps answering until the probe's last message is through.
    MSG msg;
    while (!exited) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    probe.join();
    std::printf(
        "%s run over %zu files (%u workers): %.0f ms in all; longest WM_NULL round trip %.1f ms, "
        "sent %.0f ms into the run; %d round trips over 50 ms; %zu records\n",
        inlineRun ? "inline" : "background", session.Queue.size(), inlineRun ? 1u : session.Workers, total,
        longest.load(), longestAt.load(), over50.load(), session.Records.size());
    std::printf(
        "  the longest round trip: %.1f ms until the window procedure had the message, %.1f ms back; "
        "window thread busy %.0f ms (%.0f ms on a processor) in %ld dispatched messages, the longest %.1f ms "
        "(%.1f ms on a processor, message 0x%04X)\n",
        longestThere.load(), longest.load() - longestThere.load(), trace.TotalMs, trace.TotalCpuMs, trace.Count,
        trace.LongestMs, trace.LongestCpuMs, trace.LongestMessage);
    std::printf("  the longest read of the run's progress (the engine's lock) took %.1f ms\n",
                trace.LongestProgressRead);
    UnhookWindowsHookEx(hook);
    DestroyWindow(hwnd);
    return 0;
}
