/*
 * Runs the analysis engine over the queue and gathers its records in Records. start() or
 * startMissing() makes the engine, collect() is then called repeatedly to take finished records,
 * and the call that sees the end releases the engine and reports the status. A null engine_ means
 * no run, which the small query methods rely on. kept_ marks where older records end and the run's
 * own begin.
 */
#include "analysis/session.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

void AnalysisSession::start(std::function<void()> onReady) {
    engine_.reset();
    Records.clear();
    kept_ = 0;
    Queue.sortByBytes();
    runTotal_ = Queue.size();
    Records.reserve(runTotal_);
    if (OnRecordsChanged) OnRecordsChanged();
    engine_ = std::make_unique<AnalysisEngine>(Queue.packed(), Workers, Analyzer, std::move(onReady));
}

size_t AnalysisSession::startMissing(std::function<void()> onReady) {
    engine_.reset();
    Queue.sortByBytes();
    // The views point into the paths in Records, so missing must be complete before erase_if()
    // below moves or destroys records.
    std::unordered_set<std::string_view> analysed;
    for (const Meta& m : Records) analysed.insert(m.Path);
    PackedPaths missing;
    for (size_t i = 0; i < Queue.size(); ++i)
        if (!analysed.count(Queue[i])) missing.push_back(Queue[i], Queue.packed().walked(i));
    // Records of files no longer queued go (Remove takes both; this is a guard).
    std::unordered_set<std::string_view> queued;
    for (size_t i = 0; i < Queue.size(); ++i) queued.insert(Queue[i]);
    std::erase_if(Records, [&](const Meta& m) { return !queued.count(m.Path); });
    kept_ = Records.size();
    runTotal_ = missing.size();
    if (runTotal_ == 0) return 0;
    Records.reserve(kept_ + runTotal_);
    if (OnRecordsChanged) OnRecordsChanged();
    engine_ = std::make_unique<AnalysisEngine>(std::move(missing), Workers, Analyzer, std::move(onReady));
    return runTotal_;
}

bool AnalysisSession::collect() {
    if (!engine_) return false;
    const size_t before = Records.size();
    const bool ended = engine_->take(Records);
    if (Records.size() != before && OnRecordsChanged) OnRecordsChanged();
    if (!ended) return false;
    engine_.reset();
    // Counted before kept_ is zeroed. With 3 records kept and 9 files to do, 10 records at the end
    // make 7, reported as cancelled, 7 of 9.
    const size_t made = Records.size() - kept_;
    if (kept_ > 0) {
        // Both parts are in queue order (byte order): merged, all are.
        std::inplace_merge(Records.begin(), Records.begin() + static_cast<std::ptrdiff_t>(kept_), Records.end(),
                           [](const Meta& a, const Meta& b) { return a.Path < b.Path; });
        kept_ = 0;
        if (OnRecordsChanged) OnRecordsChanged();
    }
    std::string status;
    if (made < runTotal_)
        status = "Analysis cancelled: " + groupThousands(made) + " of " + groupThousands(runTotal_) + " file(s).";
    else
        status = "Analysis complete: " + groupThousands(made) + " file(s).";
    if (OnStatus) OnStatus(status);
    return true;
}

void AnalysisSession::cancel() {
    if (engine_) engine_->cancel();
}

// Without a run there is nothing to wait for, and the answer is true at once.
bool AnalysisSession::wait(std::chrono::milliseconds timeout) { return !engine_ || engine_->wait(timeout); }

size_t AnalysisSession::done() const { return engine_ ? engine_->done() : 0; }

bool AnalysisSession::ended() const { return engine_ && engine_->finished(); }

size_t AnalysisSession::total() const { return engine_ ? engine_->total() : 0; }

// No onReady is given, so this polls instead, waiting up to 100 ms between collections.
void AnalysisSession::analyzeAll() {
    start();
    while (!collect()) wait(std::chrono::milliseconds(100));
}

void AnalysisSession::clear() {
    Queue.clear();
    Records.clear();
}

std::string AnalysisSession::progressText() const {
    return "Analyzing " + groupThousands(done()) + " of " + groupThousands(total()) + " file(s)...";
}

std::string groupThousands(size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of 3: for 20066 that is at i = 2,
        // with 3 left. i > 0 keeps 123 from becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}
