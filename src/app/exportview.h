#pragma once
#include <windows.h>

#include <optional>
#include <string>

struct MainWindow;

// File > Export View...: the rows the filter shows, in the table's order,
// with its columns, to a file whose extension picks the format (.csv, .tsv,
// .jsonl); another extension gets CSV.

// The system's save dialog offering the three; nothing when cancelled.
std::optional<std::string> systemExportDialog(HWND owner);
// The window asks through its SystemServices::chooseExportPath, which tests replace.

// Asks, writes and says the outcome on the status line.
void exportView(const MainWindow& mw);
