// Drops a folder of generated files onto the real window and prints the time
// from the drop message to the rebuilt table, once fresh and once again with
// every path already queued. With --table it queues the folder without the
// window and times the table rebuild alone (showQueueInTable), once into an empty
// table and once over the full one.
//   bench_drop [FILES] [FOLDER]           (default 20000 files, 200 per subfolder)
//   bench_drop --table [FILES] [FOLDER]   (default 50000 files)
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/session.h"
#include "app/table.h"
#include "app/window.h"
#include "platform/widepath_win.h"
#include "win/support/drop.h"

namespace {

double timedDrop(HWND hwnd, const std::wstring& folder) {
    const auto start = std::chrono::steady_clock::now();
    SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(fixtures::dropOf({folder})), 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename F>
double timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long rowCount() { return static_cast<long>(SendMessageW(hwndList, LVM_GETITEMCOUNT, 0, 0)); }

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
    const double fresh = timedDrop(hwnd, tree.wstring());
    const size_t queued = mainSession().Queue.size();
    const long rows = rowCount();
    const double again = timedDrop(hwnd, tree.wstring());
    std::printf("drop of %ld files: %zu queued, %ld rows in %.3f s; the same drop again: %.3f s\n", count, queued, rows,
                fresh, again);
    DestroyWindow(hwnd);
    return 0;
}
