/*
 * Walks the records on a thread of its own, with an atomic flag to cancel it and a join before any
 * other thread touches the result.
 */
#include "app/summaryworker.h"

#include <utility>

void SummaryWorker::start(const std::vector<Meta>& records, std::function<void()> onEnded) {
    // Assigning to a thread that is still joinable would terminate the program.
    stop();
    cancelled_ = false;
    thread_ = std::thread([this, &records, onEnded = std::move(onEnded)] {
        try {
            RunSummary summary;
            for (const Meta& m : records) {
                if (cancelled_) return;
                summary.add(m);
            }
            result_ = summary.result();
        } catch (...) {
            // Out of memory: no summary, and the window says so.
            result_.reset();
        }
        if (!cancelled_ && onEnded) onEnded();
    });
}

void SummaryWorker::stop() {
    cancelled_ = true;
    if (thread_.joinable()) thread_.join();
    result_.reset();
}

std::optional<RunSummaryResult> SummaryWorker::finish() {
    if (thread_.joinable()) thread_.join();
    std::optional<RunSummaryResult> out = std::move(result_);
    // A moved-from optional still counts as holding a value, so it is emptied explicitly.
    result_.reset();
    return out;
}
