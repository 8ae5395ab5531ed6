#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "reports/sink.h"

// Gathers what is written into pieces of some 64 KiB and passes them on to
// another sink on a thread of its own, in order, for a target that nobody
// reads before the report is whole (a temporary that replaces the report).
// The bytes of a run's reports then reach the page cache beside the
// analysis rather than on the thread that hands out the records, and the
// reports' final synchronisation and renaming (run by finish()) overlap.
// flush() holds the bytes: a flush per JSON line would only cost a system
// call per record.
class BackgroundSink final : public Sink {
public:
    // out is written only on the sink's thread, from the first full piece
    // (or finish()) until wait() or abandon() returns.
    explicit BackgroundSink(Sink& out);
    ~BackgroundSink() override;
    BackgroundSink(const BackgroundSink&) = delete;
    BackgroundSink& operator=(const BackgroundSink&) = delete;

    using Sink::write;
    // False once a write to out has failed; what follows is dropped.
    bool write(const char* data, size_t len) override;
    bool take(std::string& s) override;
    bool flush() override { return ok_; }
    // Passes on what is held and then runs last on the thread (a commit),
    // unless a write failed. Once; then wait().
    void finish(std::function<bool()> last);
    // Waits for everything finish() handed over; true when every write and
    // last succeeded, else failure() says why.
    bool wait();
    // Stops after the piece being written; what is held is dropped.
    void abandon();
    // The system's reason for the failed write or last, as it said it then.
    std::string failure() const;

private:
    // Queues what from holds and gives from an emptied buffer of an earlier piece.
    bool hand(std::string& from);
    void start(std::unique_lock<std::mutex>& lock);
    // Writes what is handed over; on its own thread until stopped, otherwise
    // what is there now.
    void run(std::unique_lock<std::mutex>& lock, bool ownThread);
    void stop();

    static constexpr size_t piece = 64 * 1024;
    // Pieces waiting for the thread: a slow disk holds the run back at this.
    static constexpr size_t maxWaiting = 8;
    Sink& out_;
    std::string held_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;
    std::vector<std::string> spare_;  // written pieces, for held_ again
    std::function<bool()> last_;
    bool finishing_ = false;
    bool stopping_ = false;
    bool done_ = false;           // everything handed over is written, last has run
    std::atomic<bool> ok_{true};  // set false under the mutex, with failure_
    std::string failure_;
    std::thread thread_;
};
