#include "app/openrows.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/session.h"
#include "app/mainwindow.h"
#include "app/opener.h"
#include "app/rowactions.h"
#include "app/system.h"
#include "app/window.h"
#include "platform/path.h"
#include "platform/text.h"
#include "winapi/winapi.h"

namespace {

std::vector<std::string> selectedPaths(HWND list) {
    std::vector<std::string> paths;
    for (int r : selectedRows(list)) paths.push_back(cellText(list, r, pathColumn));
    return paths;
}

bool confirmed(SystemServices& system, HWND owner, size_t count, const std::string& what) {
    if (count <= openWithoutAsking) return true;
    return system.messageBox(owner, what + " " + groupThousands(count) + "?", "Quorvath Metadata Analyzer",
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace

void openSelectedRows(const MainWindow& mw) {
    HWND owner = mw.Main;
    HWND list = mw.List;
    const std::vector<std::string> paths = selectedPaths(list);
    if (paths.empty() ||
        !confirmed(*mw.System, owner, paths.size(), "Open all the selected files, one program window each:"))
        return;
    size_t refused = 0;
    std::string first;
    for (const std::string& p : paths) {
        const std::string why = mw.System->openPath(p);
        if (why.empty()) continue;
        if (refused++ == 0) first = platform::lastElement(p) + ": " + why;
    }
    if (refused == 1) setText(mw.Status, "Could not open " + first);
    if (refused > 1)
        setText(mw.Status, "Could not open " + groupThousands(refused) + " of the " + groupThousands(paths.size()) +
                               " files; the first, " + first);
}

void showSelectedRowsInFolders(const MainWindow& mw) {
    HWND owner = mw.Main;
    HWND list = mw.List;
    std::vector<std::string> firsts;
    std::unordered_set<std::string> folders;
    for (const std::string& p : selectedPaths(list)) {
        const std::string folder = p.substr(0, p.size() - platform::lastElement(p).size());
        if (folders.insert(platform::pathKey(folder)).second) firsts.push_back(p);
    }
    if (firsts.empty() ||
        !confirmed(*mw.System, owner, firsts.size(), "Open the containing folders, one Explorer window each:"))
        return;
    for (const std::string& p : firsts) showInFolder(*mw.System, p);
}
