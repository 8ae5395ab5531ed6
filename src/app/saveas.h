#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "reports/sink.h"

struct MainWindow;

// File > Save Report As...: the last run's records in a format and a place
// the user chooses in the system's save dialog.
enum class SaveFormat { Text, Csv, JsonLines };

struct SaveChoice {
    std::string Path;
    SaveFormat Format = SaveFormat::Text;
};

// The system's save dialog, owned by owner, offering the three formats under
// a stamped name in the report folder; nothing when cancelled or when it
// cannot be shown.
std::optional<SaveChoice> systemSaveDialog(HWND owner);
// The window asks through its SystemServices::chooseReportPath, which tests replace.

// Writes a file as the reports are written: a new temporary beside the
// target, every byte written and flushed, then one replacement, so that a
// failure leaves an old file alone. False with the reason when it failed.
bool writeFileReplacing(const std::string& path, const std::function<bool(Sink&)>& fill, std::string& reason);

// The format comes from the typed name's extension where it names one
// (.txt, .csv, .jsonl), else from the dialog's type.
// Asks, writes the report (a failed write leaves any old file as it was and
// says why) and reports the outcome on the status line.
void saveReportAs(const MainWindow& mw);
