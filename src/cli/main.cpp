// quorvath-cli [--txt FILE|-] [--csv FILE|-] PATH...
// Queues the paths as the window's intake does, runs the analysis and writes
// the reports in the window's formats.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "analysis/queue.h"
#include "platform/dllsearch.h"
#include "reports/reportfile.h"
#include "reports/sink.h"

namespace {

int usage(const char* msg) {
    std::fprintf(stderr, "quorvath-cli: %s\nusage: quorvath-cli [--txt FILE|-] [--csv FILE|-] PATH...\n", msg);
    return 2;
}

// Writes one report to target ("-" is standard output). On failure a
// message goes to standard error.
bool writeReport(const std::string& target, ReportKind kind) {
    if (target == "-") {
        StdoutSink out;
        if (reportWriter(kind, metas, out)) return true;
        std::fprintf(stderr, "quorvath-cli: cannot write to standard output\n");
        return false;
    }
    std::string reason;
    switch (writeReportFile(target, kind, metas, reason)) {
    case WriteResult::Written:
        return true;
    case WriteResult::NotCreated:
        std::fprintf(stderr, "quorvath-cli: cannot create %s: %s\n", target.c_str(), reason.c_str());
        return false;
    case WriteResult::NotWritten:
        std::fprintf(stderr, "quorvath-cli: cannot write %s: %s\n", target.c_str(), reason.c_str());
        return false;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    platform::restrictDllSearch();
    std::string txt, csv;
    std::vector<std::string> paths;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!optionsDone && (a == "--txt" || a == "--csv")) {
            if (i + 1 >= argc) return usage(("missing file after " + a).c_str());
            (a == "--txt" ? txt : csv) = argv[++i];
        } else if (!optionsDone && a == "--") {
            optionsDone = true;
        } else if (!optionsDone && a.size() > 1 && a[0] == '-') {
            return usage(("unknown option " + a).c_str());
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty()) return usage("no path given");
    if (txt.empty() && csv.empty()) txt = "-";

    for (const std::string& p : paths) addPath(p);
    analyzeAll();

    bool ok = true;
    if (!txt.empty()) ok = writeReport(txt, ReportKind::Text) && ok;
    if (!csv.empty()) ok = writeReport(csv, ReportKind::Csv) && ok;
    return ok ? 0 : 1;
}
