// The least work any metadata tool must do over a tree: list every folder,
// stat each file, open it, read its first 16 bytes and close it. The runner
// times quorvath-cli against this over the same files in the same sitting.
//   bench_floor PATH...   (folders are walked; files are visited as they are)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "floor_walk.h"

namespace {

struct Totals {
    uint64_t Files = 0;
    uint64_t Bytes = 0;
    uint64_t Sum = 0;  // folds the bytes read, so the reads have a visible effect
};

void visitFile(const std::string& path, Totals& t) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    unsigned char head[16];
    const ssize_t n = read(fd, head, sizeof head);
    close(fd);
    ++t.Files;
    if (n <= 0) return;
    t.Bytes += static_cast<uint64_t>(n);
    for (ssize_t i = 0; i < n; ++i) t.Sum = t.Sum * 31 + head[i];
}

void walk(const std::string& root, Totals& t) {
    walkRegularFiles(root, [&t](const std::string& path) { visitFile(path, t); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_floor PATH...\n");
        return 2;
    }
    Totals t;
    for (int i = 1; i < argc; ++i) {
        struct stat st {};
        if (lstat(argv[i], &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            walk(argv[i], t);
        else
            visitFile(argv[i], t);
    }
    std::printf("%llu files, %llu bytes read (check %llx)\n", static_cast<unsigned long long>(t.Files),
                static_cast<unsigned long long>(t.Bytes), static_cast<unsigned long long>(t.Sum));
    return 0;
}
