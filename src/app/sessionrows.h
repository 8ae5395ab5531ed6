#pragma once
#include <functional>
#include <vector>

#include "analysis/meta.h"
#include "analysis/queue.h"
#include "app/table.h"

struct MainWindow;

// The table's rows from the session: the queued files, a run's start, its
// records as they arrive and its end, and the changes of the queue made
// from the table (Remove, Clear).

// The queue's rows: every queued file whose attributes can be read, in queue
// order. Touches no window, so a background intake can call it; each() is
// called before each file is examined.
std::vector<TableModel::QueuedRow> queuedRowsOf(const FileQueue& queue, const std::function<void()>& each = {});
void showQueueInTable(MainWindow& mw);
// Shows the queue with rows made by queuedRowsOf over it; files analysed
// before keep their records.
void showQueueRows(MainWindow& mw, const std::vector<TableModel::QueuedRow>& rows);
// A run is about to start, over the whole queue or the files without a record.
void prepareRun(MainWindow& mw, bool wholeQueue);
// The run started (the queue is in its order): every queued file has a row,
// pending until its record arrives.
void showRunStarting(MainWindow& mw);
// The run ended: the files a cancelled run did not reach stay, not analysed.
void showRunEnded(MainWindow& mw);
// The session's records changed: the rows take them, the selection stays.
void showRecordsInTable(MainWindow& mw);
// During a run, at each collection: draws again the rows on screen that got
// their records since they were drawn, a few at a time.
void redrawDeliveredRows(MainWindow& mw);
void clearAll(MainWindow& mw);
// Remove from List: drops the selected rows' files from the queue and their
// records; the row after them is selected.
void removeSelectedRows(MainWindow& mw);
