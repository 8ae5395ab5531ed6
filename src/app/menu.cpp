#include "app/menu.h"

#include "app/commands.h"
#include "app/preview.h"
#include "app/window.h"
#include "winapi/winapi.h"

namespace {

// Text is not read for a separator, so the lists below pass null there.
struct Entry {
    int Id;  // 0: a separator
    const wchar_t* Text;
};

// Appends the entries in the order given. The caller owns the new menu until it is attached to a
// bar, which then destroys it along with itself.
HMENU popup(std::initializer_list<Entry> entries) {
    HMENU menu = CreatePopupMenu();
    for (const Entry& e : entries) {
        if (e.Id)
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(e.Id), e.Text);
        else
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    return menu;
}

// MF_BYCOMMAND also searches submenus, so the bar's handle is enough to reach an entry in any of
// its popups.
void enable(HMENU menu, int id, bool on) {
    EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

}  // namespace

HMENU createMenuBar() {
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP,
                reinterpret_cast<UINT_PTR>(popup({
                    {cmdAddFiles, L"&Add Files...\tCtrl+O"},
                    {cmdAddFolder, L"Add &Folder...\tCtrl+Shift+O"},
                    {0, nullptr},
                    {cmdReportTXT, L"Generate &TXT Report\tCtrl+T"},
                    {cmdSaveCSV, L"&Save CSV\tCtrl+S"},
                    {cmdSaveAs, L"Save Report &As...\tCtrl+Shift+S"},
                    {cmdExportView, L"&Export View...\tCtrl+E"},
                    {0, nullptr},
                    {cmdExit, L"E&xit\tAlt+F4"},
                })),
                L"&File");
    AppendMenuW(bar, MF_POPUP,
                reinterpret_cast<UINT_PTR>(popup({
                    {cmdCopy, L"&Copy\tCtrl+C"},
                    {cmdSelectAll, L"Select &All\tCtrl+A"},
                    {cmdFind, L"&Filter\tCtrl+F"},
                    {0, nullptr},
                    {cmdRemove, L"&Remove from List\tDel"},
                    {cmdClear, L"C&lear"},
                })),
                L"&Edit");
    AppendMenuW(bar, MF_POPUP,
                reinterpret_cast<UINT_PTR>(popup({
                    {cmdReadableValues, L"&Readable Values"},
                    {cmdColumnsMenu, L"&Columns..."},
                    {cmdSummary, L"S&ummary..."},
                    {0, nullptr},
                    {cmdLargerPane, L"&Larger Pane\tCtrl+Shift+Up"},
                    {cmdSmallerPane, L"&Smaller Pane\tCtrl+Shift+Down"},
                })),
                L"&View");
    AppendMenuW(bar, MF_POPUP,
                reinterpret_cast<UINT_PTR>(popup({
                    {cmdAnalyze, L"&Analyze Metadata\tF5"},
                    {cmdReanalyzeAll, L"&Re-analyze All\tShift+F5"},
                    {cmdCancel, L"&Cancel\tEsc"},
                    {0, nullptr},
                    {cmdAnalyzeOnArrival, L"Analyze &Dropped Files at Once"},
                })),
                L"&Analysis");
    AppendMenuW(bar, MF_POPUP,
                reinterpret_cast<UINT_PTR>(popup({
                    {cmdGuide, L"&User's Guide\tF1"},
                    {cmdAbout, L"&About Quorvath Metadata Analyzer"},
                })),
                L"&Help");
    return bar;
}

HACCEL createAccelerators() {
    ACCEL keys[] = {
        {FCONTROL | FVIRTKEY, 'O', static_cast<WORD>(cmdAddFiles)},
        {FCONTROL | FSHIFT | FVIRTKEY, 'O', static_cast<WORD>(cmdAddFolder)},
        {FCONTROL | FVIRTKEY, 'T', static_cast<WORD>(cmdReportTXT)},
        {FCONTROL | FVIRTKEY, 'S', static_cast<WORD>(cmdSaveCSV)},
        {FCONTROL | FSHIFT | FVIRTKEY, 'S', static_cast<WORD>(cmdSaveAs)},
        {FCONTROL | FVIRTKEY, 'C', static_cast<WORD>(cmdCopy)},
        {FCONTROL | FVIRTKEY, 'A', static_cast<WORD>(cmdSelectAll)},
        {FCONTROL | FVIRTKEY, 'F', static_cast<WORD>(cmdFind)},
        {FCONTROL | FSHIFT | FVIRTKEY, VK_UP, static_cast<WORD>(cmdLargerPane)},
        {FCONTROL | FSHIFT | FVIRTKEY, VK_DOWN, static_cast<WORD>(cmdSmallerPane)},
        {FVIRTKEY, VK_DELETE, static_cast<WORD>(cmdRemove)},
        {FVIRTKEY, VK_F5, static_cast<WORD>(cmdAnalyze)},
        {FSHIFT | FVIRTKEY, VK_F5, static_cast<WORD>(cmdReanalyzeAll)},
        {FCONTROL | FVIRTKEY, 'E', static_cast<WORD>(cmdExportView)},
        {FVIRTKEY, VK_F1, static_cast<WORD>(cmdGuide)},
        {FVIRTKEY, VK_ESCAPE, static_cast<WORD>(cmdCancel)},
    };
    return CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));
}

HMENU createRowMenu() {
    return popup({
        {cmdOpen, L"&Open"},
        {cmdOpenFolder, L"Open Containing &Folder"},
        {cmdOpenMap, L"Open Location in &Map"},
        {0, nullptr},
        {cmdCopy, L"&Copy"},
        {cmdCopyPath, L"Copy &Path"},
        {0, nullptr},
        {cmdRemove, L"&Remove from List"},
    });
}

void updateMenu(HMENU menu, bool running, bool hasSelection) {
    if (!menu) return;
    // Only what cannot work now is greyed: a greyed entry's shortcut does
    // nothing, and Copy or Select All also serve the pane.
    enable(menu, cmdCancel, running);
    enable(menu, cmdAnalyze, !running);
    enable(menu, cmdReanalyzeAll, !running);
    enable(menu, cmdRemove, !running);
    enable(menu, cmdClear, !running);
    for (int id : {cmdOpen, cmdOpenFolder, cmdCopyPath}) enable(menu, id, hasSelection);
}

HMENU createColumnMenu(const std::vector<std::string>& titles, const std::vector<bool>& shown, size_t facts) {
    HMENU menu = CreatePopupMenu();
    const size_t most = static_cast<size_t>(cmdColumnLast - cmdColumnFirst) + 1;
    for (size_t i = 0; i < titles.size() && i < most; ++i) {
        // An ampersand in a key is text, not a mnemonic.
        std::wstring text;
        for (wchar_t c : w(titles[i])) {
            if (c == L'&') text += L'&';
            text += c;
        }
        AppendMenuW(menu, MF_STRING | (shown[i] ? MF_CHECKED : MF_UNCHECKED), static_cast<UINT_PTR>(cmdColumnFirst) + i,
                    text.c_str());
        // The file facts, then the keys.
        if (i + 1 == facts && facts < titles.size()) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, cmdMoveColumnLeft, L"Move Column &Left");
    AppendMenuW(menu, MF_STRING, cmdMoveColumnRight, L"Move Column &Right");
    AppendMenuW(menu, MF_STRING, cmdResetColumns, L"Re&set Columns");
    return menu;
}

void checkMenuEntry(HMENU menu, int id, bool on) {
    if (!menu) return;
    // Sets the mark to the given state instead of toggling it, so repeated calls do no harm.
    CheckMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}
