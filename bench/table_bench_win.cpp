// Sorts and filters a table of analysed rows by metadata columns in the real
// window and prints how long each step kept the window thread, and the
// longest time a probe thread's WM_NULL waited for an answer meanwhile.
//   bench_table [ROWS]   (default 100000)
// The records are made in memory (no files): the cost measured is the
// table's, not the analysis's.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "analysis/session.h"
#include "app/sessionrows.h"
#include "app/table.h"
#include "app/tablecolumns.h"
#include "app/window.h"
#include "reports/columns.h"
#include "win/support/mainstate.h"
#include "winapi/winapi.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void pumpFor(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    while (Clock::now() < until) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

std::string two(unsigned v) { return std::string(1, static_cast<char>('0' + v / 10 % 10)) + char('0' + v % 10); }

}  // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
    HWND hwnd = createMainWindow(GetModuleHandleW(nullptr));
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOW);
    pumpFor(300);

    // Photos, songs and documents, with the keys their columns read.
    AnalysisSession& session = mainSession();
    const char* cameras[] = {"Canon EOS 5D", "NIKON D750", "iPhone 13", "Pixel 7", "X-T4"};
    unsigned seed = 7;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    for (long i = 0; i < rows; ++i) {
        Meta m;
        m.Name = "IMG_" + std::to_string(i) + ".JPG";
        m.Path = "C:\\photos\\folder" + std::to_string(i / 500) + "\\" + m.Name;
        m.SizeBytes = 1000 + next() % 9000000;
        m.Size = std::to_string(*m.SizeBytes) + " B";
        m.Modified = "2024-01-01 00:00:00";
        m.Type = "JPEG image";
        m.MIME = "image/jpeg";
        m.Status = "OK";
        m.Decoded["DateTime Original"] = std::to_string(2000 + next() % 24) + ":" + two(1 + next() % 12) + ":" +
                                         two(1 + next() % 28) + " " + two(next() % 24) + ":" + two(next() % 60) + ":" +
                                         two(next() % 60);
        m.Decoded["Camera Model"] = cameras[next() % 5];
        m.Decoded["Image Width"] = std::to_string(100 + next() % 6000);
        m.Decoded["Image Height"] = std::to_string(100 + next() % 4000);
        m.Info = m.Decoded;
        session.Queue.append(m.Path);
        session.Records.push_back(std::move(m));
    }
    showQueueInTable(mainState());
    setTableColumns(mainState(),
                    {columnNamed("name"),
                     columnNamed("size"),
                     {Column::Fact::Key, "Date Taken"},
                     {Column::Fact::Key, "Camera"},
                     {Column::Fact::Key, "Dimensions"}},
                    GetDpiForWindow(hwnd));
    pumpFor(300);

    std::atomic<bool> done{false}, probeEnded{false};
    std::atomic<int64_t> longestUs{0};
    std::thread probe([&] {
        while (!done) {
            const auto t = Clock::now();
            DWORD_PTR r = 0;
            SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r);
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count();
            if (us > longestUs) longestUs = us;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        probeEnded = true;
    });

    std::printf("%ld rows\n", rows);
    const auto step = [&](const char* what, auto&& f) {
        const auto t = Clock::now();
        f();
        const double ms = msSince(t);
        pumpFor(60);
        std::printf("%-34s %8.1f ms\n", what, ms);
    };
    step("sort by Date Taken", [] { sortTableBy(mainState(), 2); });
    step("sort by Date Taken, reversed", [] { sortTableBy(mainState(), 2); });
    step("model alone: reversed again", [] { mainTable().View.setSort(mainTable().View.sort().clicked(2)); });
    step("model alone: reversed again", [] { mainTable().View.setSort(mainTable().View.sort().clicked(2)); });
    step("sort by Camera", [] { sortTableBy(mainState(), 3); });
    step("sort by Dimensions", [] { sortTableBy(mainState(), 4); });
    step("sort by Size", [] { sortTableBy(mainState(), 1); });
    step("filter \"nikon\" (first)", [] { SetWindowTextW(filterBox(), L"nikon"); });
    step("filter \"canon\"", [] { SetWindowTextW(filterBox(), L"canon"); });
    step("sort filtered by Date Taken", [] { sortTableBy(mainState(), 2); });
    step("filter cleared", [] { SetWindowTextW(filterBox(), L""); });
    std::printf("longest WM_NULL round trip: %.1f ms\n", static_cast<double>(longestUs.load()) / 1000.0);
    // The case the search texts made ahead cannot cover: a key typed at
    // once after the columns changed, before the first tick.
    longestUs = 0;
    step("filter typed at once after a column change", [hwnd] {
        setTableColumns(mainState(),
                        {columnNamed("name"),
                         columnNamed("size"),
                         {Column::Fact::Key, "Date Taken"},
                         {Column::Fact::Key, "Camera"}},
                        GetDpiForWindow(hwnd));
        SetWindowTextW(filterBox(), L"pixel");
    });
    std::printf("longest WM_NULL round trip then: %.1f ms\n", static_cast<double>(longestUs.load()) / 1000.0);
    // The probe's last WM_NULL is answered before it stops.
    done = true;
    while (!probeEnded) pumpFor(5);
    probe.join();
    DestroyWindow(hwnd);
    return 0;
}
