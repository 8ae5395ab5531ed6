#pragma once
#include <string>

// The Generate TXT Report and Save CSV commands: write the last run's records
// to the Desktop, report the outcome on the status line and open the report.
// Before any analysis they write nothing and say so. They write the reading
// the window shows (View > Readable Values), and the status line names the
// readable one.
inline constexpr char nothingToSave[] = "Nothing to save yet: run Analyze Metadata first.";
void reportTXT();
void reportCSV();

// Asks the shell to open p with its default application. Replaceable, so that
// tests open nothing in another program.
// The test seam for the shell's opener, process-wide.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern void (*openPath)(const std::string& p);
void shellOpenPath(const std::string& p);
