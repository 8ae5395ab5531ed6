#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "analysis/meta.h"
#include "analysis/runsummary.h"

// Builds the run summary off the window thread. It reads the session's
// records in place, so they must not change while it runs: the window stops
// it (stop()) before anything that changes them (a new run, Remove, Clear)
// and starts it again afterwards.
class SummaryWorker {
public:
    SummaryWorker() = default;
    SummaryWorker(const SummaryWorker&) = delete;
    SummaryWorker& operator=(const SummaryWorker&) = delete;
    ~SummaryWorker() { stop(); }

    // Stops a build under way, then walks records; onEnded is called on the
    // worker when the walk has ended, unless it was stopped.
    void start(const std::vector<Meta>& records, std::function<void()> onEnded);
    // Cancels the walk and waits for it; its result goes.
    void stop();
    bool running() const { return thread_.joinable(); }
    // Waits for the walk; its result, or nothing when it was stopped or failed.
    std::optional<RunSummaryResult> finish();

private:
    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    std::optional<RunSummaryResult> result_;
};
