/*
 * Gathers written text into blocks and passes them to another sink on a background thread, so that
 * a producer is held up by slow output only once the queue is full. Small writes collect in held_;
 * a full block moves through hand into waiting_, and run takes blocks off in order and writes them
 * with the lock released. The queue, the spare buffers and the end flags are shared under mutex_,
 * while held_ is touched on the caller's side only. Callers write, then call finish and wait, or
 * abandon to drop what is queued.
 */
#include "reports/backgroundsink.h"

#include <system_error>
#include <utility>

#include "platform/file.h"

BackgroundSink::BackgroundSink(Sink& out) : out_(out) {}

BackgroundSink::~BackgroundSink() { stop(); }

bool BackgroundSink::write(const char* data, size_t len) {
    held_.append(data, len);
    return held_.size() < piece ? ok_.load() : hand(held_);
}

bool BackgroundSink::take(std::string& s) {
    // What is held goes first, so that the order stays.
    if (!held_.empty() || s.size() < piece) {
        // With 1 byte held, an s of piece bytes is appended and goes on as one block of piece + 1.
        const bool passed = write(s);
        s.clear();
        return passed;
    }
    return hand(s);
}

bool BackgroundSink::hand(std::string& from) {
    std::unique_lock lock(mutex_);
    // A failure also ends the wait, so a producer does not stay stuck behind a full queue.
    changed_.wait(lock, [this] { return waiting_.size() < maxWaiting || !ok_; });
    if (ok_) waiting_.push_back(std::move(from));
    from.clear();
    if (!spare_.empty()) {
        from = std::move(spare_.back());
        spare_.pop_back();
    }
    if (!ok_) return false;
    start(lock);
    return true;
}

void BackgroundSink::finish(std::function<bool()> last) {
    std::unique_lock lock(mutex_);
    // Does not wait for room, so waiting_ can reach maxWaiting + 1 here.
    if (!held_.empty()) waiting_.push_back(std::move(held_));
    held_.clear();
    last_ = std::move(last);
    finishing_ = true;
    start(lock);
}

void BackgroundSink::start(std::unique_lock<std::mutex>& lock) {
    if (thread_.joinable()) {
        changed_.notify_all();
        return;
    }
    try {
        thread_ = std::thread([this] {
            std::unique_lock own(mutex_);
            run(own, true);
        });
    } catch (const std::system_error&) {
        // No thread to be had: what is handed over is written here, now.
        run(lock, false);
    }
}

// Needs finish first: done_ is set only once run sees finishing_.
bool BackgroundSink::wait() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_; });
    }
    stop();
    return ok_;
}

void BackgroundSink::abandon() {
    {
        const std::lock_guard lock(mutex_);
        waiting_.clear();
    }
    stop();
}

void BackgroundSink::stop() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, so the thread cannot miss it between testing its condition and
        // falling asleep.
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::string BackgroundSink::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

void BackgroundSink::run(std::unique_lock<std::mutex>& lock, bool ownThread) {
    for (;;) {
        if (ownThread) changed_.wait(lock, [this] { return !waiting_.empty() || finishing_ || stopping_; });
        if (!waiting_.empty()) {
            std::string next = std::move(waiting_.front());
            waiting_.pop_front();
            // After a failure or a stop, blocks are still taken off but not written.
            const bool wanted = ok_ && !stopping_;
            lock.unlock();
            // Asked here, on the thread that failed: the reason is per thread.
            const bool written = !wanted || out_.write(next);
            const std::string reason = written ? std::string() : platform::lastErrorText();
            next.clear();
            lock.lock();
            if (!written && ok_) failure_ = reason, ok_ = false;
            if (spare_.size() < maxWaiting) spare_.push_back(std::move(next));
            changed_.notify_all();
            continue;
        }
        // Tested before stopping_, so done_ is set even when a stop skips last_.
        if (finishing_) {
            if (ok_ && !stopping_ && last_) {
                const std::function<bool()> last = std::move(last_);
                lock.unlock();
                const bool committed = last();
                const std::string reason = committed ? std::string() : platform::lastErrorText();
                lock.lock();
                if (!committed && ok_) failure_ = reason, ok_ = false;
            }
            done_ = true;
            changed_.notify_all();
            return;
        }
        if (stopping_ || !ownThread) return;
    }
}
