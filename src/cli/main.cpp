// quorvath-cli: queues the named paths as the window's intake does, runs the
// analysis and writes the reports. The options are in options.cpp and the
// README.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "analysis/session.h"
#include "analysis/version.h"
#include "cli/analyzer.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/pathlist.h"
#include "cli/previews.h"
#include "cli/progress.h"
#include "cli/stdio.h"
#include "cli/wildcard.h"
#include "platform/dllsearch.h"
#include "platform/file.h"
#include "platform/fileattr.h"
#include "platform/reportoutput.h"
#include "platform/text.h"
#include "reports/backgroundsink.h"
#include "reports/columns.h"
#include "reports/sink.h"
#include "reports/summaryreport.h"
#include "reports/writers.h"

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
    Intake(FileQueue& queue, WalkLimits limits) : queue_(queue), limits_(std::move(limits)) {}
    void named(const std::string& p) {
        platform::FileAttr attr;
        if (!platform::fileAttr(p, false, attr)) {
            // Still queued: the record says Error, as the window's would.
            if (warned_.insert("missing " + p).second) warn(p + ": no such file or folder");
            missing_ = true;
        }
        addPath(
            queue_, p, [this](const std::string& folder) { unlisted(folder, platform::lastErrorText()); }, {}, limits_);
    }
    void unlisted(const std::string& folder, const std::string& reason) {
        if (warned_.insert("unlisted " + folder).second) warn(folder + ": cannot list folder: " + reason);
        missing_ = true;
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
    WalkLimits limits_;
    std::unordered_set<std::string> warned_;
    bool missing_ = false;
};

enum class Format { Text, Csv, Json, Summary, Table };

constexpr const char* linkRefusal =
    "a symbolic link of another user in a sticky, world-writable folder is not followed";

// One report of the run: opened before the first record, handed each record
// as it arrives and closed at the end, so that no record is kept past its
// place in the output. A file target is written through a temporary that
// replaces it only when the report is whole; that writing, its final
// synchronisation and the renaming happen on a thread of the report's own.
class Report {
public:
    // columns: the fields of a table report (Format::Table), one per column.
    Report(const std::string& target, Format format, Reading reading, StdoutTarget& out,
           const std::vector<Column>& columns = {}, TableFormat table = TableFormat::Csv)
        : target_(target) {
        Sink* sink = &out;
        if (target != "-") {
            if (!file_.open(target)) {
                warn("cannot create " + target + ": " +
                     (file_.linkRefused() ? linkRefusal : platform::lastErrorText()));
                failed_ = true;
                return;
            }
            fileSink_ = std::make_unique<ReportOutputSink>(file_);
            sink = fileSink_.get();
            // A device or pipe is written as the records come: someone may be
            // reading it; a file written in place is copied in at the end.
            if (file_.way() == platform::ReportOutput::Way::Replace) {
                background_ = std::make_unique<BackgroundSink>(*fileSink_);
                sink = background_.get();
            }
        }
        stream_ = format == Format::Text    ? textReportStream(*sink, reading)
                  : format == Format::Csv   ? csvReportStream(*sink, reading)
                  : format == Format::Json  ? jsonReportStream(*sink)
                  : format == Format::Table ? tableReportStream(*sink, table, columns, reading, false)
                                            : summaryReportStream(*sink);
    }
    // Any thread, any time during the run: it reads only the record.
    void prepare(const Meta& m, std::string& out) const {
        if (stream_) stream_->prepare(m, out);
    }
    bool readsRecords() const { return stream_ && stream_->readsRecords(); }
    // After a failed write the rest is dropped: the status already says the
    // report is not whole.
    void add(const Meta& m, std::string_view prepared) {
        if (!failed_ && !stream_->addPrepared(m, prepared)) fail();
    }
    // Hands the end of a file report to its thread, so that the reports'
    // endings overlap; close() then waits for it.
    void beginClose() {
        if (failed_ || !background_) return;
        if (!stream_->finish()) return fail();
        background_->finish([this] { return file_.commit(); });
        closing_ = true;
    }
    // False when the report is not complete; the old file then stays.
    bool close() {
        if (failed_) return false;
        if (closing_) {
            closing_ = false;
            if (!background_->wait()) fail();
            return !failed_;
        }
        if (!stream_->finish() || (fileSink_ && !file_.commit())) fail();
        return !failed_;
    }

private:
    void fail() {
        std::string reason = platform::lastErrorText();
        if (background_) {
            // Stopped first: the thread may be writing the file.
            background_->abandon();
            if (!background_->failure().empty()) reason = background_->failure();
        }
        warn(target_ == "-" ? std::string("cannot write to standard output")
                            : "cannot write " + target_ + ": " + reason);
        failed_ = true;
        file_.discard();
    }
    std::string target_;
    platform::ReportOutput file_;
    std::unique_ptr<ReportOutputSink> fileSink_;
    std::unique_ptr<BackgroundSink> background_;
    std::unique_ptr<ReportStream> stream_;
    bool failed_ = false;
    bool closing_ = false;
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

    // The list is opened first, so that a list that cannot be read is a usage
    // error before anything is queued; its entries are queued as they are
    // read, after the arguments, and never held as a list of their own.
    std::FILE* list = nullptr;
    const auto listError = [&o](const std::string& reason) {
        return usage("cannot read " + (o.FilesFrom == "-" ? std::string("standard input") : o.FilesFrom) + ": " +
                     reason);
    };
    std::string reason;
    if (!o.FilesFrom.empty() && !(list = openPathList(o.FilesFrom, reason))) return listError(reason);

    AnalysisSession session;
    session.Analyzer = commandLineAnalyzer();
    if (o.Jobs) session.Workers = o.Jobs;

    // The reports' bytes of a file are made beside its analysis, on the
    // workers; the reports are opened once the queue is built.
    std::vector<std::unique_ptr<Report>> reports;
    std::optional<PreviewWriter> previews;
    bool recordsRead = false;
    // A file that could not be read: the run's status says so at the end.
    std::atomic<bool> unreadable{false};
    const FileAnalyzer& analyzer = session.Analyzer;
    const auto prepareReports = [&reports, &recordsRead, &unreadable](PreparedRecord& p) {
        if (p.Record.Status == "Error") unreadable.store(true, std::memory_order_relaxed);
        for (size_t i = 0; i < reports.size(); ++i) {
            reports[i]->prepare(p.Record, p.Bytes);
            p.Ends[i] = p.Bytes.size();
        }
        // Let go here, on the worker that made it, not on the thread that
        // writes the reports: moved out, since assigning an empty record
        // over it would keep its strings' buffers for the writer to free.
        if (!recordsRead) {
            const Meta gone = std::move(p.Record);
            p.Record = Meta{};
        }
    };
    const auto prepare = [&analyzer, &prepareReports](const QueuedFile& f, PreparedRecord& p) {
        p.Record = analyzeContained(analyzer, f);
        p.Walked = f.Walked;
        prepareReports(p);
    };
    FileTimeout<PreparedRecord> timeout;
    if (o.FileTimeout.count() > 0) {
        timeout.After = o.FileTimeout;
        timeout.Make = [&prepareReports](const QueuedFile& f) {
            warn(f.Path + ": " + timedOutReason);
            PreparedRecord p;
            p.Record = errorRecord(f, timedOutReason);
            p.Walked = f.Walked;
            p.TimedOut = true;
            prepareReports(p);
            return p;
        };
        timeout.OnLimit = [] {
            warn(std::to_string(RecordEngine<PreparedRecord>::maxAbandoned) +
                 " files timed out; a file that hangs from now on is waited for");
        };
    }
    // A folder or a list may queue many files: the workers start while they
    // are found. Named files alone start no more workers than they need.
    bool manyFiles = list != nullptr || o.Paths.size() >= session.Workers;
    for (const std::string& p : o.Paths) {
        platform::FileAttr attr;
        manyFiles = manyFiles || (platform::fileAttr(p, true, attr) && attr.IsFolder);
    }
    CommandLineRun analysis(session.Workers, prepare, manyFiles, std::move(timeout));
    // One folder and nothing else: its walk goes on beside the analysis and
    // hands the workers its paths as it finds them, since it yields them in
    // the run's order. (Where keys are not the bytes, the queue decides.)
    const bool walkedAlong =
        platform::pathKeyIsPath && list == nullptr && o.Paths.size() == 1 && isWalkedFolder(o.Paths[0]);

    WalkLimits limits;
    limits.Extensions = o.Extensions;
    if (o.MaxDepth) limits.MaxDepth = *o.MaxDepth;
    Intake intake(session.Queue, limits);
    if (!walkedAlong)
        for (const std::string& p : o.Paths) intake.argument(p);
    if (list && !readPathList(
                    list, o.Null, [&intake](const std::string& p) { intake.named(p); }, reason))
        return listError(reason);

    StdoutTarget out;
    const Reading reading = o.Readable ? Reading::Decoded : Reading::Raw;
    if (!o.Json.empty()) reports.push_back(std::make_unique<Report>(o.Json, Format::Json, reading, out));
    if (!o.Txt.empty()) reports.push_back(std::make_unique<Report>(o.Txt, Format::Text, reading, out));
    std::vector<Column> columns;
    for (const std::string& c : o.Columns) columns.push_back(columnNamed(c));
    if (!o.Csv.empty())
        reports.push_back(o.Columns.empty() ? std::make_unique<Report>(o.Csv, Format::Csv, reading, out)
                                            : std::make_unique<Report>(o.Csv, Format::Table, reading, out, columns,
                                                                       TableFormat::Csv));
    if (!o.Tsv.empty())
        reports.push_back(std::make_unique<Report>(o.Tsv, Format::Table, reading, out,
                                                   columns.empty() ? defaultColumns() : columns, TableFormat::Tsv));
    if (!o.Summary.empty()) reports.push_back(std::make_unique<Report>(o.Summary, Format::Summary, reading, out));

    if (!o.Previews.empty()) previews.emplace(o.Previews, o.PreviewsLimit);
    size_t position = 0;
    recordsRead = previews.has_value();
    for (const auto& r : reports) recordsRead = recordsRead || r->readsRecords();

    // Each record goes to every report in queue order, and is then let go.
    const auto onRecord = [&](const PreparedRecord& p) {
        for (size_t i = 0; i < reports.size(); ++i) reports[i]->add(p.Record, p.part(i));
        // A file that hung its analysis would hang the reading of its preview too.
        if (previews && !p.TimedOut) previews->add(position, p.Record.Path, p.Walked, p.Record.Name);
        ++position;
    };
    if (walkedAlong) {
        // Told once the walk is over, from this thread.
        std::vector<std::pair<std::string, std::string>> notListed;
        const auto walk = [&](const std::function<void(PackedPaths)>& add) {
            // Small parts first, so that the workers begin at once.
            PackedPaths part;
            size_t partSize = 64;
            walkFolder(
                o.Paths[0],
                [&](std::string_view path, WalkedPlace place) {
                    part.push_back(path, place);
                    if (part.size() < partSize) return;
                    add(std::move(part));
                    part = PackedPaths();
                    partSize = std::min<size_t>(2 * partSize, 4096);
                },
                [&](const std::string& folder) { notListed.emplace_back(folder, platform::lastErrorText()); }, {},
                limits);
            add(std::move(part));
        };
        analysis.runGrowing(walk, onRecord);
        for (const auto& [folder, reason] : notListed) intake.unlisted(folder, reason);
    } else {
        analysis.run(session.Queue, onRecord);
    }

    bool ok = !previews || previews->ok();
    for (const auto& r : reports) r->beginClose();
    for (const auto& r : reports) ok = r->close() && ok;
    if (!out.finish() && ok) {
        warn("cannot write to standard output");
        ok = false;
    }
    const int status = !ok ? ReportFailed : intake.missing() || unreadable.load() ? PathMissing : Done;
    if (analysis.abandoned() > 0) {
        // A thread given up on may still be inside a read, with the reports'
        // writers and the run in its reach: the process ends here, its
        // outputs flushed, without destroying what that thread might use.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

}  // namespace

#ifdef _WIN32
// The wide entry point: arguments arrive as UTF-16, every character intact,
// whatever the code page.
int wmain(int argc, wchar_t** argv) {
    platform::restrictDllSearch();
    prepareStdio();
    platform::removeTemporariesOnStop();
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
    // A hostile file's text (an inflated PNG chunk, a PDF string) is held in
    // buffers of up to a few MiB. glibc raises its threshold for mapping a
    // buffer of its own to the size of the last one freed, after which such
    // buffers stay in the freeing thread's heap, and every worker's heap kept
    // the high point of the files it read (227 MiB for a folder of hostile
    // PNGs at eight workers). A fixed threshold returns each at once: those
    // folders peak lower than with one heap for all threads (71 against 81
    // MiB, 124 against 135 MiB for eight crafted PDFs), and the workers no
    // longer queue for that one heap's lock on small files.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    prepareStdio();
    // A report to a pipe whose reader has gone fails with EPIPE and says so,
    // rather than ending the run with the other reports' temporaries left.
    std::signal(SIGPIPE, SIG_IGN);
    platform::removeTemporariesOnStop();
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
