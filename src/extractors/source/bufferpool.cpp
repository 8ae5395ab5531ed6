/*
 * Lends buffers of one size: take waits until fewer than limit_ are out, then reuses an idle one
 * or allocates, and giveBack wakes one waiter.
 */
#include "extractors/source/bufferpool.h"

#include <algorithm>
#include <thread>

// hardware_concurrency may return 0, and with that limit take would wait forever.
BufferPool::BufferPool(size_t bufferSize)
    : bufferSize_(bufferSize), limit_(std::max(1u, std::thread::hardware_concurrency())) {}

BufferPool::Lease BufferPool::take() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return lent_ < limit_; });
    ++lent_;
    if (idle_.empty()) return Lease(*this, std::make_unique_for_overwrite<char[]>(bufferSize_));
    std::unique_ptr<char[]> buf = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(buf));
}

void BufferPool::giveBack(std::unique_ptr<char[]> buf) {
    {
        const std::lock_guard lock(mutex_);
        idle_.push_back(std::move(buf));
        --lent_;
    }
    freed_.notify_one();
}
