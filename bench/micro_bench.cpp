// Micro-benchmarks of the extractors, the formatting helpers and the queue's
// duplicate test. Inputs come from the test fixture builders, so a benchmark
// parses what the tests check.
//   bench_micro [--benchmark_filter=REGEX] ...
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analysis/format.h"
#include "analysis/queue.h"
#include "extractors/extractors.h"
#include "support/fixtures.h"
#include "support/id3_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/office_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/png_fixtures.h"
#include "support/riff_fixtures.h"

using namespace fixtures;

namespace {

void parseBytes(benchmark::State& state, void (*parse)(Reader&, Info&), const Bytes& file) {
    for (auto _ : state) {
        MemoryReader r(file);
        Info info;
        parse(r, info);
        benchmark::DoNotOptimize(info);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

void BM_parseJPEG(benchmark::State& state) { parseBytes(state, parseJPEG, buildCameraJpeg(true)); }
void BM_parsePNG(benchmark::State& state) { parseBytes(state, parsePNG, buildTextPng()); }
void BM_parseMP3(benchmark::State& state) { parseBytes(state, parseMP3, taggedMp3(4)); }
void BM_parseRIFF(benchmark::State& state) { parseBytes(state, parseRIFF, pcmWav()); }

// The information dictionary at the front, then stream-like noise up to the
// given size: every search scans the whole prefix (up to the 4 MiB bound), and
// noise, as compressed streams are, holds the searched bytes ('/') often.
void BM_parsePDF(benchmark::State& state) {
    Bytes file = infoDictPdf();
    const size_t size = static_cast<size_t>(state.range(0));
    uint32_t x = 2463534242u;
    while (file.size() < size) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        file.push_back(static_cast<uint8_t>(x));
    }
    parseBytes(state, parsePDF, file);
}

void BM_parseOffice(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.path("doc.docx");
    writeFile(path, buildDocx());
    for (auto _ : state) {
        Info info;
        parseOffice(path, info);
        benchmark::DoNotOptimize(info);
    }
}

void BM_fmtBytes(benchmark::State& state) {
    const int64_t values[] = {0, 1023, 1536, 1048575, 5'000'000, 3'000'000'000, INT64_MAX};
    for (auto _ : state)
        for (int64_t v : values) benchmark::DoNotOptimize(fmtBytes(v));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 7);
}

void BM_summaryMeta(benchmark::State& state) {
    Info info;
    const auto jpeg = buildCameraJpeg(true);
    MemoryReader r(jpeg);
    parseJPEG(r, info);
    info["Title"] = "Quarterly report";
    info["Producer"] = "Printer 1.0";
    for (auto _ : state) benchmark::DoNotOptimize(summaryMeta(info));
}

// Paths shaped like those a folder walk queues.
std::vector<std::string> queuedPaths(size_t n) {
    std::vector<std::string> paths;
    paths.reserve(n);
    for (size_t i = 0; i < n; ++i)
        paths.push_back("/home/user/Pictures/" + std::to_string(i / 10000) + "/" + std::to_string(i / 100 % 100) +
                        "/IMG_" + std::to_string(i) + ".JPG");
    return paths;
}

// Appending N distinct paths: one duplicate test per path, each a miss.
void BM_queueAppend(benchmark::State& state) {
    const std::vector<std::string> paths = queuedPaths(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        FileQueue q;
        for (const std::string& p : paths) benchmark::DoNotOptimize(q.append(p));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The same paths offered again: every duplicate test is a hit.
void BM_queueDuplicate(benchmark::State& state) {
    const std::vector<std::string> paths = queuedPaths(static_cast<size_t>(state.range(0)));
    FileQueue q;
    for (const std::string& p : paths) q.append(p);
    for (auto _ : state)
        for (const std::string& p : paths) benchmark::DoNotOptimize(q.append(p));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_parseJPEG);
BENCHMARK(BM_parsePNG);
BENCHMARK(BM_parseMP3);
BENCHMARK(BM_parseRIFF);
BENCHMARK(BM_parsePDF)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_parseOffice);
BENCHMARK(BM_fmtBytes);
BENCHMARK(BM_summaryMeta);
BENCHMARK(BM_queueAppend)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_queueDuplicate)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
