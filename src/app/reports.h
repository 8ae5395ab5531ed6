#pragma once
#include <string>

struct MainWindow;

// The Generate TXT Report and Save CSV commands: write the last run's records
// to the Desktop, report the outcome on the status line and open the report
// (the status line also says when the shell would not open it).
// Before any analysis they write nothing and say so. They write the reading
// the window shows (View > Readable Values), and the status line names the
// readable one.
inline constexpr char nothingToSave[] = "Nothing to save yet: run Analyze Metadata first.";
void reportTXT(const MainWindow& mw);
void reportCSV(const MainWindow& mw);

// Asks the shell to open p with its default application; yields why the
// shell refused (no application for the extension, say), or nothing. The
// window opens through its SystemServices::openPath, which tests replace.
std::string shellOpenPath(const std::string& p);
