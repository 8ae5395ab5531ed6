/*
 * Shows a summary of the session's records in a tool window: a heading, a virtual list and a Copy
 * button. build starts the view's worker on the records; when it is done a posted message brings
 * control back to the window, where takeResult stores the result in Shown and showRows rebuilds
 * Rows. Rows maps a list row to a group and an index within Shown, and both the cell text and the
 * choice of a row go through it, so Rows has to be rebuilt whenever Shown is replaced. Closing the
 * window stops the worker and empties this state, and the next opening builds it afresh.
 */
#include "app/summaryview.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>

#include "analysis/session.h"
#include "app/clipboard.h"
#include "app/dpi.h"
#include "app/filter.h"
#include "app/valuematch.h"
#include "reports/summaryreport.h"
#include "winapi/winapi.h"

namespace {

constexpr char className[] = "QuorvathSummaryClass";
constexpr UINT msgSummaryReady = WM_APP + 1;
constexpr int idSummaryList = 3001;
constexpr int idSummaryCopy = 3002;
// One past the last real group: marks the two date rows in Rows, and must not be used as an index
// into Groups.
constexpr size_t datesGroup = revealGroupCount;

struct ColumnSpec {
    const char* Title;
    int Width;  // at 96 DPI
};
// The order is relied on elsewhere: summaryCell switches on these positions, and createControls
// right-aligns position 2, the file counts.
constexpr ColumnSpec columns[] = {{"Group", 80}, {"Value", 260}, {"Files", 60}, {"Keys", 200}, {"File", 260}};
constexpr int columnTotal = static_cast<int>(std::size(columns));
constexpr SIZE viewSize{760, 420};  // outer size at 96 DPI

// Null until WM_NCCREATE has stored the pointer and again after WM_NCDESTROY, so dispatch tests it
// before use.
SummaryView* viewOf(HWND hwnd) { return reinterpret_cast<SummaryView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// The separator goes in front of every key but the first: "A" and "B" give "A, B".
std::string joined(const std::vector<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys) out += (out.empty() ? "" : ", ") + k;
    return out;
}

// Index 0 is the earliest date, any other the latest. The pointer leads into s and is good only as
// long as that result is kept.
const RevealedDate* dateOf(const RunSummaryResult& s, size_t i) {
    const std::optional<RevealedDate>& d = i == 0 ? s.Earliest : s.Latest;
    return d ? &*d : nullptr;
}

// One line above the list: what the list is of, or why it is empty.
void setHeading(const SummaryView& view, const std::string& text) { setText(view.Heading, text); }

// Rows come group by group in the order of the result, then the dates that exist. Two values in
// group 0 and one in group 1 give (0,0), (0,1), (1,0), then the date rows.
void showRows(SummaryView& view) {
    view.Rows.clear();
    if (view.Shown) {
        for (size_t g = 0; g < revealGroupCount; ++g)
            for (size_t i = 0; i < view.Shown->Groups[g].size(); ++i) view.Rows.emplace_back(g, i);
        for (size_t i = 0; i < 2; ++i)
            if (dateOf(*view.Shown, i)) view.Rows.emplace_back(datesGroup, i);
    }
    send(view.List, LVM_DELETEALLITEMS, 0, 0);
    // The list holds no text of its own, only this count, and asks for cells through
    // LVN_GETDISPINFOW. It takes the count as an int, hence the cap.
    send(view.List, LVM_SETITEMCOUNT, std::min<size_t>(view.Rows.size(), INT_MAX), 0);
    InvalidateRect(view.List, nullptr, TRUE);
    // Copy needs a result, even one without rows.
    EnableWindow(view.Copy, view.Shown ? TRUE : FALSE);
}

void build(SummaryView& view, const AnalysisSession& session) {
    // With the window closed there is nothing to fill; opening it builds anew.
    if (!view.Window) return;
    if (session.running()) {
        // Records are still arriving during a run, so no summary is made from them. Rows of an
        // earlier summary stay on screen under the new heading.
        view.Worker.stop();
        setHeading(view, "A run is under way: the summary follows when it ends.");
        return;
    }
    setHeading(view, "Building the summary of " + groupThousands(session.Records.size()) + " file(s)...");
    HWND target = view.Window;
    // The callback holds the window handle by value and only posts, so it reads nothing of the
    // view; the result is taken on the window's own thread.
    view.Worker.start(session.Records, [target] { PostMessageW(target, msgSummaryReady, 0, 0); });
}

// Without a result the earlier Shown and its rows stay in place and only the heading changes.
void takeResult(SummaryView& view) {
    std::optional<RunSummaryResult> result = view.Worker.finish();
    if (!result) {
        setHeading(view, "The summary could not be built.");
        return;
    }
    // Shown is replaced before showRows, which reads it to make the new rows.
    view.Shown = std::move(result);
    showRows(view);
    setHeading(view, view.Shown->Files == 0
                         ? std::string("No files analysed yet: add files and click Analyze Metadata.")
                         : "What the last run's " + groupThousands(view.Shown->Files) +
                               " file(s) reveal. Choose a value to see the files that hold it.");
}

void layout(const SummaryView& view) {
    RECT rc;
    GetClientRect(view.Window, &rc);
    const UINT dpi = dpiOf(view.Window);
    const int pad = scaled(8, dpi), line = scaled(20, dpi), buttonW = scaled(90, dpi), buttonH = scaled(26, dpi);
    const int width = std::max(0, static_cast<int>(rc.right) - 2 * pad);
    MoveWindow(view.Heading, pad, pad, width, line, TRUE);
    const int listTop = pad + line + pad / 2;
    // The list takes the height left over. At 96 DPI with a client height of 400, the list starts
    // at 8 + 20 + 4 = 32 and gets 400 - 32 - 26 - 16 = 326; the button then sits at 366 and ends 8
    // above the edge. A very small window gives 0, not a negative height.
    const int listH = std::max(0, static_cast<int>(rc.bottom) - listTop - buttonH - 2 * pad);
    MoveWindow(view.List, pad, listTop, width, listH, TRUE);
    // Right-aligned, but never left of the margin when the window is narrower than the button.
    MoveWindow(view.Copy, std::max(pad, static_cast<int>(rc.right) - pad - buttonW), listTop + listH + pad, buttonW,
               buttonH, TRUE);
}

// Controls are created with no size; the call to layout that follows in WM_CREATE places them.
void createControls(HWND hwnd, SummaryView& view) {
    const UINT dpi = dpiOf(hwnd);
    view.Heading = create(hwnd, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ENDELLIPSIS, 0, 0, 0, 0, 0, 0);
    view.List = create(
        hwnd, "SysListView32", "",
        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
        0, 0, 0, 0, 0, idSummaryList);
    send(view.List, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
    for (int i = 0; i < columnTotal; ++i) {
        std::wstring title = w(columns[i].Title);
        LVCOLUMNW col{};
        // col.fmt is set for all columns, but the mask makes the list heed it only for the file
        // counts.
        col.mask = LVCF_WIDTH | LVCF_TEXT | (i == 2 ? LVCF_FMT : 0);
        col.fmt = LVCFMT_RIGHT;
        col.cx = scaled(columns[i].Width, dpi);
        col.pszText = title.data();
        send(view.List, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&col));
    }
    view.Copy = create(hwnd, "BUTTON", "&Copy", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, 0,
                       idSummaryCopy);
    EnableWindow(view.Copy, FALSE);
    // The view owns the font, since the controls only borrow it; it must outlive them.
    view.Font = std::make_unique<MessageFont>(dpi);
    view.Font->applyToChildren(hwnd);
}

LRESULT notify(SummaryView& view, LPARAM lp) {
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (!hdr || hdr->hwndFrom != view.List) return 0;
    switch (hdr->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lp)->item;
        if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0 || item.iItem < 0) break;
        // The text is made for each request, so the list follows Rows and Shown as they are now.
        // The copy below cuts it to the list's buffer, terminator included.
        const std::wstring text = w(summaryCell(view, static_cast<size_t>(item.iItem), item.iSubItem));
        lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
        break;
    }
    case LVN_KEYDOWN:
        // Esc closes the view, as it closes a dialog.
        if (reinterpret_cast<const NMLVKEYDOWN*>(lp)->wVKey == VK_ESCAPE) PostMessageW(view.Window, WM_CLOSE, 0, 0);
        break;
    case LVN_ITEMCHANGED: {
        // Choosing a row (click, arrow keys) shows its files in the table.
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lp);
        // Only the change from unselected to selected counts, so focus changes and deselection
        // choose nothing. An index of -1 stands for all items at once and names no row.
        if (change->iItem >= 0 && (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED))
            chooseSummaryRow(view, static_cast<size_t>(change->iItem));
        break;
    }
    default: break;
    }
    return 0;
}

LRESULT dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    SummaryView* view = viewOf(hwnd);
    switch (msg) {
    case WM_NCCREATE:
        // The view passed to CreateWindowExW is attached here, before WM_CREATE needs it. The
        // window does not own it, so the view must outlive the window.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_CREATE:
        if (view) {
            view->Window = hwnd;
            createControls(hwnd, *view);
            layout(*view);
        }
        return 0;
    case WM_SIZE:
        // A size message can come before the controls exist.
        if (view && view->List) layout(*view);
        return 0;
    case WM_NOTIFY: return view ? notify(*view, lp) : 0;
    case WM_COMMAND:
        if (view && LOWORD(wp) == idSummaryCopy && view->Shown) putOnClipboard(hwnd, summaryText(*view->Shown));
        // IsDialogMessageW turns Esc into this command.
        if (LOWORD(wp) == IDCANCEL) DestroyWindow(hwnd);
        return 0;
    case msgSummaryReady:
        if (view) takeResult(*view);
        return 0;
    case WM_DESTROY:
        if (view) {
            // The worker is stopped first, before the state is taken down.
            view->Worker.stop();
            // A null Window tells openSummary and build that the view is closed, and a null List
            // makes notify ignore what the list still sends while it is destroyed.
            view->Window = view->Heading = view->List = view->Copy = nullptr;
            view->Rows.clear();
            view->Shown.reset();
        }
        return 0;
    case WM_NCDESTROY:
        // The font goes once no control uses it.
        if (view) view->Font.reset();
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcW(hwnd, msg, wp, lp);
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// An exception must not pass through the system's window code. During WM_CREATE the -1 makes
// CreateWindowExW fail, which openSummary sees as a null handle; for other messages the result is
// 0.
LRESULT CALLBACK summaryProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    try {
        return dispatch(hwnd, msg, wp, lp);
    } catch (...) {
        return msg == WM_CREATE ? -1 : 0;
    }
}

bool registerClass(HINSTANCE instance) {
    // The class is registered once per process. After a failure atom stays 0, so the next opening
    // tries again.
    static ATOM atom = 0;
    if (atom) return true;
    const std::wstring name = w(className);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = summaryProc;
    wc.hInstance = instance;
    wc.hCursor = loadCursor(0x7F00);  // IDC_ARROW
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = name.c_str();
    atom = RegisterClassExW(&wc);
    return atom != 0;
}

}  // namespace

// Gives an empty text for a row out of range and for cells without content: date rows have no file
// count, and value rows name no single file.
std::string summaryCell(const SummaryView& view, size_t r, int c) {
    if (!view.Shown || r >= view.Rows.size()) return {};
    const auto [g, i] = view.Rows[r];
    if (g == datesGroup) {
        const RevealedDate* d = dateOf(*view.Shown, i);
        if (!d) return {};
        switch (c) {
        case 0: return i == 0 ? "Earliest date" : "Latest date";
        case 1: return d->Value;
        case 3: return d->Key;
        case 4: return d->Path;
        default: return {};
        }
    }
    const RevealedValue& v = view.Shown->Groups[g][i];
    switch (c) {
    case 0: return revealGroupNames[g];
    case 1: return v.Value;
    case 2: return groupThousands(v.Files);
    case 3: return joined(v.Keys);
    default: return {};
    }
}

// Hands the row's value and the keys it was found under to the Choose callback, if one is set. A
// date row passes its single key as a list of one.
void chooseSummaryRow(const SummaryView& view, size_t r) {
    if (!view.Shown || r >= view.Rows.size()) return;
    const auto [g, i] = view.Rows[r];
    if (g == datesGroup) {
        if (const RevealedDate* d = dateOf(*view.Shown, i))
            if (view.Choose) view.Choose({d->Value, {d->Key}});
        return;
    }
    const RevealedValue& v = view.Shown->Groups[g][i];
    if (view.Choose) view.Choose({v.Value, v.Keys});
}

void openSummary(HWND owner, SummaryView& view, const AnalysisSession& session) {
    // A view has one window: a second call brings it forward, restored if minimised, and does not
    // rebuild.
    if (view.Window) {
        ShowWindow(view.Window, SW_SHOWNORMAL);
        SetForegroundWindow(view.Window);
        return;
    }
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    if (!registerClass(instance)) return;
    const UINT dpi = dpiOf(owner);
    RECT at{};
    GetWindowRect(owner, &at);
    // Owned by the main window: above it, and gone with it. It starts over
    // the lower part of the window, so the table's first rows stay in sight.
    const int cy = scaled(viewSize.cy, dpi);
    // With the owner from 100 to 1000 at 96 DPI this gives 1000 - 420 - 30 = 550. An owner ending
    // at 500 would give 50, so its own top, 100, is used.
    const int y = std::max(static_cast<int>(at.top), static_cast<int>(at.bottom) - cy - scaled(30, dpi));
    HWND hwnd =
        CreateWindowExW(WS_EX_TOOLWINDOW, w(className).c_str(), w(summaryTitle).c_str(), WS_OVERLAPPEDWINDOW,
                        at.left + scaled(40, dpi), y, scaled(viewSize.cx, dpi), cy, owner, nullptr, instance, &view);
    if (!hwnd) return;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    // WM_CREATE has run inside CreateWindowExW, so the list and the heading that build writes to
    // exist by now.
    SetFocus(view.List);
    build(view, session);
}

// Stops a build under way without starting another; the rows on screen stay until
// summaryRecordsChanged has led to a new result.
void summaryRecordsChanging(SummaryView& view) { view.Worker.stop(); }

void summaryRecordsChanged(SummaryView& view, const AnalysisSession& session) { build(view, session); }

// True means the message is dealt with and must not be dispatched again. Messages for other
// windows give false.
bool summaryViewKey(SummaryView& view, MSG& msg) {
    if (!view.Window || (msg.hwnd != view.Window && !IsChild(view.Window, msg.hwnd))) return false;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        DestroyWindow(view.Window);
        return true;
    }
    // Gives the window a dialog's keys, such as Tab between list and button and Alt+C for Copy.
    return IsDialogMessageW(view.Window, &msg) != FALSE;
}
