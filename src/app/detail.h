#pragma once
#include "analysis/meta.h"

struct MainWindow;

// The detail pane beside the table: a record's text and its picture, or nothing.
void showInPane(MainWindow& mw, const Meta& m, Reading reading);
void clearPane(MainWindow& mw);
// Shows a record in the pane, in the table's reading.
void showMeta(MainWindow& mw, const Meta& m);
// Run for every change of the selection: shows the record of the selected row's file.
void refreshDetail(MainWindow& mw);
