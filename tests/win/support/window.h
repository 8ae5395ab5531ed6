#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "analysis/meta.h"
#include "analysis/queue.h"
#include "support/fixtures.h"
#include "win/support/mainstate.h"
#include "win/support/seams.h"

namespace fixtures {

// The main window as the program creates it, over an empty queue and no results.
HWND openMainWindow();
// Destroys the window (if any) and drains the quit message its destruction
// posts, so that no test sees another's.
void closeMainWindow(HWND hwnd);

// The main window's queue and last run's records.
FileQueue& queue();
const std::vector<Meta>& records();
// Clicks Analyze Metadata and runs the message loop until the run ends, as
// the program's loop would; false when it has not ended within the timeout.
bool analyzeAndWait(DWORD timeoutMs = 60000);
// Runs the message loop until the intake under way (if any) has ended and
// the window has taken its queue; false when it has not within the timeout.
bool waitForIntake(DWORD timeoutMs = 60000);
// Dispatches every message waiting for this thread.
void pumpMessages();
// Dispatches one waiting message, as the program's loop does; false when none waits.
bool pumpOne();

// The table as a user reads it: how many rows, and the text of one cell.
int rowCount();
std::string cell(int row, int column);
// The header's titles, left to right as model columns.
std::vector<std::string> columnTitles();
// The rows' File Name cells (column 0), top to bottom.
std::vector<std::string> firstColumn();
// Selects exactly the given rows, as clicks with Ctrl would.
void selectRows(const std::vector<int>& rows);
// The selected rows, top first.
std::vector<int> selectedRows();

// A user profile of the test's own, with a Desktop, as USERPROFILE while it
// lives; what the window would open after a save is recorded in opened()
// instead, and the shell opener is back afterwards.
class ReportProfile {
public:
    ReportProfile();
    ~ReportProfile();
    ReportProfile(const ReportProfile&) = delete;
    ReportProfile& operator=(const ReportProfile&) = delete;

    // The profile folder, or a path below it.
    std::string path(const std::string& rel = "") const { return dir_.path(rel); }
    // Sets USERPROFILE to value (restored when the profile goes).
    static void set(const std::string& value);
    // The paths the window opened, in order.
    static std::vector<std::string>& opened();

private:
    TempDir dir_;
    std::string saved_;
};

}  // namespace fixtures
