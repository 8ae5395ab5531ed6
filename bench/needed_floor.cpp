// The least work any implementation of the extraction rules must do over the
// benchmark corpus, without memory-mapping: walk the tree as bench_floor does,
// then per file open, fstat, read exactly the byte ranges the parsers must step
// on (one pread per range, from the corpus generator's ranges.txt), pass once
// over a PDF's prefix looking for '/', and close. Files the generator did not
// write (its own lists) get their 16-byte head, as bench_floor reads it.
//   bench_needed [--threads T] CORPUS [PATH...]   (PATHs default to CORPUS)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "floor_walk.h"

namespace {

struct Range {
    uint64_t Offset;
    uint64_t Length;
};

struct Plan {
    bool ScanSlashes = false;
    std::vector<Range> Ranges;
};

// The generator names every file uniquely (fileNNNNN.KIND), so the name alone
// finds its plan without resolving paths, which would cost system calls.
std::string lastElement(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::unordered_map<std::string, Plan> readPlans(const std::string& corpus) {
    std::unordered_map<std::string, Plan> plans;
    std::ifstream in(corpus + "/ranges.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, list;
        fields >> kind >> list;
        std::string path;
        std::getline(fields >> std::ws, path);
        Plan plan;
        plan.ScanSlashes = kind == "pdf";
        std::istringstream items(list);
        std::string item;
        while (std::getline(items, item, ',')) {
            const size_t plus = item.find('+');
            plan.Ranges.push_back({std::stoull(item.substr(0, plus)), std::stoull(item.substr(plus + 1))});
        }
        plans.emplace(lastElement(path), std::move(plan));
    }
    return plans;
}

void walk(const std::string& root, std::vector<std::string>& files) {
    walkRegularFiles(root, [&files](const std::string& path) { files.push_back(path); });
}

struct Totals {
    uint64_t Bytes = 0;
    uint64_t Slashes = 0;
};

void visit(const std::string& path, const Plan* plan, std::vector<unsigned char>& buf, Totals& t) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return;
    }
    static const Plan headOnly{false, {{0, 16}}};
    if (!plan) plan = &headOnly;
    for (const Range& r : plan->Ranges) {
        if (buf.size() < r.Length) buf.resize(r.Length);
        const ssize_t n = pread(fd, buf.data(), r.Length, static_cast<off_t>(r.Offset));
        if (n <= 0) continue;
        t.Bytes += static_cast<uint64_t>(n);
        if (plan->ScanSlashes) {
            const unsigned char* p = buf.data();
            const unsigned char* end = p + n;
            while ((p = static_cast<const unsigned char*>(std::memchr(p, '/', end - p)))) {
                ++t.Slashes;
                ++p;
            }
        }
    }
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    unsigned threads = 1;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--threads") == 0) {
        threads = static_cast<unsigned>(std::max(1, std::atoi(argv[i + 1])));
        i += 2;
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: bench_needed [--threads T] CORPUS [PATH...]\n");
        return 2;
    }
    const std::string corpus = argv[i++];
    const auto plans = readPlans(corpus);

    std::vector<std::string> files;
    if (i >= argc) walk(corpus, files);
    for (; i < argc; ++i) {
        struct stat st {};
        if (lstat(argv[i], &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            walk(argv[i], files);
        else
            files.push_back(argv[i]);
    }

    std::atomic<size_t> next{0};
    std::vector<Totals> totals(threads);
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < threads; ++w) {
        pool.emplace_back([&, w] {
            std::vector<unsigned char> buf;
            for (size_t k; (k = next.fetch_add(1)) < files.size();) {
                const auto it = plans.find(lastElement(files[k]));
                visit(files[k], it == plans.end() ? nullptr : &it->second, buf, totals[w]);
            }
        });
    }
    for (auto& th : pool) th.join();
    Totals sum;
    for (const Totals& t : totals) {
        sum.Bytes += t.Bytes;
        sum.Slashes += t.Slashes;
    }
    std::printf("%zu files, %llu bytes read, %llu slashes, %u thread(s)\n", files.size(),
                static_cast<unsigned long long>(sum.Bytes), static_cast<unsigned long long>(sum.Slashes), threads);
    return 0;
}
