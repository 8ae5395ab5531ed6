// Moves the selection through the rows of analysed pictures in the real
// window, a row every few milliseconds as a held arrow key does, while a probe
// thread times the window's answer to WM_NULL: the previews are made on their
// worker, so the window must keep answering.
//   bench_preview [ROWS] [MS_PER_ROW]   (default 1000 rows, 10 ms)
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "analysis/session.h"
#include "app/preview.h"
#include "app/sessionrows.h"
#include "app/table.h"
#include "app/window.h"
#include "support/fixtures.h"
#include "support/image_fixtures.h"
#include "win/support/mainstate.h"
#include "winapi/winapi.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void pumpFor(double ms) {
    const auto start = Clock::now();
    MSG m;
    while (msSince(start) < ms) {
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}

void selectRow(int row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    send(mainList(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    send(mainList(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const double perRow = argc > 2 ? std::atof(argv[2]) : 10.0;
    // Photos of 1600 x 1200 with and without a thumbnail, PNGs, and text.
    const fixtures::TempDir dir;
    const fixtures::Bytes photo = fixtures::decodableJpeg(1600, 1200);
    const fixtures::Bytes withThumb =
        fixtures::decodableJpeg(1600, 1200, {fixtures::exifThumbnailSegment(fixtures::decodableJpeg(160, 120))});
    const fixtures::Bytes png = fixtures::decodablePng(400, 300);
    for (int i = 0; i < rows; ++i) {
        char name[32];
        const char* ext[] = {".jpg", ".jpg", ".png", ".txt"};
        std::snprintf(name, sizeof name, "f%05d%s", i, ext[i % 4]);
        const fixtures::Bytes& bytes = i % 4 == 0   ? photo
                                       : i % 4 == 1 ? withThumb
                                       : i % 4 == 2 ? png
                                                    : fixtures::Bytes(10, 'x');
        fixtures::writeFile(dir.path(name), bytes);
    }

    const HWND hwnd = createMainWindow(GetModuleHandleW(nullptr));
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOW);
    addPath(mainSession().Queue, dir.path());
    showQueueInTable(mainState());
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(cmdAnalyze, BN_CLICKED), 0);
    while (analysisRunning()) pumpFor(20);
    pumpFor(200);

    std::atomic<bool> stop{false};
    std::atomic<bool> exited{false};
    std::atomic<double> longest{0};
    std::atomic<long> trips{0};
    std::atomic<long> over100{0};
    std::thread probe([&] {
        while (!stop) {
            const auto start = Clock::now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
            const double ms = msSince(start);
            ++trips;
            if (ms > 100) ++over100;
            if (ms > longest) longest = ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        exited = true;
    });
    const auto start = Clock::now();
    for (int r = 0; r < rows; ++r) {
        selectRow(r);
        pumpFor(perRow);
    }
    const double moving = msSince(start);
    // The last row's preview: how long until it shows.
    const auto last = Clock::now();
    while (!mainPreview()->settled() && msSince(last) < 10000) pumpFor(5);
    const double lastMs = msSince(last);
    stop = true;
    // The window answers until the probe's last message is through.
    while (!exited) pumpFor(5);
    probe.join();
    std::printf(
        "%d rows, a row every %.0f ms: %.0f ms moving; %ld WM_NULL round trips, longest %.1f ms, %ld over 100 ms; "
        "last preview %.0f ms after the last move\n",
        rows, perRow, moving, trips.load(), longest.load(), over100.load(), lastMs);
    DestroyWindow(hwnd);
    return 0;
}
