// quorvath-cli [--txt FILE|-] [--csv FILE|-] PATH...
// Queues the paths as the window's intake does, runs the analysis and writes
// the reports in the window's formats.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "analysis/queue.h"
#include "platform/file.h"
#include "platform/fileattr.h"
#include "reports/sink.h"
#include "reports/writers.h"

namespace {

int usage(const char* msg) {
    std::fprintf(stderr, "quorvath-cli: %s\nusage: quorvath-cli [--txt FILE|-] [--csv FILE|-] PATH...\n", msg);
    return 2;
}

using Writer = bool (*)(const std::vector<Meta>&, Sink&);

// Writes one report to target ("-" is standard output). On failure the
// partial file is removed and a message goes to standard error.
bool writeReport(const std::string& target, Writer writer) {
    if (target == "-") {
        StdoutSink out;
        if (writer(metas, out)) return true;
        std::fprintf(stderr, "quorvath-cli: cannot write to standard output\n");
        return false;
    }
    platform::OutputFile file;
    if (!file.create(target)) {
        const std::string reason = platform::lastErrorText();
        std::fprintf(stderr, "quorvath-cli: cannot create %s: %s\n", target.c_str(), reason.c_str());
        return false;
    }
    FileSink sink(file);
    bool ok = writer(metas, sink);
    std::string reason = ok ? "" : platform::lastErrorText();
    if (!file.close() && ok) {
        ok = false;
        reason = platform::lastErrorText();
    }
    if (!ok) {
        std::fprintf(stderr, "quorvath-cli: cannot write %s: %s\n", target.c_str(), reason.c_str());
        // Only a partial ordinary file is removed, never a device such as /dev/full.
        platform::FileAttr attr;
        if (platform::fileAttr(target, false, attr) && attr.IsRegular) platform::removeFile(target);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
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
    if (!txt.empty()) ok = writeReport(txt, writeTextReport) && ok;
    if (!csv.empty()) ok = writeReport(csv, writeCsvReport) && ok;
    return ok ? 0 : 1;
}
