#pragma once
#include <windows.h>

#include <optional>
#include <string>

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
// Who asks: the system's dialog, or a test's answer.
// The test seam for the save dialog, process-wide.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern std::optional<SaveChoice> (*chooseReportPath)(HWND owner);

// Asks, writes the report (a failed write leaves any old file as it was and
// says why) and reports the outcome on the status line.
void saveReportAs(HWND owner);
