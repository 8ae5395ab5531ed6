// The window's settings in the registry: kept when the window closes, read
// back by the next one, and defaults from a store that is missing or damaged.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

#include "app/commands.h"
#include "app/dpi.h"
#include "app/layout.h"
#include "app/settings.h"
#include "app/table.h"
#include "app/tablecolumns.h"
#include "app/window.h"
#include "reports/columns.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

// Runs real main windows against a registry key of their own and checks what survives from one
// window to the next. A test opens a window, changes it through commands and list messages, closes
// it so that its settings are stored, then opens another on the same key and compares. Damaged
// stores are made by writing raw values while no window is open, because a closing window stores
// its own settings. The last two tests open no window and pass placements straight to
// visiblePlacement. The helpers read whichever main window is open, so one is open at a time.
const std::wstring testKey = L"Software\\Quorvath tests\\settings";

// Entry i is the index of the column shown at position i, so {1, 0, ...} means column 1 is drawn
// first.
std::array<int, columnCount> columnOrder() {
    std::array<int, columnCount> order{};
    send(mainList(), LVM_GETCOLUMNORDERARRAY, columnCount, reinterpret_cast<LPARAM>(order.data()));
    return order;
}

int paneHeight() {
    RECT r;
    GetWindowRect(mainPane(), &r);
    return r.bottom - r.top;
}

bool readableChecked(HWND hwnd) {
    return (GetMenuState(GetMenu(hwnd), cmdReadableValues, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, testKey.c_str()); }
    // The window goes first, since closing it stores settings and would bring the key back. The
    // parent key is then deleted, one level above testKey, so no empty key stays in the user's
    // registry.
    void TearDown() override {
        fixtures::closeMainWindow(hwnd);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quorvath tests");
    }
    HWND open() {
        hwnd = createMainWindow(GetModuleHandleW(nullptr), testKey, testSystem());
        return hwnd;
    }
    // Clearing hwnd keeps TearDown from being handed a handle that is already destroyed.
    void close() {
        fixtures::closeMainWindow(hwnd);
        hwnd = nullptr;
    }
    void command(int id) { send(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    // Creates the key if it is absent, as it is after a round of expectDefaults. The size is in
    // bytes, and type and data are written unchecked, which lets a test store a value of the wrong
    // type or length.
    void setValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, testKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }

    HWND hwnd = nullptr;
};

TEST_F(Settings, WhatTheUserSetComesBackAfterARestart) {
    ASSERT_NE(open(), nullptr);
    const int defaultPane = paneHeight();
    SetWindowPos(hwnd, nullptr, 40, 30, 1000, 700, SWP_NOZORDER);
    // Each command adds 20 pixels, hence the defaultPane + 40 expected after the restart.
    command(cmdLargerPane);
    command(cmdLargerPane);
    send(mainList(), LVM_SETCOLUMNWIDTH, 1, 123);
    // Swaps the first two and the last two columns. The next window creates its columns in this
    // order, so Path, column 1 here, is column 0 there, and its width of 123 is looked for at
    // index 0. Size stays at index 2, so the sort column keeps its number.
    std::array<int, columnCount> order{1, 0, 2, 3, 4, 5, 7, 6};
    send(mainList(), LVM_SETCOLUMNORDERARRAY, columnCount, reinterpret_cast<LPARAM>(order.data()));
    sortTableBy(mainState(), 2);
    // Sorting again by the same column turns the order to descending.
    sortTableBy(mainState(), 2);
    command(cmdReadableValues);
    close();

    ASSERT_NE(open(), nullptr);
    RECT outer;
    GetWindowRect(hwnd, &outer);
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 30);
    EXPECT_EQ(outer.right - outer.left, 1000);
    EXPECT_EQ(outer.bottom - outer.top, 700);
    EXPECT_EQ(paneHeight(), defaultPane + 40);
    // The columns come back in the order they were dragged into, Path's width with it.
    EXPECT_EQ(fixtures::columnTitles(), (std::vector<std::string>{"Path", "File Name", "Size", "Modified", "Type",
                                                                  "MIME", "Status", "Metadata"}));
    EXPECT_EQ(send(mainList(), LVM_GETCOLUMNWIDTH, 0, 0), 123);
    EXPECT_EQ(mainTable().View.sort().Column, 2);
    EXPECT_TRUE(mainTable().View.sort().Descending);
    // The readable reading is the default; the user chose the exact one.
    EXPECT_EQ(mainTable().View.reading(), Reading::Raw);
    EXPECT_FALSE(readableChecked(hwnd));
}

TEST_F(Settings, ChosenColumnsComeBackAndResetGivesTheDefaults) {
    ASSERT_NE(open(), nullptr);
    std::vector<Column> columns = {
        columnNamed("name"), {Column::Fact::Key, "Artist"}, columnNamed("size"), {Column::Fact::Key, "Date Taken"}};
    setTableColumns(mainState(), columns, baseDpi);
    // The width is set after the columns are replaced, so index 1 is Artist.
    send(mainList(), LVM_SETCOLUMNWIDTH, 1, 77);
    sortTableBy(mainState(), 3);
    command(cmdAnalyzeOnArrival);  // off
    close();
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(mainTable().View.columns(), columns);
    EXPECT_EQ(fixtures::columnTitles(), (std::vector<std::string>{"File Name", "Artist", "Size", "Date Taken"}));
    EXPECT_EQ(send(mainList(), LVM_GETCOLUMNWIDTH, 1, 0), 77);
    EXPECT_EQ(mainTable().View.sort(), (TableSort{3, false}));
    EXPECT_FALSE(GetMenuState(GetMenu(hwnd), cmdAnalyzeOnArrival, MF_BYCOMMAND) & MF_CHECKED);
    command(cmdResetColumns);
    EXPECT_EQ(mainTable().View.columns(), defaultColumns());
    EXPECT_EQ(fixtures::columnTitles().size(), static_cast<size_t>(columnCount));
    // A damaged column list is the defaults.
    close();
    // An array rather than a pointer, so that sizeof gives the bytes of the whole string with its
    // terminating null.
    const wchar_t junk[] = L"nonsense\nfact:nosuch";
    setValue(L"Columns", REG_SZ, junk, sizeof junk);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(mainTable().View.columns(), defaultColumns());
}

// The expected place, pane height and column width are measured from a window without a store
// instead of being written as constants, since they can differ with the screen.
TEST_F(Settings, AMissingOrDamagedStoreGivesTheDefaults) {
    // What a window without any store shows.
    hwnd = fixtures::openMainWindow();
    ASSERT_NE(hwnd, nullptr);
    RECT defaultOuter;
    GetWindowRect(hwnd, &defaultOuter);
    const int defaultPane = paneHeight();
    const LRESULT defaultWidth = send(mainList(), LVM_GETCOLUMNWIDTH, 1, 0);
    close();

    const auto expectDefaults = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_NE(open(), nullptr);
        RECT outer;
        GetWindowRect(hwnd, &outer);
        EXPECT_TRUE(EqualRect(&outer, &defaultOuter));
        EXPECT_EQ(paneHeight(), defaultPane);
        EXPECT_EQ(send(mainList(), LVM_GETCOLUMNWIDTH, 1, 0), defaultWidth);
        EXPECT_EQ(columnOrder(), (std::array<int, columnCount>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(mainTable().View.sort().Column, -1);
        EXPECT_EQ(mainTable().View.reading(), Reading::Decoded);
        EXPECT_TRUE(readableChecked(hwnd));
        close();
        // Closing has just stored this window's good settings. Without the delete, the next round
        // would find them beside the damaged values it writes.
        RegDeleteTreeW(HKEY_CURRENT_USER, testKey.c_str());
    };
    expectDefaults("no key");

    const BYTE three[3] = {1, 2, 3};
    WINDOWPLACEMENT offScreen{};
    offScreen.length = sizeof offScreen;
    offScreen.showCmd = SW_SHOWNORMAL;
    // The size, 1000 by 700, is plausible; only the position is out of reach.
    offScreen.rcNormalPosition = {-30000, -30000, -29000, -29300};
    const int32_t widths[columnCount] = {100, 100000, 100, 100, 100, 100, 100, 100};  // one far too wide
    // Column 0 appears twice and column 7 not at all, so this is no permutation although its
    // length and every index are in range.
    const int32_t notAnOrder[columnCount] = {0, 0, 1, 2, 3, 4, 5, 6};
    // 99 lies past the last of the eight columns, and 2 is neither of the values 0 and 1 that a
    // flag can have.
    const DWORD sortColumn = 99, two = 2;
    const wchar_t text[] = L"170";
    const struct {
        const wchar_t* Name;
        DWORD Type;
        const void* Data;
        DWORD Size;
    } damaged[] = {
        {L"Placement", REG_BINARY, three, sizeof three},
        {L"ColumnWidths", REG_BINARY, widths, sizeof widths},
        {L"ColumnOrder", REG_BINARY, notAnOrder, sizeof notAnOrder},
        {L"SortColumn", REG_DWORD, &sortColumn, sizeof sortColumn},
        {L"SortDescending", REG_DWORD, &two, sizeof two},
        {L"PaneHeight", REG_SZ, text, sizeof text},
        {L"ReadableValues", REG_DWORD, &two, sizeof two},
    };
    for (const auto& d : damaged) setValue(d.Name, d.Type, d.Data, d.Size);
    expectDefaults("damaged values");

    setValue(L"Placement", REG_BINARY, &offScreen, sizeof offScreen);  // on a monitor that is gone
    setValue(L"ColumnWidths", REG_DWORD, &two, sizeof two);
    expectDefaults("a lost monitor, a value of the wrong type");
}

TEST_F(Settings, APlacementIsRestoredOnlyOntoAMonitorAndNeverMinimised) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    // A window closed while minimised comes back at its normal size, while a maximised one stays
    // maximised.
    wp.showCmd = SW_SHOWMINIMIZED;
    wp.rcNormalPosition = {10, 10, 500, 400};
    const auto shown = visiblePlacement(wp);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    wp.showCmd = SW_SHOWMAXIMIZED;
    EXPECT_EQ(visiblePlacement(wp)->showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    wp.rcNormalPosition = {-30000, -30000, -29000, -29300};
    EXPECT_FALSE(visiblePlacement(wp).has_value());
}

TEST_F(Settings, AStoredPlacementThatNoUserMadeGivesTheDefaultPlace) {
    const LONG wide = GetSystemMetrics(SM_CXVIRTUALSCREEN), high = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const struct {
        const char* What;
        RECT Normal;
    } cases[] = {
        {"the whole int range", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
        {"half the int range", {INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2}},
        {"wider than the virtual screen", {0, 0, wide + 1, 100}},
        {"taller than the virtual screen", {0, 0, 100, high + 1}},
        {"the title bar above every monitor", {10, -200, 300, 100}},
    };
    for (const auto& c : cases) {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        wp.showCmd = SW_SHOWNORMAL;
        wp.rcNormalPosition = c.Normal;
        EXPECT_FALSE(visiblePlacement(wp).has_value()) << c.What;
    }
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.showCmd = SW_SHOWMAXIMIZED;
    // A wild maximised position does not cost the user the whole placement. The normal rectangle
    // is good, so the placement is accepted and x comes back as -1 instead of INT_MIN.
    wp.ptMaxPosition = {INT_MIN, INT_MIN};
    wp.rcNormalPosition = {10, 10, 300, 200};
    const auto shown = visiblePlacement(wp);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->ptMaxPosition.x, -1);
}

}  // namespace
