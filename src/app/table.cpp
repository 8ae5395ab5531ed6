#include "app/table.h"

#include <algorithm>

#include "analysis/format.h"
#include "analysis/mime.h"
#include "analysis/session.h"
#include "app/window.h"
#include "platform/localtime.h"
#include "platform/path.h"
#include "platform/text.h"
#include "winapi/winapi.h"

namespace {

enum Column { colName, colPath, colSize, colModified, colType, colMime, colMetadata, colStatus };

// Replaces every row: the old selection goes with them, as it went when rows
// were deleted and inserted.
void resetRows(int count) {
    TableModel& model = mainTable();
    model.Rebuilding = true;
    send(hwndList, LVM_DELETEALLITEMS, 0, 0);
    send(hwndList, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
    model.Rebuilding = false;
    InvalidateRect(hwndList, nullptr, TRUE);
}

std::string localTimeText(platform::UnixTime t) {
    platform::LocalTime lt;
    return platform::toLocalTime(t, lt) ? platform::formatDateTime(lt) : std::string();
}

std::string queuedCell(const TableModel::QueuedRow& r, int column) {
    const std::string& p = mainSession().Queue[r.QueueIndex];
    switch (column) {
    case colName: return platform::lastElement(p);
    case colPath: return p;
    case colSize: return fmtBytes(static_cast<int64_t>(r.Size));
    case colModified: return localTimeText(r.Modified);
    case colType: return platform::toUpper(platform::extensionOf(p));
    case colMime: return mimeLookup(platform::toLower(platform::extensionOf(p)));
    case colMetadata: return "Not analyzed";
    case colStatus: return "Pending";
    default: return {};
    }
}

std::string recordCell(const Meta& m, int column) {
    switch (column) {
    case colName: return m.Name;
    case colPath: return m.Path;
    case colSize: return m.Size;
    case colModified: return m.Modified;
    case colType: return m.Type;
    case colMime: return m.MIME;
    case colMetadata: return summaryMeta(m.Info);
    case colStatus: return m.Status;
    default: return {};
    }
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

int rowCountOfModel() {
    const TableModel& model = mainTable();
    const size_t n = model.Shows == TableModel::Source::Queue ? model.Queued.size() : mainSession().Records.size();
    return static_cast<int>(std::min<size_t>(n, INT_MAX));
}

std::string cellText(int row, int column) {
    const TableModel& model = mainTable();
    if (row < 0) return {};
    const size_t i = static_cast<size_t>(row);
    if (model.Shows == TableModel::Source::Queue)
        return i < model.Queued.size() ? queuedCell(model.Queued[i], column) : std::string();
    const std::vector<Meta>& records = mainSession().Records;
    return i < records.size() ? recordCell(records[i], column) : std::string();
}

void fillDisplayInfo(NMLVDISPINFOW& info) {
    LVITEMW& item = info.item;
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
    const std::wstring text = w(cellText(item.iItem, item.iSubItem));
    const size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax) - 1);
    std::copy_n(text.data(), n, item.pszText);
    item.pszText[n] = L'\0';
}

void showQueueInTable() {
    TableModel& model = mainTable();
    const FileQueue& queue = mainSession().Queue;
    model.Queued.clear();
    for (size_t i = 0; i < queue.size(); ++i) {
        platform::FileAttr attr;
        if (!platform::fileAttr(queue[i], true, attr)) continue;
        model.Queued.push_back({i, attr.Size, attr.Modified});
    }
    model.Shows = TableModel::Source::Queue;
    resetRows(rowCountOfModel());
    setText(hwndStatus, std::to_string(queue.size()) + " file(s) queued.");
}

void showRecordsInTable() {
    TableModel& model = mainTable();
    const int shown = static_cast<int>(send(hwndList, LVM_GETITEMCOUNT, 0, 0));
    const bool growing = model.Shows == TableModel::Source::Records;
    model.Shows = TableModel::Source::Records;
    model.Queued.clear();
    const int count = rowCountOfModel();
    if (growing && count >= shown && shown > 0) {
        // Only rows on screen ask for their text again.
        send(hwndList, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        return;
    }
    resetRows(count);
}

void clearAll() {
    mainSession().clear();
    TableModel& model = mainTable();
    model.Shows = TableModel::Source::Records;
    model.Queued.clear();
    resetRows(0);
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
    const TableModel& model = mainTable();
    if (model.Rebuilding) return;
    const int row = getSelected();
    if (row < 0 || row >= rowCountOfModel()) return;
    const std::vector<Meta>& records = mainSession().Records;
    const size_t i = static_cast<size_t>(row);
    if (model.Shows == TableModel::Source::Records) {
        showMeta(records[i]);
        return;
    }
    // A queued row shows its file's record from the last run, if it has one.
    const std::string& path = mainSession().Queue[model.Queued[i].QueueIndex];
    const size_t hint = model.Queued[i].QueueIndex;
    if (hint < records.size() && records[hint].Path == path) {
        showMeta(records[hint]);
        return;
    }
    const auto it = std::find_if(records.begin(), records.end(), [&](const Meta& m) { return m.Path == path; });
    if (it != records.end()) showMeta(*it);
}
