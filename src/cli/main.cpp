// quorvath-cli [--txt FILE|-] [--csv FILE|-] [--jobs N] PATH...
// Queues the paths as the window's intake does, runs the analysis and writes
// the reports in the window's formats.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/session.h"
#include "cli/progress.h"
#include "reports/reportfile.h"
#include "reports/sink.h"

namespace {

int usage(const char* msg) {
    std::fprintf(stderr, "quorvath-cli: %s\nusage: quorvath-cli [--txt FILE|-] [--csv FILE|-] [--jobs N] PATH...\n", msg);
    return 2;
}

// Writes one report to target ("-" is standard output). On failure a
// message goes to standard error.
bool writeReport(const std::string& target, ReportKind kind, const std::vector<Meta>& metas) {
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

bool parseJobs(const std::string& text, unsigned& jobs) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned n = static_cast<unsigned>(std::stoul(text));
    if (n < 1 || n > 256) return false;
    jobs = n;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string txt, csv;
    std::vector<std::string> paths;
    AnalysisSession session;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!optionsDone && (a == "--txt" || a == "--csv")) {
            if (i + 1 >= argc) return usage(("missing file after " + a).c_str());
            (a == "--txt" ? txt : csv) = argv[++i];
        } else if (!optionsDone && a == "--jobs") {
            if (i + 1 >= argc || !parseJobs(argv[++i], session.Workers))
                return usage("--jobs needs a number of workers from 1 to 256");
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

    for (const std::string& p : paths) addPath(session.Queue, p);
    analyzeWithProgress(session);

    bool ok = true;
    if (!txt.empty()) ok = writeReport(txt, ReportKind::Text, session.Records) && ok;
    if (!csv.empty()) ok = writeReport(csv, ReportKind::Csv, session.Records) && ok;
    return ok ? 0 : 1;
}
