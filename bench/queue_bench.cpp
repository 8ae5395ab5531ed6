// Queues a generated tree of files and prints the time it took.
//   bench_queue [FILES] [FOLDER]   (default 100000 files under a temporary folder)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/queue.h"

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 100000;
    const std::filesystem::path root =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "quorvath-bench-queue";
    // 100 files per folder, 100 folders per level: a tree a few levels deep.
    if (!std::filesystem::exists(root / "done")) {
        for (long i = 0; i < count; ++i) {
            const auto dir = root / std::to_string(i / 10000) / std::to_string(i / 100 % 100);
            if (i % 100 == 0) std::filesystem::create_directories(dir);
            std::ofstream(dir / ("file" + std::to_string(i) + ".txt"));
        }
        std::ofstream(root / "done");
    }
    FileQueue files;
    const auto start = std::chrono::steady_clock::now();
    addPath(files, root.string());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("queued %zu paths in %.3f s (%.2f us per path)\n", files.size(), seconds,
                seconds * 1e6 / static_cast<double>(files.size()));
    return 0;
}
