// Bytes fetched and CPU time of parsePDF per file, as the analysis reads a
// file (the opening page first): the raw reading alone, and both readings.
//   bench_pdf_bytes [--repeat N] PATH...   (folders are walked)
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "extractors/extractors.h"
#include "platform/file.h"

namespace {

// User plus system time of the whole process, in seconds. Time spent waiting for the disk is not
// in it, and only the difference between two calls is used.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Bytes fetched by one parse of path; both readings when decoded is set.
uint64_t parseOnce(const std::string& path, bool decoded) {
    platform::InputFile in;
    // A file that cannot be opened, or whose head cannot be read, yields 0 bytes.
    if (!in.open(path)) return 0;
    FileReader reader(in);
    if (reader.readHead() < 0) return 0;
    Info raw, dec;
    if (decoded)
        parsePDF(reader, raw, dec);
    else
        parsePDF(reader, raw);
    return reader.bytesFetched();
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            // atoi gives 0 for text that is no number, so the lower bound of 1 keeps the later
            // division by repeat valid.
            repeat = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file() && e.path().extension() == ".pdf") files.push_back(e.path().string());
        } else {
            // A path named directly is taken whatever its extension; only the folder walk filters
            // on .pdf, and that test is case-sensitive.
            files.push_back(p.string());
        }
    }
    // Directory iteration has no fixed order, so sorting makes runs over the same files
    // comparable.
    std::sort(files.begin(), files.end());
    uint64_t rawBytes = 0, bothBytes = 0, maxExtra = 0;
    for (const std::string& f : files) {
        const uint64_t raw = parseOnce(f, false), both = parseOnce(f, true);
        rawBytes += raw;
        bothBytes += both;
        maxExtra = std::max(maxExtra, both - raw);
    }
    double cpu[2] = {0, 0};
    // The two modes alternate within each round, so a slow drift of the machine falls on both.
    // cpu[0] gathers the raw reading, cpu[1] both readings.
    for (int r = 0; r < repeat; ++r)
        for (int mode = 0; mode < 2; ++mode) {
            const double start = cpuSeconds();
            for (const std::string& f : files) parseOnce(f, mode == 1);
            cpu[mode] += cpuSeconds() - start;
        }
    // With no files the divisor becomes 1, so the averages print as 0.
    const double n = files.empty() ? 1.0 : static_cast<double>(files.size());
    // For example, 0.5 s over 5 rounds of 100 files is 0.001 s, printed as 1000.0 us per file.
    std::printf("%zu PDFs\nraw reading:   %llu bytes fetched, %.1f us CPU per file\n", files.size(),
                static_cast<unsigned long long>(rawBytes), cpu[0] / repeat / n * 1e6);
    std::printf("both readings: %llu bytes fetched, %.1f us CPU per file\n", static_cast<unsigned long long>(bothBytes),
                cpu[1] / repeat / n * 1e6);
    std::printf("extra per PDF: %.1f bytes mean, %llu max\n", static_cast<double>(bothBytes - rawBytes) / n,
                static_cast<unsigned long long>(maxExtra));
    return 0;
}
