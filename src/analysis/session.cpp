/*
 * Runs the queue through a background engine and gathers its records on the calling thread. A
 * start builds the engine from the packed queue, repeated collect calls drain finished records
 * into Records, and the collect that sees the end releases the engine. A set engine_ is therefore
 * what marks a run as under way.
 */
#include "analysis/session.h"

void AnalysisSession::start(std::function<void()> onReady) {
    engine_.reset();
    Records.clear();
    Queue.sortByBytes();
    // Kept apart from the engine, since collect compares against it after the engine is gone.
    runTotal_ = Queue.size();
    Records.reserve(runTotal_);
    if (OnRecordsChanged) OnRecordsChanged();
    engine_ = std::make_unique<AnalysisEngine>(Queue.packed(), Workers, Analyzer, std::move(onReady));
}

bool AnalysisSession::collect() {
    if (!engine_) return false;
    const size_t before = Records.size();
    const bool ended = engine_->take(Records);
    if (Records.size() != before && OnRecordsChanged) OnRecordsChanged();
    if (!ended) return false;
    engine_.reset();
    std::string status;
    // Fewer records than queued files means the run stopped early; a cancel that came after the
    // last file still reads as complete.
    if (Records.size() < runTotal_)
        status =
            "Analysis cancelled: " + groupThousands(Records.size()) + " of " + groupThousands(runTotal_) + " file(s).";
    else
        status = "Analysis complete: " + groupThousands(Records.size()) + " file(s).";
    if (OnStatus) OnStatus(status);
    return true;
}

void AnalysisSession::cancel() {
    if (engine_) engine_->cancel();
}

bool AnalysisSession::wait(std::chrono::milliseconds timeout) { return !engine_ || engine_->wait(timeout); }

size_t AnalysisSession::done() const { return engine_ ? engine_->done() : 0; }

bool AnalysisSession::ended() const { return engine_ && engine_->finished(); }

size_t AnalysisSession::total() const { return engine_ ? engine_->total() : 0; }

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
        // A comma goes in where the digits left are a multiple of three: in 20066 that is i = 2,
        // with three left. Excluding i = 0 keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}
