#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/queue.h"
#include "app/table.h"

// Where an intake came from: it decides the status line at its end.
enum class IntakeKind { Files, Folder, Drop, CommandLine };

// Queues paths off the window thread. Each path goes through addPath, in
// order, onto a copy of the queue as it stood, so order and de-duplication
// are those of queuing on the window thread; then the table's rows are made
// from the attributes of every queued file. The window takes the result over
// at the end. The queue it started from must not change meanwhile: the
// window disables every command that changes it.
class IntakeWorker {
public:
    struct Result {
        FileQueue Queue;
        std::vector<TableModel::QueuedRow> Rows;
    };

    IntakeKind Kind = IntakeKind::Drop;
    // The folder of Add Folder, for the status line at the end.
    std::string Label;
    // Tests' seam: called on the worker before each file is queued or examined.
    std::function<void()> BeforeFile;

    IntakeWorker() = default;
    IntakeWorker(const IntakeWorker&) = delete;
    IntakeWorker& operator=(const IntakeWorker&) = delete;
    // Cancels and waits: a window closed during an intake.
    ~IntakeWorker();

    // onEnded is called on the worker when it has ended, cancelled or not.
    void start(const FileQueue& base, std::vector<std::string> paths, std::function<void()> onEnded);
    bool running() const { return thread_.joinable(); }
    void cancel() { cancelled_ = true; }
    bool cancelRequested() const { return cancelled_; }
    // Files the walk has met so far, duplicates included.
    size_t found() const { return found_; }
    // Waits for the worker; the result, or nothing when it was cancelled or failed.
    std::optional<Result> finish();

private:
    void work(const FileQueue& base, const std::vector<std::string>& paths);

    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    std::atomic<size_t> found_{0};
    std::optional<Result> result_;
};

// "Adding files: 12,345 found..."
std::string intakeProgressText(size_t found);
