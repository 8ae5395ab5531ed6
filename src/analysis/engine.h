#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/meta.h"
#include "analysis/packedpaths.h"
#include "analysis/queuedfile.h"

// What the run calls for each path: analyzeQueued, or a stand-in in tests.
using FileAnalyzer = std::function<Meta(const QueuedFile& f)>;

// The record of one file: the analyzer's result, or, when it throws, the
// fall-back record (path, name, empty Info, Error) that keeps the fault to
// this file alone.
Meta analyzeContained(const FileAnalyzer& analyzer, const QueuedFile& f);

// Workers a run uses unless told otherwise. Most of a file's time is spent
// waiting for the file system (a cold disk, a share), so more workers than
// cores keep more requests outstanding.
unsigned defaultWorkers();

// Analyses a list of paths on a pool of worker threads and hands the records
// out in list order as they complete. The workers touch nothing but the paths,
// the analyzer and the engine's own buffers; the owner learns of new records
// through onReady, which runs on a worker thread and must only signal (post a
// message, wake a waiter). After one call the next comes only once take()
// has run, so a slow owner is never flooded; the end of the run is always
// signalled.
class AnalysisEngine {
public:
    // With heldUntilTaken, records waiting to be taken count against the
    // window too, so that an owner slower than the workers (a report written
    // to a slow pipe) holds back the run instead of gathering its records.
    AnalysisEngine(PackedPaths paths, unsigned workers, FileAnalyzer analyzer, std::function<void()> onReady,
                   bool heldUntilTaken = false);
    // Cancels and waits for the files in progress.
    ~AnalysisEngine();
    AnalysisEngine(const AnalysisEngine&) = delete;
    AnalysisEngine& operator=(const AnalysisEngine&) = delete;

    // No worker starts another file; the files in progress finish. Since files
    // are claimed in order, the records then form a prefix of the list.
    void cancel();
    // Appends the records completed in list order since the last call; true
    // once the run has ended and every record it made has been handed out.
    bool take(std::vector<Meta>& out);
    // Waits until the run ends or the timeout passes; true when it has ended.
    bool wait(std::chrono::milliseconds timeout);

    size_t done() const;
    size_t total() const { return paths_.size(); }
    // The run has ended; take() hands out what is left.
    bool finished() const;
    bool cancelled() const;

private:
    void work();
    // A worker (or the constructor's own place) is done; the last one ends the run.
    void leave(size_t places);

    const PackedPaths paths_;
    const FileAnalyzer analyzer_;
    const std::function<void()> onReady_;
    // Records finished past a slower file wait here; a worker claims no file
    // further than this ahead of the first unfinished one, so memory stays
    // bounded whatever one slow file holds up.
    const size_t window_;
    bool heldUntilTaken_;

    mutable std::mutex mutex_;
    std::condition_variable room_;   // a slot in the window came free, or cancel
    std::condition_variable ended_;  // the last worker left
    std::vector<Meta> slots_;
    std::vector<char> filled_;
    std::vector<Meta> ready_;  // in list order, not yet taken
    size_t next_ = 0;          // the next file to claim
    size_t delivered_ = 0;     // files before this one are in ready_ or taken
    size_t taken_ = 0;         // files before this one are taken
    size_t done_ = 0;
    size_t workersLeft_ = 0;
    bool cancel_ = false;
    bool finished_ = false;
    bool notifyPending_ = false;
    std::vector<std::thread> threads_;
};
