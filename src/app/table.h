#pragma once
#include <string>
#include <vector>

#include "analysis/meta.h"

// The result table shows either the queue or the last run's records; each row
// remembers the path it shows so that the detail pane finds that file's record.
void showQueueInTable();
void showRecordsInTable();
// Inserts a row at position i (or at the end) with the cells in column order;
// returns the position the row got, or -1.
int insertRow(int i, const std::vector<std::string>& vals);
void clearAll();
// The first selected row (nearest the top), or -1.
int getSelected();
void showMeta(Meta m);
// Run for every LVN_ITEMCHANGED: shows the record of the selected row's file.
void refreshDetail();
