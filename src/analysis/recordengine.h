#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/packedpaths.h"
#include "analysis/queuedfile.h"
#include "platform/workerthread.h"

// What a run does with a file whose analysis has not finished After its start
// (a read that never returns, on a stalled mount): the file gets the record
// Make makes, and its worker, which cannot be stopped inside the read, is
// given up on and replaced. Off while After is zero.
template <class Record>
struct FileTimeout {
    std::chrono::milliseconds After{0};
    std::function<Record(const QueuedFile& f)> Make;
    // Once, on the engine's watching thread, when maxAbandoned workers have
    // been given up on: files that hang after that are waited for.
    std::function<void()> OnLimit;
};

// Makes a record of each path of a list on a pool of worker threads and hands
// the records out in list order as they complete. The workers touch nothing
// but the paths, the maker and the engine's own buffers; the owner learns of new records
// through onReady, which runs on a worker thread and must only signal (post a
// message, wake a waiter). After one call the next comes only once take()
// has run, so a slow owner is never flooded; the end of the run is always
// signalled.
template <class Record>
class RecordEngine {
public:
    // Makes the record of one file on a worker thread; it must not throw.
    using Maker = std::function<Record(const QueuedFile& f)>;
    // The bytes a record holds, roughly.
    using Weigher = std::function<size_t(const Record&)>;
    // With heldUntilTaken, records waiting to be taken count against the
    // window too, so that an owner slower than the workers (a report written
    // to a slow pipe) holds back the run instead of gathering its records.
    // With a weigher as well, the window holds four times as many records
    // (an owner woken a little late then finds the workers still busy), as
    // long as those not yet taken hold less than heldBudget bytes.
    RecordEngine(PackedPaths paths, unsigned workers, Maker make, std::function<void()> onReady,
                 bool heldUntilTaken = false, Weigher weigh = {}, FileTimeout<Record> timeout = {});
    // Starts the workers now, idle until start() hands them the list, so that
    // their start-up overlaps the building of the list (a folder walk).
    RecordEngine(unsigned workers, Maker make, std::function<void()> onReady, bool heldUntilTaken = false,
                 Weigher weigh = {}, FileTimeout<Record> timeout = {});
    // Once, after the second constructor. With more, the list grows while
    // the workers go through it: add() appends in list order and endList()
    // says it is whole (the run cannot end before).
    void start(PackedPaths paths, bool more = false);
    void add(PackedPaths paths);
    void endList();
    // Cancels and waits for the files in progress. Workers given up on are
    // left running (detached); they touch nothing of the engine's when their
    // file returns, but the maker must stay usable until then or the process
    // must end first.
    ~RecordEngine();
    RecordEngine(const RecordEngine&) = delete;
    RecordEngine& operator=(const RecordEngine&) = delete;

    // No worker claims another file; the files claimed finish (a worker
    // claims several at once only while its files take microseconds each).
    // Since files are claimed in order, the records then form a prefix of the list.
    void cancel();
    // Appends the records completed in list order since the last call; true
    // once the run has ended and every record it made has been handed out.
    bool take(std::vector<Record>& out);
    // Waits until the run ends or the timeout passes; true when it has ended.
    bool wait(std::chrono::milliseconds timeout);

    size_t done() const;
    // The paths handed in so far.
    size_t total() const;
    // The run has ended; take() hands out what is left.
    bool finished() const;
    bool cancelled() const;
    // Workers given up on for a file that timed out.
    size_t abandoned() const;

    // The most workers given up on in one run: each may hold a thread, its
    // stack and an open file for as long as its read hangs.
    static constexpr size_t maxAbandoned = 64;

private:
    using Clock = std::chrono::steady_clock;
    // A worker's file in progress, as the watching thread sees it. state is
    // 0 while idle, i + 1 while file i is made and gaveUp once given up on;
    // whoever moves it from i + 1 (the worker done, or the watcher) owns the
    // record's slot. Shared, since a worker given up on may outlive the engine.
    struct Watch {
        static constexpr size_t gaveUp = ~size_t{0};
        std::atomic<size_t> state{0};
        std::atomic<Clock::rep> started{0};
        size_t claimFirst = 0, claimEnd = 0;  // under the lock
    };
    // False when the worker was given up on: it must then touch nothing of
    // the engine's. first and count: a claim it takes over.
    bool work(const std::shared_ptr<Watch>& watch = nullptr, size_t first = 0, size_t count = 0);
    // Under the lock: marks the claim's records filled and hands on those in order.
    void handIn(std::unique_lock<std::mutex>& lock, size_t first, size_t count);
    // The watching thread: gives up on files past their time.
    void watchFiles();
    // Under the lock: file i, in progress on watch's worker, gets its
    // timed-out record and the rest of the claim goes to a new worker.
    void giveUp(std::unique_lock<std::mutex>& lock, const Watch& watch, size_t i);
    std::unique_lock<std::mutex> lockBriefly() const;
    // Worker k: starts workers 2k + 1 and 2k + 2, then works.
    void runWorker(size_t k);
    // The most files a worker may claim at once now; called under the lock.
    size_t claimLimit() const;
    // Whether n more files may be claimed within the window; under the lock.
    bool roomFor(size_t n) const {
        return next_ + n <= (heldUntilTaken_ ? taken_ : delivered_) + window_ && heldBytes_ < heldBudget;
    }
    // A worker (or the constructor's own place) is done; the last one ends the run.
    void leave(size_t places);
    // Under the lock: every path has been claimed and no more come.
    bool listEnded() const { return listDone_ && next_ >= listed_; }
    // With no thread started, the caller's thread goes through the list.
    void workHere();

    // The list as it was handed in, part after part; a part stays where it
    // is while later ones are added, so a worker reads its claim unlocked.
    std::deque<PackedPaths> parts_;
    std::vector<size_t> partEnds_;  // list position after each part
    size_t listed_ = 0;             // paths handed in
    size_t claimPart_ = 0;          // the part holding next_
    bool listDone_ = false;         // no part comes after these
    bool workAtEnd_ = false;        // no thread could be started: endList() works
    // Shared with the workers, since one given up on may return after the engine has gone.
    const std::shared_ptr<const Maker> make_;
    const size_t workers_;
    static constexpr size_t maxClaim = 16;
    static constexpr std::chrono::microseconds fastFile{50};
    static constexpr size_t heldBudget = size_t{64} << 20;
    const std::function<void()> onReady_;
    const Weigher weigh_;
    // Records finished past a slower file wait here; a worker claims no file
    // further than this ahead of the first unfinished one, so memory stays
    // bounded whatever one slow file holds up.
    const size_t window_;
    bool heldUntilTaken_;

    mutable std::mutex mutex_;
    std::condition_variable room_;   // room for a claim, the list, or cancel came
    std::condition_variable ended_;  // the last worker left
    std::vector<Record> slots_;
    std::vector<char> filled_;
    std::vector<size_t> weights_;  // of the records in slots_
    std::vector<Record> ready_;    // in list order, not yet taken
    size_t heldBytes_ = 0;         // weighed, in slots_ and ready_
    size_t readyBytes_ = 0;        // weighed, in ready_
    size_t next_ = 0;              // the next file to claim
    size_t delivered_ = 0;         // files before this one are in ready_ or taken
    size_t taken_ = 0;             // files before this one are taken
    size_t done_ = 0;
    size_t workersLeft_ = 0;
    size_t waiting_ = 0;  // workers waiting for room
    bool cancel_ = false;
    bool started_ = false;  // the list is in
    bool finished_ = false;
    bool notifyPending_ = false;
    // Worker k is started by worker (k - 1) / 2, which sets threads_[k].
    std::vector<std::thread> threads_;
    size_t threadsAsked_ = 0;

    const FileTimeout<Record> timeout_;
    // Under the lock: worker k's at k, then the replacements' in order.
    std::vector<std::shared_ptr<Watch>> watches_;
    // Started by the watching thread; read by the destructor once it is gone.
    std::vector<std::thread> replacements_;
    std::thread watcher_;
    std::condition_variable watcherWake_;
    bool stopWatching_ = false;
    size_t abandoned_ = 0;
};

template <class Record>
RecordEngine<Record>::RecordEngine(PackedPaths paths, unsigned workers, Maker make, std::function<void()> onReady,
                                   bool heldUntilTaken, Weigher weigh, FileTimeout<Record> timeout)
    : RecordEngine(static_cast<unsigned>(std::min<size_t>(std::max(1u, workers), paths.size())), std::move(make),
                   std::move(onReady), heldUntilTaken, std::move(weigh), std::move(timeout)) {
    start(std::move(paths));
}

template <class Record>
RecordEngine<Record>::RecordEngine(unsigned workers, Maker make, std::function<void()> onReady, bool heldUntilTaken,
                                   Weigher weigh, FileTimeout<Record> timeout)
    : make_(std::make_shared<const Maker>(std::move(make))),
      workers_(std::max(1u, workers)),
      onReady_(std::move(onReady)),
      weigh_(heldUntilTaken ? std::move(weigh) : Weigher{}),
      window_(std::max<size_t>(64, (weigh_ ? 64 : 16) * static_cast<size_t>(std::max(1u, workers)))),
      heldUntilTaken_(heldUntilTaken),
      slots_(window_),
      filled_(window_, 0),
      weights_(window_, 0),
      threadsAsked_(workers),
      timeout_(timeout.Make ? std::move(timeout) : FileTimeout<Record>{}) {
    ready_.reserve(window_);
    if (timeout_.After.count() > 0) {
        watches_.reserve(threadsAsked_ + maxAbandoned);
        for (size_t k = 0; k < threadsAsked_; ++k) watches_.push_back(std::make_shared<Watch>());
    }
    {
        // start() holds one place of its own until the list is in, and a
        // worker those of the workers it is to start until it has, so that
        // an early finisher cannot end the run.
        const std::lock_guard lock(mutex_);
        workersLeft_ = threadsAsked_ + 1;
    }
    // The caller starts the first worker only, and each worker starts two
    // more before it begins: sixteen threads started one after another by
    // one thread took a millisecond, and far longer once the first ones kept
    // every core busy.
    threads_.resize(threadsAsked_);
    if (threadsAsked_ > 0) {
        try {
            threads_[0] = std::thread([this] { runWorker(0); });
        } catch (const std::system_error&) {
            threads_.clear();  // none: start() works on the caller's thread
        }
    }
    if (timeout_.After.count() > 0 && !threads_.empty()) {
        try {
            watcher_ = std::thread([this] { watchFiles(); });
        } catch (const std::system_error&) {
            // Without it the run waits for every file, as with no timeout.
        }
    }
}

template <class Record>
void RecordEngine<Record>::runWorker(size_t k) {
    platform::prepareWorkerThread();
    for (const size_t child : {2 * k + 1, 2 * k + 2}) {
        if (child >= threadsAsked_) break;
        bool stop;
        {
            // A short list may be done before the last ones would start.
            const std::lock_guard lock(mutex_);
            stop = cancel_ || (started_ && listEnded());
        }
        if (!stop) {
            try {
                threads_[child] = std::thread([this, child] { runWorker(child); });
                continue;
            } catch (const std::system_error&) {
                // Fewer threads than asked for still finish the list.
            }
        }
        // The places of the workers this one would have started and theirs.
        size_t places = 0;
        for (size_t lo = child, hi = child; lo < threadsAsked_; lo = 2 * lo + 1, hi = 2 * hi + 2)
            places += std::min(hi, threadsAsked_ - 1) - lo + 1;
        leave(places);
    }
    std::shared_ptr<Watch> watch;
    if (timeout_.After.count() > 0) {
        // The watcher may be adding replacements' watches meanwhile.
        const std::lock_guard lock(mutex_);
        watch = watches_[k];
    }
    // One given up on has handed its place in the run to its replacement.
    if (work(watch)) leave(1);
}

template <class Record>
void RecordEngine<Record>::start(PackedPaths paths, bool more) {
    {
        const std::lock_guard lock(mutex_);
        listed_ = paths.size();
        partEnds_.push_back(listed_);
        parts_.push_back(std::move(paths));
        listDone_ = !more;
        started_ = true;
    }
    room_.notify_all();
    // The workers account for the places they could not fill.
    if (!threads_.empty()) {
        leave(1);
        return;
    }
    if (more && threadsAsked_ > 0) {
        workAtEnd_ = true;  // the caller adds the rest first
        return;
    }
    workHere();
}

template <class Record>
void RecordEngine<Record>::add(PackedPaths paths) {
    if (paths.empty()) return;
    {
        const std::lock_guard lock(mutex_);
        listed_ += paths.size();
        partEnds_.push_back(listed_);
        parts_.push_back(std::move(paths));
    }
    room_.notify_all();
}

template <class Record>
void RecordEngine<Record>::endList() {
    {
        const std::lock_guard lock(mutex_);
        listDone_ = true;
    }
    room_.notify_all();
    if (workAtEnd_) workHere();
}

template <class Record>
void RecordEngine<Record>::workHere() {
    // Not even one thread: the list is analysed here, on the caller's thread.
    if (threadsAsked_ > 0) {
        heldUntilTaken_ = false;  // no one could take before the list is done
        work();
    }
    leave(threadsAsked_ + 1);
}

template <class Record>
size_t RecordEngine<Record>::total() const {
    const std::lock_guard lock(mutex_);
    return listed_;
}

template <class Record>
RecordEngine<Record>::~RecordEngine() {
    cancel();
    const auto gaveUpOn = [this](size_t w) {
        return w < watches_.size() && watches_[w]->state.load() == Watch::gaveUp;
    };
    if (watcher_.joinable()) {
        {
            // A file that hangs is given up on, so the run ends; after that
            // no worker is given up on or started.
            std::unique_lock lock(mutex_);
            if (started_) ended_.wait(lock, [this] { return finished_; });
            stopWatching_ = true;
        }
        watcherWake_.notify_all();
        watcher_.join();
    }
    // In order: a worker's thread is set by the one that started it, whose
    // index is lower.
    for (size_t k = 0; k < threads_.size(); ++k) {
        if (!threads_[k].joinable()) continue;
        if (gaveUpOn(k))
            threads_[k].detach();
        else
            threads_[k].join();
    }
    for (size_t r = 0; r < replacements_.size(); ++r) {
        if (!replacements_[r].joinable()) continue;
        if (gaveUpOn(threadsAsked_ + r))
            replacements_[r].detach();
        else
            replacements_[r].join();
    }
}

template <class Record>
void RecordEngine<Record>::cancel() {
    {
        const std::lock_guard lock(mutex_);
        cancel_ = true;
    }
    room_.notify_all();
}

template <class Record>
bool RecordEngine<Record>::take(std::vector<Record>& out) {
    bool ended, wake;
    // The vector swapped in becomes the next ready list: it gets room for a
    // window's records here, outside the lock, since growing it under the
    // lock (a fresh mapping past a few hundred KiB) held up every worker.
    if (out.empty()) out.reserve(window_);
    {
        const std::lock_guard lock(mutex_);
        taken_ += ready_.size();
        heldBytes_ -= readyBytes_;
        readyBytes_ = 0;
        if (out.empty()) {
            out.swap(ready_);
        } else {
            for (Record& m : ready_) out.push_back(std::move(m));
            ready_.clear();
        }
        notifyPending_ = false;
        ended = finished_;
        wake = heldUntilTaken_ && waiting_ > 0 && roomFor(claimLimit());
    }
    if (wake) room_.notify_all();
    return ended;
}

template <class Record>
bool RecordEngine<Record>::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, timeout, [this] { return finished_; });
}

template <class Record>
size_t RecordEngine<Record>::done() const {
    const std::lock_guard lock(mutex_);
    return done_;
}

template <class Record>
bool RecordEngine<Record>::finished() const {
    const std::lock_guard lock(mutex_);
    return finished_;
}

template <class Record>
bool RecordEngine<Record>::cancelled() const {
    const std::lock_guard lock(mutex_);
    return cancel_;
}

template <class Record>
size_t RecordEngine<Record>::abandoned() const {
    const std::lock_guard lock(mutex_);
    return abandoned_;
}

template <class Record>
size_t RecordEngine<Record>::claimLimit() const {
    // Near the end of the list each worker takes less, so that no one is
    // left with a long tail.
    const size_t left = listed_ - next_;
    // Only a whole list has a tail to share out.
    if (!listDone_) return std::min(maxClaim, left);
    return std::min(std::clamp<size_t>(left / (4 * workers_), 1, maxClaim), left);
}

template <class Record>
std::unique_lock<std::mutex> RecordEngine<Record>::lockBriefly() const {
    // The lock is held for well under a microsecond, and sleeping in the
    // kernel for it and being woken costs several: a worker that finds it
    // taken tries again a few times first.
    for (int i = 0; i < 64; ++i) {
        if (mutex_.try_lock()) return std::unique_lock(mutex_, std::adopt_lock);
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return std::unique_lock(mutex_);
}

template <class Record>
bool RecordEngine<Record>::work(const std::shared_ptr<Watch>& watch, size_t inheritedFirst, size_t inheritedCount) {
    // Small cached files cost a few microseconds each, less than a hand-over
    // of the shared lock between many workers, so a worker whose files went
    // quickly claims more neighbours at once; one slow file brings it back
    // to one. Every claimed file is finished, even after cancel, so a claim
    // is kept short: no longer than maxClaim files of fastFile each.
    size_t claim = 1;
    // A worker given up on may return here after the engine has gone.
    const std::shared_ptr<const Maker> make = make_;
    bool inherited = inheritedCount > 0;
    // Held from handing in one claim's records to making the next claim.
    std::unique_lock lock = lockBriefly();
    for (;;) {
        size_t first, count, partIndex;
        if (inherited) {
            inherited = false;
            first = inheritedFirst;
            count = inheritedCount;
            partIndex =
                static_cast<size_t>(std::upper_bound(partEnds_.begin(), partEnds_.end(), first) - partEnds_.begin());
        } else {
            // A worker waits for room for its whole claim, so that an owner
            // taking a few records at a time does not wake every worker each time.
            ++waiting_;
            room_.wait(lock, [&] {
                return cancel_ ||
                       (started_ && (listEnded() || (next_ < listed_ && roomFor(std::min(claim, claimLimit())))));
            });
            --waiting_;
            if (cancel_ || listEnded()) break;
            // A claim stays within one part.
            while (partEnds_[claimPart_] <= next_) ++claimPart_;
            partIndex = claimPart_;
            first = next_;
            count = std::min({claim, claimLimit(), partEnds_[claimPart_] - next_});
            next_ += count;
        }
        const PackedPaths& part = parts_[partIndex];
        const size_t partFirst = partEnds_[partIndex] - part.size();
        if (watch) {
            watch->claimFirst = first;
            watch->claimEnd = first + count;
        }
        lock.unlock();

        // The claimed slots are this worker's alone until it marks them
        // filled: the records they held went out before the claim was made.
        // So they are filled outside the lock, which is then held only for
        // the marks and the hand-over.
        const auto started = Clock::now();
        for (size_t i = first; i < first + count; ++i) {
            // The one string of this path the run makes, while its file is analysed.
            const std::string path(part[i - partFirst]);
            Record& slot = slots_[i % window_];
            if (watch) {
                // Everything of the engine's read before the file is marked in
                // progress: a watcher that gives up on it may let the engine go.
                const WalkedPlace walked = part.walked(i - partFirst);
                watch->started.store(Clock::now().time_since_epoch().count());
                watch->state.store(i + 1);
                Record made = (*make)({path, walked});
                size_t expected = i + 1;
                // Given up on: the slot and the rest of the claim are another's.
                if (!watch->state.compare_exchange_strong(expected, 0)) return false;
                slot = std::move(made);
            } else {
                slot = (*make)({path, part.walked(i - partFirst)});
            }
            weights_[i % window_] = weigh_ ? weigh_(slot) : 0;
        }
        const auto spent = Clock::now() - started;
        claim = spent < fastFile * static_cast<long>(count) ? std::min(2 * claim, maxClaim) : 1;

        lock = lockBriefly();
        handIn(lock, first, count);
    }
    return true;
}

template <class Record>
void RecordEngine<Record>::handIn(std::unique_lock<std::mutex>& lock, size_t first, size_t count) {
    for (size_t i = first; i < first + count; ++i) {
        filled_[i % window_] = 1;
        heldBytes_ += weights_[i % window_];
    }
    done_ += count;
    const size_t before = delivered_;
    while (delivered_ < next_ && filled_[delivered_ % window_]) {
        const size_t slot = delivered_ % window_;
        ready_.push_back(std::move(slots_[slot]));
        readyBytes_ += weights_[slot];
        filled_[slot] = 0;
        ++delivered_;
    }
    const bool notify = !ready_.empty() && !notifyPending_;
    notifyPending_ = notifyPending_ || notify;
    // Held records make room only when taken (take() wakes then).
    const bool moreRoom = !heldUntilTaken_ && delivered_ != before && waiting_ > 0 && roomFor(claimLimit());
    if (moreRoom || notify) {
        lock.unlock();
        if (moreRoom) room_.notify_all();
        if (notify && onReady_) onReady_();
        lock = lockBriefly();
    }
}

template <class Record>
void RecordEngine<Record>::watchFiles() {
    bool limitTold = false, tellLimit = false;
    std::unique_lock lock(mutex_);
    while (!finished_ && !stopWatching_) {
        const auto now = Clock::now();
        // A file started after this look ends no sooner than a whole timeout from now.
        auto next = now + timeout_.After;
        for (size_t w = 0; w < watches_.size(); ++w) {
            const std::shared_ptr<Watch> watch = watches_[w];
            size_t state = watch->state.load();
            if (state == 0 || state == Watch::gaveUp) continue;
            // Stored before state: at least this file's start.
            const Clock::time_point started{Clock::duration{watch->started.load()}};
            if (now - started < timeout_.After) {
                next = std::min(next, started + timeout_.After);
                continue;
            }
            if (abandoned_ >= maxAbandoned) {
                tellLimit = !limitTold;
                continue;
            }
            // Fails when the file has just finished.
            if (watch->state.compare_exchange_strong(state, Watch::gaveUp)) giveUp(lock, *watch, state - 1);
        }
        if (tellLimit) {
            limitTold = true;
            tellLimit = false;
            lock.unlock();
            if (timeout_.OnLimit) timeout_.OnLimit();
            lock.lock();
        }
        watcherWake_.wait_until(lock, next, [this] { return finished_ || stopWatching_; });
    }
}

template <class Record>
void RecordEngine<Record>::giveUp(std::unique_lock<std::mutex>& lock, const Watch& watch, size_t i) {
    const size_t first = watch.claimFirst, end = watch.claimEnd;
    const size_t p = static_cast<size_t>(std::upper_bound(partEnds_.begin(), partEnds_.end(), i) - partEnds_.begin());
    const PackedPaths& part = parts_[p];
    const size_t partFirst = partEnds_[p] - part.size();
    const std::string path(part[i - partFirst]);
    const WalkedPlace walked = part.walked(i - partFirst);
    ++abandoned_;
    const auto replacement = std::make_shared<Watch>();
    watches_.push_back(replacement);
    lock.unlock();
    // The slots of the claim up to i are this thread's now: those before i
    // were filled before the worker moved on to i.
    Record& slot = slots_[i % window_];
    slot = timeout_.Make({path, walked});
    weights_[i % window_] = weigh_ ? weigh_(slot) : 0;
    lock = lockBriefly();
    handIn(lock, first, i + 1 - first);
    // The worker's place in the run and the rest of its claim go to the
    // replacement, so the run keeps its number of workers.
    try {
        replacements_.emplace_back([this, replacement, from = i + 1, rest = end - (i + 1)] {
            platform::prepareWorkerThread();
            if (work(replacement, from, rest)) leave(1);
        });
    } catch (const std::system_error&) {
        // No thread: the rest is made here, unwatched, while nothing else is watched.
        watches_.pop_back();
        lock.unlock();
        if (work(nullptr, i + 1, end - (i + 1))) leave(1);
        lock = lockBriefly();
    }
}

template <class Record>
void RecordEngine<Record>::leave(size_t places) {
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
