#pragma once
#include "analysis/meta.h"

struct MainWindow;

// The detail pane beside the table: a record's text and its picture, or nothing.
void showInPane(MainWindow& mw, const Meta& m, Reading reading);
void clearPane(MainWindow& mw);
