#include "cli/progress.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds redrawEvery(250);

class ProgressLine {
public:
    void draw(size_t done, size_t total, Clock::time_point started) {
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

// Report buffers of written records, for the workers to fill again: the
// writer then frees none (a free of another thread's memory waits for that
// thread's heap) and a worker allocates none once the run is going.
class BufferShelf {
public:
    void put(std::vector<PreparedRecord>& written) {
        const std::lock_guard lock(mutex_);
        for (PreparedRecord& r : written)
            if (shelf_.size() < maxKept && r.Bytes.capacity() <= maxSize) shelf_.push_back(std::move(r.Bytes));
    }
    std::string get() {
        std::string s;
        const std::lock_guard lock(mutex_);
        if (!shelf_.empty()) {
            s = std::move(shelf_.back());
            shelf_.pop_back();
        }
        s.clear();
        return s;
    }

private:
    // A few MiB at most; a large buffer (a hostile file's) is let go.
    static constexpr size_t maxKept = 2048, maxSize = 4096;
    std::mutex mutex_;
    std::vector<std::string> shelf_;
};

}  // namespace

void analyzeWithProgress(AnalysisSession& session, const RecordPreparer& prepare,
                         const std::function<void(const PreparedRecord&)>& onRecord) {
    const bool showProgress = isatty(fileno(stderr)) != 0;
    const Clock::time_point started = Clock::now();
    ProgressLine line;
    // The engine is driven here rather than through the session, which keeps
    // every record for the window's table: each batch is handed on and let go.
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    session.Queue.sortByBytes();
    BufferShelf shelf;
    RecordEngine<PreparedRecord> engine(
        session.Queue.takePaths(), session.Workers,
        [&](const QueuedFile& f) {
            PreparedRecord p;
            p.Bytes = shelf.get();
            prepare(f, p);
            return p;
        },
        [&] {
            const std::lock_guard lock(mutex);
            pending = true;
            wake.notify_one();
        },
        true, heldBytes);
    std::vector<PreparedRecord> batch;
    Clock::time_point drawn = started;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, redrawEvery, [&] { return pending; });
            pending = false;
        }
        const bool ended = engine.take(batch);
        if (!batch.empty()) {
            // The records may go to the same terminal: the line steps aside.
            line.erase();
            if (onRecord)
                for (const PreparedRecord& r : batch) onRecord(r);
            shelf.put(batch);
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
