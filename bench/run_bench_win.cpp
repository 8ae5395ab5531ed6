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
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "analysis/session.h"
#include "app/sessionrows.h"
#include "app/table.h"
#include "app/window.h"
#include "platform/widepath_win.h"
#include "win/support/mainstate.h"
#include "winapi/winapi.h"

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

// Where a stall goes: when the window procedure saw the probe's WM_NULL, so
// a round trip splits into the way to the window thread and the way back;
// and the longest time one dispatched message kept the window thread busy,
// by message number. The stamp comes from a subclassed window procedure, not
// a WH_CALLWNDPROC hook: under Wine every message sent to a hooked thread
// costs round trips to wineserver, which would slow what it measures.
std::atomic<int64_t> nullSeenAt{0};

int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// The window thread's own processor time, in ms: set against the time a
// message took, it tells work from waiting (for a processor, for wineserver).
double threadCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    const auto ticks = [](FILETIME f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

// Wall time by what the window thread handled: a message to one of the
// window's controls, a list-view notification, a dispatched message. A
// message handled inside another (the list asking for a row's text while it
// paints) counts in both.
struct Tally {
    long Count = 0;
    double TotalMs = 0;
    double LongestMs = 0;
};
std::map<std::string, Tally> tallies;
// What the dispatched message in progress did inside it, for the longest one.
std::map<std::string, Tally> inside;
int depth = 0;
const bool marks = std::getenv("BENCH_RUN_MARKS") != nullptr;

void tally(std::map<std::string, Tally>& in, const std::string& what, double ms) {
    Tally& t = in[what];
    ++t.Count;
    t.TotalMs += ms;
    t.LongestMs = std::max(t.LongestMs, ms);
}

std::string hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

std::string messageName(UINT msg, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: return "WM_PAINT";
    case WM_ERASEBKGND: return "WM_ERASEBKGND";
    case WM_NCPAINT: return "WM_NCPAINT";
    case WM_TIMER: return "WM_TIMER";
    case WM_SETTEXT: return "WM_SETTEXT";
    case WM_CTLCOLORSTATIC: return "WM_CTLCOLORSTATIC";
    case WM_NOTIFY: {
        const auto code = reinterpret_cast<const NMHDR*>(lp)->code;
        if (code == LVN_GETDISPINFOW) return "WM_NOTIFY LVN_GETDISPINFO";
        if (code == NM_CUSTOMDRAW) return "WM_NOTIFY NM_CUSTOMDRAW";
        return "WM_NOTIFY " + std::to_string(static_cast<int>(code));
    }
    case WM_APP + 1: return "records ready";
    case LVM_SETITEMCOUNT: return "LVM_SETITEMCOUNT";
    case PBM_SETPOS: return "PBM_SETPOS";
    default: return hex(msg);
    }
}

struct Subclass {
    const char* Name;
    WNDPROC Old = nullptr;
};
Subclass mainClass{"main"}, listClass{"list"}, statusClass{"status"}, progressClass{"progress"};

LRESULT traced(Subclass& sc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NULL) nullSeenAt = nowUs();
    const auto start = Clock::now();
    ++depth;
    const LRESULT r = CallWindowProcW(sc.Old, hwnd, msg, wp, lp);
    --depth;
    const double ms = msSince(start);
    const std::string what = std::string(sc.Name) + " " + messageName(msg, lp);
    tally(tallies, what, ms);
    // Only what the dispatched message did directly or one level down.
    if (depth >= 1 && depth <= 2) tally(inside, what, ms);
    return r;
}

LRESULT CALLBACK tracedMain(HWND h, UINT m, WPARAM w, LPARAM l) { return traced(mainClass, h, m, w, l); }
LRESULT CALLBACK tracedList(HWND h, UINT m, WPARAM w, LPARAM l) { return traced(listClass, h, m, w, l); }
LRESULT CALLBACK tracedStatus(HWND h, UINT m, WPARAM w, LPARAM l) { return traced(statusClass, h, m, w, l); }
LRESULT CALLBACK tracedProgress(HWND h, UINT m, WPARAM w, LPARAM l) { return traced(progressClass, h, m, w, l); }

void subclass(HWND h, Subclass& sc, WNDPROC proc) {
    if (h) sc.Old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}

struct DispatchTrace {
    double LongestMs = 0;
    double LongestCpuMs = 0;
    UINT LongestMessage = 0;
    double LongestAt = 0;
    std::map<std::string, Tally> LongestInside;
    double TotalMs = 0;
    double TotalCpuMs = 0;
    double LongestProgressRead = 0;
    long Count = 0;
    void dispatch(const MSG& msg, Clock::time_point runStart) {
        // Under WINEDEBUG=+debugstr these marks bound each message in Wine's trace.
        if (marks) OutputDebugStringA(("dispatch " + messageName(msg.message, msg.lParam) + " {").c_str());
        const auto start = Clock::now();
        const double cpu = threadCpuMs();
        inside.clear();
        ++depth;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        --depth;
        const double ms = msSince(start);
        const double cpuMs = threadCpuMs() - cpu;
        tally(tallies, "dispatched " + messageName(msg.message, msg.lParam), ms);
        if (marks) OutputDebugStringA(("} " + std::to_string(ms) + " ms").c_str());
        TotalMs += ms;
        TotalCpuMs += cpuMs;
        ++Count;
        if (ms > LongestMs) {
            LongestMs = ms;
            LongestCpuMs = cpuMs;
            LongestMessage = msg.message;
            LongestAt = std::chrono::duration<double, std::milli>(start - runStart).count();
            LongestInside = inside;
        }
    }
};

void printTallies(const char* title, const std::map<std::string, Tally>& in, size_t most) {
    std::vector<std::pair<std::string, Tally>> rows(in.begin(), in.end());
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.second.TotalMs > b.second.TotalMs; });
    std::printf("  %s\n", title);
    for (size_t i = 0; i < rows.size() && i < most; ++i)
        std::printf("    %-34s %7ld x %9.1f ms, longest %7.1f ms\n", rows[i].first.c_str(), rows[i].second.Count,
                    rows[i].second.TotalMs, rows[i].second.LongestMs);
}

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
    showQueueInTable(mainState());
    if (jobs) session.Workers = jobs;

    subclass(hwnd, mainClass, tracedMain);
    subclass(mainList(), listClass, tracedList);
    subclass(mainStatus(), statusClass, tracedStatus);
    subclass(FindWindowExW(mainStatus(), nullptr, PROGRESS_CLASSW, nullptr), progressClass, tracedProgress);
    std::atomic<bool> stop{false}, exited{false};
    std::atomic<double> longest{0}, longestAt{0}, longestThere{0};
    std::atomic<int> over50{0}, over100{0};
    std::atomic<bool> runStarted{false};
    std::atomic<Clock::time_point> runStart{Clock::now()};
    // The round trips over 100 ms: when each was sent, and how long it took.
    std::vector<std::pair<double, double>> late;
    std::thread probe([&] {
        while (!stop) {
            const auto start = Clock::now();
            const int64_t sentUs = nowUs();
            // Only round trips sent during the run count; the window's
            // first paint and the idle time before are not the run's.
            const bool counted = runStarted;
            DWORD_PTR result = 0;
            SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
            const double ms = msSince(start);
            if (!counted) continue;
            if (ms > 50) ++over50;
            if (ms > 100) {
                ++over100;
                late.emplace_back(std::chrono::duration<double, std::milli>(start - runStart.load()).count(), ms);
            }
            if (ms > longest) {
                longest = ms;
                longestAt = std::chrono::duration<double, std::milli>(start - runStart.load()).count();
                longestThere = static_cast<double>(nullSeenAt.load() - sentUs) / 1000.0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        exited = true;
    });
    // The window is shown and painted, and has had nothing to do for 200 ms
    // (or 5 s have passed), before the run.
    for (auto idle = Clock::now(), shown = Clock::now(); msSince(idle) < 200 && msSince(shown) < 5000;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message != WM_NULL) idle = Clock::now();
            DispatchMessageW(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }

    DispatchTrace trace;
    const auto start = Clock::now();
    runStart = start;
    runStarted = true;
    tallies.clear();
    if (inlineRun) {
        session.Workers = 1;
        session.analyzeAll();
        showRecordsInTable(mainState());
        UpdateWindow(mainList());
    } else {
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(cmdAnalyze, BN_CLICKED), 0);
        MSG msg;
        while (analysisRunning() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // What a read of the run's progress costs the window thread alone.
            const auto asked = Clock::now();
            (void)session.done();
            trace.LongestProgressRead = std::max(trace.LongestProgressRead, msSince(asked));
            trace.dispatch(msg, start);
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
        "sent %.0f ms into the run; %d round trips over 50 ms, %d over 100 ms; %zu records\n",
        inlineRun ? "inline" : "background", session.Queue.size(), inlineRun ? 1u : session.Workers, total,
        longest.load(), longestAt.load(), over50.load(), over100.load(), session.Records.size());
    std::printf(
        "  the longest round trip: %.1f ms until the window procedure had the message, %.1f ms back; "
        "window thread busy %.0f ms (%.0f ms on a processor) in %ld dispatched messages, the longest %.1f ms "
        "(%.1f ms on a processor, message 0x%04X)\n",
        longestThere.load(), longest.load() - longestThere.load(), trace.TotalMs, trace.TotalCpuMs, trace.Count,
        trace.LongestMs, trace.LongestCpuMs, trace.LongestMessage);
    std::printf("  the longest read of the run's progress (the engine's lock) took %.1f ms\n",
                trace.LongestProgressRead);
    if (!late.empty()) {
        std::printf("  round trips over 100 ms (sent at, took):");
        for (size_t i = 0; i < late.size() && i < 12; ++i) std::printf(" %.0f/%.0f", late[i].first, late[i].second);
        std::printf("%s\n", late.size() > 12 ? " ..." : "");
    }
    std::printf("  the longest dispatch came %.0f ms into the run\n", trace.LongestAt);
    printTallies("inside the longest dispatch (wall time):", trace.LongestInside, 8);
    printTallies("the whole run on the window thread (wall time):", tallies, 14);
    // What one whole paint of the table costs once the workers are gone, with
    // and without the list view's own double buffer.
    for (const bool buffered : {true, false}) {
        send(mainList(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_DOUBLEBUFFER, buffered ? LVS_EX_DOUBLEBUFFER : 0);
        constexpr int paints = 20;
        const auto painting = Clock::now();
        const double cpu = threadCpuMs();
        for (int i = 0; i < paints; ++i) {
            InvalidateRect(mainList(), nullptr, TRUE);
            UpdateWindow(mainList());
        }
        std::printf("  a whole paint of the table after the run (%s): %.1f ms (%.1f ms on a processor)\n",
                    buffered ? "double-buffered" : "not double-buffered", msSince(painting) / paints,
                    (threadCpuMs() - cpu) / paints);
    }
    DestroyWindow(hwnd);
    return 0;
}
