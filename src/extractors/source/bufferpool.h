#pragma once
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// Buffers of one size, lent to one reader at a time and at most one per core
// at once; a reader past that waits for one to come back. Kept from file to
// file, as fresh memory would cost a page fault per 4 KiB of every file, and
// never zero-filled, as every use overwrites what it reads; pages never
// written cost nothing.
class BufferPool {
public:
    class Lease {
    public:
        Lease(BufferPool& owner, std::unique_ptr<char[]> buf) : owner_(owner), buf_(std::move(buf)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { owner_.giveBack(std::move(buf_)); }
        char* data() const { return buf_.get(); }

    private:
        BufferPool& owner_;
        std::unique_ptr<char[]> buf_;
    };

    explicit BufferPool(size_t bufferSize);
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // A buffer of bufferSize bytes, waiting while every one is lent.
    Lease take();

private:
    void giveBack(std::unique_ptr<char[]> buf);

    const size_t bufferSize_;
    const size_t limit_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<char[]>> idle_;
    size_t lent_ = 0;
};
