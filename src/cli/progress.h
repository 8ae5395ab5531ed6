#pragma once
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/meta.h"
#include "analysis/queue.h"
#include "analysis/recordengine.h"

// A record as the command line hands it on: the reports' bytes, made on the
// worker that analysed the file, and the record itself where an output still
// reads it (the summary, the previews); otherwise it is let go there.
struct PreparedRecord {
    Meta Record;
    WalkedPlace Walked;     // how the analysis opened it, for what reads the file again
    bool TimedOut = false;  // given up on: nothing reads the file again
    // The reports' bytes one after another, in one allocation: report i's
    // end at Ends[i]. A run writes at most one report of each of the five kinds.
    std::string Bytes;
    std::array<size_t, 5> Ends{};
    std::string_view part(size_t i) const {
        const size_t from = i == 0 ? 0 : Ends[i - 1];
        return std::string_view(Bytes).substr(from, Ends[i] - from);
    }
};
// Fills p for the file f; p.Bytes comes empty, with room from an earlier record.
using RecordPreparer = std::function<void(const QueuedFile& f, PreparedRecord& p)>;

// Report buffers of written records, for the workers to fill again: the
// writer then frees none (a free of another thread's memory waits for that
// thread's heap) and a worker allocates none once the run is going.
class BufferShelf {
public:
    void put(std::vector<PreparedRecord>& written);
    std::string get();

private:
    // A few MiB at most; a large buffer (a hostile file's) is let go.
    static constexpr size_t maxKept = 2048, maxSize = 4096, takenAtOnce = 32;
    static uint64_t nextId();
    // Tells this shelf from an earlier one at the same address.
    const uint64_t id_ = nextId();
    std::mutex mutex_;
    std::vector<std::string> shelf_;
    // Each worker's own few buffers, found through a pointer of its thread.
    std::vector<std::unique_ptr<std::vector<std::string>>> stashes_;
};

// The command line's analysis run. With early, the workers start when it is
// made and wait while the queue is built, so that their start-up overlaps a
// long intake (a folder walk, a list); otherwise run() starts as many as the
// queue needs.
class CommandLineRun {
public:
    // prepare makes each file's record on a worker thread (it must not throw).
    // With a timeout, a file given up on gets the record it makes.
    CommandLineRun(unsigned workers, RecordPreparer prepare, bool early, FileTimeout<PreparedRecord> timeout = {});
    // Analyses the queue to its end. While standard error is a terminal it
    // shows a progress line there (files done of total, files per second),
    // redrawn in place a few times a second and erased at the end; otherwise
    // it writes nothing. Each record goes to onRecord, in queue order, soon
    // after it completes, and is not kept; the queue is handed to the run
    // (it is empty afterwards).
    void run(FileQueue& queue, const std::function<void(const PreparedRecord&)>& onRecord);
    // The same for a list that fill builds, on a thread of its own, while the
    // records are handed on: it passes each part, in list order, to add. The
    // list must come in the order a queue sorted by bytes would have.
    using ListFiller = std::function<void(const std::function<void(PackedPaths part)>& add)>;
    void runGrowing(const ListFiller& fill, const std::function<void(const PreparedRecord&)>& onRecord);

    // Workers given up on for files that timed out: their threads cannot be
    // joined, so the process must end without destroying this run.
    size_t abandoned() const { return engine_ ? engine_->abandoned() : 0; }

private:
    void handOn(const std::function<void(const PreparedRecord&)>& onRecord,
                std::chrono::steady_clock::time_point started);
    RecordEngine<PreparedRecord>& makeEngine(std::optional<PackedPaths> paths);

    const unsigned workers_;
    const RecordPreparer prepare_;
    const FileTimeout<PreparedRecord> timeout_;
    BufferShelf shelf_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    // Last, so that its workers stop before what they use goes.
    std::optional<RecordEngine<PreparedRecord>> engine_;
};
