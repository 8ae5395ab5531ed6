#pragma once
#include <chrono>
#include <functional>
#include <utility>

#include "analysis/meta.h"
#include "analysis/packedpaths.h"
#include "analysis/queuedfile.h"
#include "analysis/recordengine.h"

// What the run calls for each path: analyzeQueued, or a stand-in in tests.
using FileAnalyzer = std::function<Meta(const QueuedFile& f)>;

// The record of one file: the analyzer's result, or, when it throws, the
// fall-back record (path, name, empty Info, Error) that keeps the fault to
// this file alone.
Meta analyzeContained(const FileAnalyzer& analyzer, const QueuedFile& f);

// The record of a file whose analysis did not end: path, name, empty Info,
// Error with reason as its message.
Meta errorRecord(const QueuedFile& f, const char* reason);

// What a file whose analysis outlived the run's file timeout is recorded as.
constexpr const char* timedOutReason = "analysis timed out";

// Workers a run uses unless told otherwise. Most of a file's time is spent
// waiting for the file system (a cold disk, a share), so more workers than
// cores keep more requests outstanding.
unsigned defaultWorkers();

// The engine of the analysis run: the records are Meta, and a fault inside
// the analyzer stays with its file (analyzeContained).
class AnalysisEngine : public RecordEngine<Meta> {
public:
    // A file still in analysis fileTimeout after it started gets the
    // timed-out record (zero: files are waited for, however long).
    AnalysisEngine(PackedPaths paths, unsigned workers, FileAnalyzer analyzer, std::function<void()> onReady,
                   bool heldUntilTaken = false, std::chrono::milliseconds fileTimeout = {})
        : RecordEngine<Meta>(
              std::move(paths), workers,
              [analyzer = std::move(analyzer)](const QueuedFile& f) { return analyzeContained(analyzer, f); },
              std::move(onReady), heldUntilTaken, {},
              {fileTimeout, [](const QueuedFile& f) { return errorRecord(f, timedOutReason); }, {}}) {}
};

extern template class RecordEngine<Meta>;
