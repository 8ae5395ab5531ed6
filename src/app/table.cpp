#include "app/table.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "analysis/format.h"
#include "analysis/mime.h"
#include "analysis/queue.h"
#include "app/window.h"
#include "platform/fileattr.h"
#include "platform/localtime.h"
#include "platform/path.h"
#include "platform/text.h"
#include "winapi/winapi.h"

namespace {

// The path each row shows, by the row's item data. Row positions alone would
// pair a row with the wrong record once a queued file got no row.
std::vector<std::string> rowPaths;

// True while the table is being rebuilt. The list view reports item changes
// from inside the rebuild's own messages; no row is selected then, and
// finding that out costs a scan of all rows each time, a cost that grows with
// the square of the table.
bool rebuilding = false;

// For the length of a rebuild: no drawing (a list view that may draw repaints
// after every insertion and cell update, under Wine some 25 ms a row) and no
// detail refresh. The table is drawn once at the end.
class Rebuild {
public:
    Rebuild() {
        rebuilding = true;
        send(hwndList, WM_SETREDRAW, FALSE, 0);
    }
    ~Rebuild() {
        rebuilding = false;
        send(hwndList, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(hwndList, nullptr, TRUE);
    }
    Rebuild(const Rebuild&) = delete;
    Rebuild& operator=(const Rebuild&) = delete;
};

void deleteRows() {
    send(hwndList, LVM_DELETEALLITEMS, 0, 0);
    rowPaths.clear();
}

int addRow(const std::string& path, const std::vector<std::string>& vals) {
    const int row = insertRow(static_cast<int>(rowPaths.size()), vals);
    if (row < 0) return row;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = static_cast<LPARAM>(rowPaths.size());
    send(hwndList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    rowPaths.push_back(path);
    return row;
}

// Setting the text the pane already shows would only reset its scroll
// position; selecting many rows notifies once per row.
void setDetail(const std::string& text) {
    const std::wstring wide = w(text);
    const int n = GetWindowTextLengthW(hwndDetail);
    if (n == static_cast<int>(wide.size())) {
        std::wstring current(static_cast<size_t>(n) + 1, L'\0');
        current.resize(static_cast<size_t>(std::max(0, GetWindowTextW(hwndDetail, current.data(), n + 1))));
        if (current == wide) return;
    }
    SetWindowTextW(hwndDetail, wide.c_str());
}

}  // namespace

int insertRow(int i, const std::vector<std::string>& vals) {
    if (vals.empty()) return -1;
    std::wstring text = w(vals[0]);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = text.data();
    const int row = static_cast<int>(send(hwndList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) return row;
    for (size_t c = 1; c < vals.size(); ++c) {
        text = w(vals[c]);
        item = LVITEMW{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.iSubItem = static_cast<int>(c);
        item.pszText = text.data();
        send(hwndList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    return row;
}

void showQueueInTable() {
    const Rebuild rebuild;
    deleteRows();
    for (const std::string& p : files) {
        platform::FileAttr attr;
        if (!platform::fileAttr(p, true, attr)) continue;
        platform::LocalTime lt;
        std::string modified;
        if (platform::toLocalTime(attr.Modified, lt)) modified = platform::formatDateTime(lt);
        const std::string ext = platform::extensionOf(p);
        addRow(p, {platform::lastElement(p), p, fmtBytes(static_cast<int64_t>(attr.Size)), modified,
                   platform::toUpper(ext), mimeLookup(platform::toLower(ext)), "Not analyzed", "Pending"});
    }
    setText(hwndStatus, std::to_string(files.size()) + " file(s) queued.");
}

void showRecordsInTable() {
    const Rebuild rebuild;
    deleteRows();
    for (const Meta& m : metas)
        addRow(m.Path, {m.Name, m.Path, m.Size, m.Modified, m.Type, m.MIME, summaryMeta(m.Info), m.Status});
}

void clearAll() {
    files.clear();
    metas.clear();
    deleteRows();
    setDetail("");
    setText(hwndStatus, "Cleared. Add files/folders or drag and drop them here.");
}

int getSelected() {
    return static_cast<int>(send(hwndList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void showMeta(Meta m) {
    std::string text = "File: " + m.Name + "\r\nPath: " + m.Path + "\r\nType: " + m.Type +
                       "\r\nMIME: " + m.MIME + "\r\nSize: " + m.Size + "\r\nModified: " + m.Modified +
                       "\r\nStatus: " + m.Status + "\r\n\r\nMetadata:\r\n";
    // Info is an ordered map of std::string: its keys come in byte order.
    for (const auto& [key, value] : m.Info) text += key + ": " + value + "\r\n";
    setDetail(text);
}

void refreshDetail() {
    if (rebuilding) return;
    const int row = getSelected();
    if (row < 0) return;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!send(hwndList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return;
    if (item.lParam < 0 || static_cast<size_t>(item.lParam) >= rowPaths.size()) return;
    const std::string& path = rowPaths[static_cast<size_t>(item.lParam)];
    // The row's own index is the record's position whenever the table shows
    // the last run, and usually when it shows the queue; search otherwise.
    const size_t hint = static_cast<size_t>(item.lParam);
    if (hint < metas.size() && metas[hint].Path == path) {
        showMeta(metas[hint]);
        return;
    }
    const auto it = std::find_if(metas.begin(), metas.end(), [&](const Meta& m) { return m.Path == path; });
    if (it != metas.end()) showMeta(*it);
}
