#pragma once
#include "analysis/meta.h"

// The detail pane beside the table: a record's text and its picture, or nothing.
void showInPane(const Meta& m, Reading reading);
void clearPane();
