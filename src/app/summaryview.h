#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/runsummary.h"
#include "app/font.h"
#include "app/summaryworker.h"
#include "app/valuematch.h"

class AnalysisSession;

// View > Summary: what the last run's files reveal, in a window of its own
// beside the main window, so that the table it filters stays in sight. The
// main window owns this state; the view's window lives while it is open.
struct SummaryView {
    HWND Window = nullptr;
    HWND Heading = nullptr;
    HWND List = nullptr;
    HWND Copy = nullptr;
    std::unique_ptr<MessageFont> Font;
    // Declared after what its callback reaches: it stops first.
    SummaryWorker Worker;
    // The summary on show, and the list's rows: (group, index in it); the
    // group revealGroupCount stands for the dates (0 earliest, 1 latest).
    std::optional<RunSummaryResult> Shown;
    std::vector<std::pair<size_t, size_t>> Rows;
    // A chosen row's value: the main window's table shows the files holding it.
    std::function<void(const ValueMatch&)> Choose;
};

// Opens the view (or brings it to the front) and builds the summary of the
// session's records.
void openSummary(HWND owner, SummaryView& view, const AnalysisSession& session);
// The records are about to change: the build under way stops.
void summaryRecordsChanging(SummaryView& view);
// The records changed, or a run ended: an open view builds its summary anew;
// while a run lasts it waits for the run's end.
void summaryRecordsChanged(SummaryView& view, const AnalysisSession& session);
// For the message loop: Esc closes the view, Tab moves between its
// controls. True when the message was used up.
bool summaryViewKey(SummaryView& view, MSG& msg);

// The list's cell text, row r and column c (Group, Value, Files, Keys, File).
std::string summaryCell(const SummaryView& view, size_t r, int c);
// Chooses row r: the table shows the files that hold its value.
void chooseSummaryRow(const SummaryView& view, size_t r);

inline constexpr char summaryTitle[] = "Summary - Quorvath Metadata Analyzer";
