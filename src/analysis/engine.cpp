#include "analysis/engine.h"

#include <algorithm>
#include <system_error>

#include "platform/path.h"

Meta analyzeContained(const FileAnalyzer& analyzer, const QueuedFile& f) {
    try {
        return analyzer(f);
    } catch (...) {
        Meta m;
        m.Path = f.Path;
        m.Name = platform::lastElement(f.Path);
        m.Status = "Error";
        m.Error = "analysis failed";
        return m;
    }
}

unsigned defaultWorkers() {
    // Over 20,000 small cached files on two cores, 8 workers took 2.4-3.1 s
    // where 1 took 4.4-5.6 s and 16 no less than 8: the waits, not the
    // parsing, set the pace. Past 16 only memory grows.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(2 * cores, 8u, 16u);
}

AnalysisEngine::AnalysisEngine(PackedPaths paths, unsigned workers, FileAnalyzer analyzer,
                               std::function<void()> onReady, bool heldUntilTaken)
    : paths_(std::move(paths)),
      analyzer_(std::move(analyzer)),
      onReady_(std::move(onReady)),
      window_(std::max<size_t>(64, 16 * static_cast<size_t>(std::max(1u, workers)))),
      heldUntilTaken_(heldUntilTaken),
      slots_(window_),
      filled_(window_, 0) {
    const size_t count = std::min<size_t>(std::max(1u, workers), paths_.size());
    {
        // The constructor holds one place of its own until every thread is
        // started, so that an early finisher cannot end the run.
        const std::lock_guard lock(mutex_);
        workersLeft_ = count + 1;
    }
    size_t started = 0;
    threads_.reserve(count);
    for (; started < count; ++started) {
        try {
            threads_.emplace_back([this] {
                work();
                leave(1);
            });
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for still finish the list
        }
    }
    // Not even one: the list is analysed here, on the caller's thread.
    if (count > 0 && started == 0) {
        heldUntilTaken_ = false;  // no one could take before the list is done
        work();
        leave(1);
        ++started;
    }
    leave(count - started + 1);
}

AnalysisEngine::~AnalysisEngine() {
    cancel();
    for (std::thread& t : threads_) t.join();
}

void AnalysisEngine::cancel() {
    {
        const std::lock_guard lock(mutex_);
        cancel_ = true;
    }
    room_.notify_all();
}

bool AnalysisEngine::take(std::vector<Meta>& out) {
    bool ended;
    {
        const std::lock_guard lock(mutex_);
        for (Meta& m : ready_) out.push_back(std::move(m));
        taken_ += ready_.size();
        ready_.clear();
        notifyPending_ = false;
        ended = finished_;
    }
    if (heldUntilTaken_) room_.notify_all();
    return ended;
}

bool AnalysisEngine::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, timeout, [this] { return finished_; });
}

size_t AnalysisEngine::done() const {
    const std::lock_guard lock(mutex_);
    return done_;
}

bool AnalysisEngine::finished() const {
    const std::lock_guard lock(mutex_);
    return finished_;
}

bool AnalysisEngine::cancelled() const {
    const std::lock_guard lock(mutex_);
    return cancel_;
}

void AnalysisEngine::work() {
    for (;;) {
        size_t index;
        {
            std::unique_lock lock(mutex_);
            room_.wait(lock, [this] {
                return cancel_ || next_ >= paths_.size() || next_ < (heldUntilTaken_ ? taken_ : delivered_) + window_;
            });
            if (cancel_ || next_ >= paths_.size()) break;
            index = next_++;
        }
        // The one string of this path the run makes, while its file is analysed.
        const std::string path(paths_[index]);
        Meta m = analyzeContained(analyzer_, {path, paths_.walked(index)});
        bool notify = false;
        {
            const std::lock_guard lock(mutex_);
            slots_[index % window_] = std::move(m);
            filled_[index % window_] = 1;
            ++done_;
            while (delivered_ < next_ && filled_[delivered_ % window_]) {
                const size_t slot = delivered_ % window_;
                ready_.push_back(std::move(slots_[slot]));
                slots_[slot] = Meta{};
                filled_[slot] = 0;
                ++delivered_;
            }
            if (!ready_.empty() && !notifyPending_) notify = notifyPending_ = true;
        }
        room_.notify_all();
        if (notify && onReady_) onReady_();
    }
}

void AnalysisEngine::leave(size_t places) {
    bool last = false;
    {
        const std::lock_guard lock(mutex_);
        workersLeft_ -= places;
        if (workersLeft_ == 0) {
            // Every claimed file has finished, so every record is in ready_.
            last = finished_ = notifyPending_ = true;
        }
    }
    if (!last) return;
    ended_.notify_all();
    // Always: an owner may have let an earlier signal pass without taking.
    if (onReady_) onReady_();
}
