#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "analysis/engine.h"
#include "analysis/meta.h"
#include "analysis/queue.h"

// The state a front end works on: the queue, the records of the last run and
// the run under way, if any. The window and the command-line front end each
// own one; everything here is used from the owner's thread only, the workers
// reaching nothing but their engine.
class AnalysisSession {
public:
    FileQueue Queue;
    // The last run's records, in queue order; during a run, those delivered so far.
    std::vector<Meta> Records;
    // Called from collect() and analyzeAll() on the owner's thread: new
    // records arrived (a run dropped the old ones first), and the status
    // text at the end of a run.
    std::function<void()> OnRecordsChanged;
    std::function<void(const std::string&)> OnStatus;
    // The seam through which tests make one file's analysis throw or wait.
    FileAnalyzer Analyzer = analyzeQueued;
    unsigned Workers = defaultWorkers();

    AnalysisSession() = default;
    AnalysisSession(const AnalysisSession&) = delete;
    AnalysisSession& operator=(const AnalysisSession&) = delete;

    // Sorts the queue, drops the last run's records and starts analysing the
    // queue in the background. onReady, called on a worker thread, only
    // signals that collect() has something to do.
    void start(std::function<void()> onReady = nullptr);
    // The same over the queued files that have no record yet: the records
    // of the others stay, and at the end all are in queue order again. The
    // number of files it analyses (0: nothing to do, and no run starts).
    size_t startMissing(std::function<void()> onReady = nullptr);
    bool running() const { return engine_ != nullptr; }
    // Moves the records completed since the last call into Records. When the
    // run has ended, releases it, reports the end through OnStatus and
    // returns true.
    bool collect();
    // Stops the run after the files in progress; the records so far stay.
    void cancel();
    // Waits until the run ends or the timeout passes; true when it has ended.
    bool wait(std::chrono::milliseconds timeout);
    // Files finished and files in the run (0 and 0 when none runs).
    size_t done() const;
    size_t total() const;
    // The run has ended and only collect() remains to be called.
    bool ended() const;

    // A whole run on this thread's behalf: start, wait, collect.
    void analyzeAll();
    // Empties the queue and the records; not during a run.
    void clear();

    // "Analyzing 1,234 of 20,066 file(s)..."
    std::string progressText() const;

private:
    std::unique_ptr<AnalysisEngine> engine_;
    size_t runTotal_ = 0;
    // The records kept from before the run; its own come after them.
    size_t kept_ = 0;
};

// 20066 as "20,066".
std::string groupThousands(size_t n);
