// quorvath-cli: queues the named paths as the window's intake does, runs the
// analysis and writes the reports. The options are in options.cpp and the
// README.
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "analysis/session.h"
#include "analysis/version.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/pathlist.h"
#include "cli/progress.h"
#include "cli/stdio.h"
#include "cli/wildcard.h"
#include "platform/dllsearch.h"
#include "platform/file.h"
#include "platform/fileattr.h"
#include "platform/text.h"
#include "reports/jsonreport.h"
#include "reports/reportfile.h"

namespace {

#ifdef _WIN32
constexpr bool windowsConventions = true;
#else
constexpr bool windowsConventions = false;
#endif

enum ExitStatus { Done = 0, ReportFailed = 1, UsageError = 2, PathMissing = 3 };

int usage(const std::string& message) {
    warn(message);
    std::fputs(usageHint, stderr);
    return UsageError;
}

// Queues the paths the user named and says on standard error which of them
// do not exist and which folders cannot be listed.
class Intake {
public:
    explicit Intake(FileQueue& queue) : queue_(queue) {}
    void named(const std::string& p) {
        platform::FileAttr attr;
        if (!platform::fileAttr(p, false, attr)) {
            // Still queued: the record says Error, as the window's would.
            if (warned_.insert("missing " + p).second) warn(p + ": no such file or folder");
            missing_ = true;
        }
        addPath(queue_, p, [this](const std::string& folder) {
            const std::string reason = platform::lastErrorText();
            if (warned_.insert("unlisted " + folder).second) warn(folder + ": cannot list folder: " + reason);
            missing_ = true;
        });
    }
    // A command-line argument: on Windows, a pattern that names no file is
    // matched against its folder, as the shell does elsewhere.
    void argument(const std::string& a) {
        platform::FileAttr attr;
        if (windowsConventions && hasWildcard(a) && !platform::fileAttr(a, false, attr)) {
            const std::vector<std::string> matches = expandWildcard(a);
            if (matches.empty()) {
                warn(a + ": no match");
                missing_ = true;
            }
            for (const std::string& m : matches) named(m);
            return;
        }
        named(a);
    }
    bool missing() const { return missing_; }

private:
    FileQueue& queue_;
    std::unordered_set<std::string> warned_;
    bool missing_ = false;
};

// Writes the text or CSV report to target. On failure a message goes to
// standard error.
bool writeReport(const std::string& target, ReportKind kind, const std::vector<Meta>& metas, Reading reading,
                 StdoutTarget& out) {
    if (target == "-") {
        if (writeReportFor(kind, metas, out, reading)) return true;
        warn("cannot write to standard output");
        return false;
    }
    std::string reason;
    switch (writeReportFile(target, kind, metas, reason, reading)) {
    case WriteResult::Written: return true;
    case WriteResult::NotCreated: warn("cannot create " + target + ": " + reason); return false;
    case WriteResult::NotWritten: warn("cannot write " + target + ": " + reason); return false;
    }
    return false;
}

// The JSON Lines target, open for the whole run so that records stream.
class JsonTarget {
public:
    JsonTarget(const std::string& target, StdoutTarget& out) : target_(target) {
        if (target == "-") {
            sink_ = &out;
        } else if (file_.create(target)) {
            fileSink_ = std::make_unique<FileSink>(file_);
            sink_ = fileSink_.get();
        } else {
            warn("cannot create " + target + ": " + platform::lastErrorText());
            failed_ = true;
        }
    }
    // One record, as soon as it is complete. After a failed write the rest is
    // dropped: the status already says the report is not whole.
    void record(const Meta& m) {
        if (failed_) return;
        if (!writeJsonRecord(m, *sink_)) fail();
    }
    // False when the report is not complete. A partial file is removed, as the
    // other reports' are.
    bool close() {
        if (file_.isOpen() && !file_.close() && !failed_) fail();
        if (failed_ && fileSink_) {
            platform::FileAttr attr;
            if (platform::fileAttr(target_, false, attr) && attr.IsRegular) platform::removeFile(target_);
        }
        return !failed_;
    }

private:
    void fail() {
        warn(target_ == "-" ? std::string("cannot write to standard output")
                            : "cannot write " + target_ + ": " + platform::lastErrorText());
        failed_ = true;
    }
    std::string target_;
    platform::OutputFile file_;
    std::unique_ptr<FileSink> fileSink_;
    Sink* sink_ = nullptr;
    bool failed_ = false;
};

int run(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    if (!parseOptions(args, windowsConventions, o, error)) return usage(error);
    if (o.Help) return printOut(usageText) ? Done : ReportFailed;
    if (o.Version)
        return printOut(std::string("quorvath-cli (Quorvath Metadata Analyzer) ") + quorvathVersion + "\n")
                   ? Done
                   : ReportFailed;

    std::vector<std::string> listed;
    if (!o.FilesFrom.empty()) {
        std::string reason;
        if (!readPathList(o.FilesFrom, o.Null, listed, reason))
            return usage("cannot read " + (o.FilesFrom == "-" ? std::string("standard input") : o.FilesFrom) + ": " +
                         reason);
    }

    AnalysisSession session;
    if (o.Jobs) session.Workers = o.Jobs;
    Intake intake(session.Queue);
    for (const std::string& p : o.Paths) intake.argument(p);
    for (const std::string& p : listed) intake.named(p);

    StdoutTarget out;
    std::unique_ptr<JsonTarget> json;
    if (!o.Json.empty()) json = std::make_unique<JsonTarget>(o.Json, out);

    // Each record goes out as the run delivers it, in queue order, so that a
    // long run streams.
    analyzeWithProgress(session, [&](const Meta& m) {
        if (json) json->record(m);
    });

    bool ok = true;
    if (json) ok = json->close() && ok;
    const Reading reading = o.Decoded ? Reading::Decoded : Reading::Raw;
    if (!o.Txt.empty()) ok = writeReport(o.Txt, ReportKind::Text, session.Records, reading, out) && ok;
    if (!o.Csv.empty()) ok = writeReport(o.Csv, ReportKind::Csv, session.Records, reading, out) && ok;
    if (!out.finish() && ok) {
        warn("cannot write to standard output");
        ok = false;
    }
    if (!ok) return ReportFailed;
    return intake.missing() ? PathMissing : Done;
}

}  // namespace

#ifdef _WIN32
// The wide entry point: arguments arrive as UTF-16, every character intact,
// whatever the code page.
int wmain(int argc, wchar_t** argv) {
    platform::restrictDllSearch();
    prepareStdio();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(platform::utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    return run(args);
}

// The C runtime expands no patterns of its own: the expansion above keeps byte
// order and reports a pattern that matches nothing.
extern "C" {
int _dowildcard = 0;
}
#else
int main(int argc, char** argv) {
    platform::restrictDllSearch();
#ifdef __GLIBC__
    // glibc gives every thread a heap of its own, and each keeps the high
    // point of the files its thread read: with eight workers a folder of
    // hostile PNGs peaked at 227 MiB, against 162 MiB with one. One heap for
    // all, as Windows' process heap is, kept it at 170 MiB at no measurable
    // cost in time.
    mallopt(M_ARENA_MAX, 1);
#endif
    prepareStdio();
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
