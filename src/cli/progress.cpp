#include "cli/progress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "analysis/session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds redrawEvery(250);

class ProgressLine {
public:
    void draw(size_t done, size_t total, Clock::time_point started) {
        // The rate is the average since the start: 500 files after 2 seconds show as 250 files/s.
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        std::string line = "\r" + groupThousands(done) + " of " + groupThousands(total) + " file(s), " +
                           groupThousands(static_cast<size_t>(std::llround(rate))) + " files/s";
        // Blanks over whatever a longer line left behind.
        const size_t length = line.size();
        if (length < width_) line.append(width_ - length, ' ');
        width_ = length;
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    void erase() {
        // Nothing is written if no line was drawn, which keeps a redirected standard error empty.
        if (width_ == 0) return;
        std::fputs(("\r" + std::string(width_, ' ') + "\r").c_str(), stderr);
        std::fflush(stderr);
        width_ = 0;
    }

private:
    size_t width_ = 0;
};

// What a record waiting to be written holds: its report bytes, and the
// record itself where an output still reads it.
size_t heldBytes(const PreparedRecord& p) {
    const Meta& m = p.Record;
    size_t n =
        sizeof p + p.Bytes.capacity() + m.Path.size() + m.Name.size() + m.Type.size() + m.MIME.size() + m.Error.size();
    for (const ::Info* info : {&m.Info, &m.Decoded})
        for (const auto& [key, value] : *info) n += key.size() + value.size();
    return n;
}

}  // namespace

void BufferShelf::put(std::vector<PreparedRecord>& written) {
    const std::lock_guard lock(mutex_);
    for (PreparedRecord& r : written)
        if (shelf_.size() < maxKept && r.Bytes.capacity() <= maxSize) shelf_.push_back(std::move(r.Bytes));
}

std::string BufferShelf::get() {
    // Taken a few at a time into the worker's own stash: one lock a record,
    // shared by sixteen workers and the writer, was the most contended in the
    // run. The stash is the shelf's and the thread holds only a plain pointer
    // to it: on MinGW-w64 a thread_local with a destructor may crash at thread
    // exit (its storage can be freed before the destructor runs).
    struct Mine {
        uint64_t Shelf;
        std::vector<std::string>* Stash;
    };
    thread_local Mine mine{0, nullptr};
    if (mine.Shelf != id_) {
        const std::lock_guard lock(mutex_);
        stashes_.push_back(std::make_unique<std::vector<std::string>>());
        mine = {id_, stashes_.back().get()};
    }
    std::vector<std::string>& stash = *mine.Stash;
    if (stash.empty()) {
        const std::lock_guard lock(mutex_);
        const size_t n = std::min(shelf_.size(), takenAtOnce);
        for (size_t i = shelf_.size() - n; i < shelf_.size(); ++i) stash.push_back(std::move(shelf_[i]));
        shelf_.resize(shelf_.size() - n);
    }
    std::string s;
    if (!stash.empty()) {
        s = std::move(stash.back());
        stash.pop_back();
    }
    s.clear();
    return s;
}

uint64_t BufferShelf::nextId() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

CommandLineRun::CommandLineRun(unsigned workers, RecordPreparer prepare, bool early,
                               FileTimeout<PreparedRecord> timeout)
    : workers_(workers), prepare_(std::move(prepare)), timeout_(std::move(timeout)) {
    if (early) makeEngine(std::nullopt);
}

RecordEngine<PreparedRecord>& CommandLineRun::makeEngine(std::optional<PackedPaths> paths) {
    const auto make = [this](const QueuedFile& f) {
        PreparedRecord p;
        p.Bytes = shelf_.get();
        prepare_(f, p);
        return p;
    };
    const auto onReady = [this] {
        const std::lock_guard lock(mutex_);
        pending_ = true;
        wake_.notify_one();
    };
    // Records not yet written count against the engine's window, by their
    // bytes as well, so that a slow reader holds the run back.
    if (paths) return engine_.emplace(std::move(*paths), workers_, make, onReady, true, heldBytes, timeout_);
    return engine_.emplace(workers_, make, onReady, true, heldBytes, timeout_);
}

void CommandLineRun::run(FileQueue& queue, const std::function<void(const PreparedRecord&)>& onRecord) {
    const Clock::time_point started = Clock::now();
    // The engine is driven here rather than through a session, which keeps
    // every record for the window's table: each batch is handed on and let go.
    queue.sortByBytes();
    if (engine_)
        engine_->start(queue.takePaths());
    else
        makeEngine(queue.takePaths());
    handOn(onRecord, started);
}

void CommandLineRun::runGrowing(const ListFiller& fill, const std::function<void(const PreparedRecord&)>& onRecord) {
    const Clock::time_point started = Clock::now();
    RecordEngine<PreparedRecord>& engine = engine_ ? *engine_ : makeEngine(std::nullopt);
    engine.start(PackedPaths(), true);
    std::thread filler([&] {
        fill([&engine](PackedPaths part) { engine.add(std::move(part)); });
        engine.endList();
    });
    handOn(onRecord, started);
    filler.join();
}

void CommandLineRun::handOn(const std::function<void(const PreparedRecord&)>& onRecord, Clock::time_point started) {
    const bool showProgress = isatty(fileno(stderr)) != 0;
    ProgressLine line;
    RecordEngine<PreparedRecord>& engine = *engine_;
    std::vector<PreparedRecord> batch;
    Clock::time_point drawn = started;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, redrawEvery, [this] { return pending_; });
            pending_ = false;
        }
        const bool ended = engine.take(batch);
        if (!batch.empty()) {
            // The records may go to the same terminal: the line steps aside.
            line.erase();
            if (onRecord)
                for (const PreparedRecord& r : batch) onRecord(r);
            shelf_.put(batch);
            batch.clear();
        }
        if (ended) break;
        if (showProgress && Clock::now() - drawn >= redrawEvery) {
            line.draw(engine.done(), engine.total(), started);
            drawn = Clock::now();
        }
    }
    line.erase();
}
