#pragma once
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

// Workers a run uses unless told otherwise. Most of a file's time is spent
// waiting for the file system (a cold disk, a share), so more workers than
// cores keep more requests outstanding.
unsigned defaultWorkers();

// The engine of the analysis run: the records are Meta, and a fault inside
// the analyzer stays with its file (analyzeContained).
class AnalysisEngine : public RecordEngine<Meta> {
public:
    AnalysisEngine(PackedPaths paths, unsigned workers, FileAnalyzer analyzer, std::function<void()> onReady,
                   bool heldUntilTaken = false)
        : RecordEngine<Meta>(
              std::move(paths), workers,
              [analyzer = std::move(analyzer)](const QueuedFile& f) { return analyzeContained(analyzer, f); },
              std::move(onReady), heldUntilTaken) {}
};

extern template class RecordEngine<Meta>;
