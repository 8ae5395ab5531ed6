// The window's look and scale: the message font on every control, the layout
// and column widths at 96 and 192 DPI, the minimum size, the icon.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/dpi.h"
#include "app/font.h"
#include "app/layout.h"
#include "app/window.h"
#include "win/support/window.h"
#include "winapi/winapi.h"

namespace {

// GetWindowRect answers in screen coordinates. Passing the RECT as two points maps both corners
// into the parent's client area, where the layout figures apply.
RECT placeOf(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Walks the direct children only; the list view's header is a child of the list and has to be
// checked separately.
std::vector<HWND> children(HWND parent) {
    std::vector<HWND> out;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
    return out;
}

LOGFONTW fontOf(HWND h) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(send(h, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    return lf;
}

int columnWidthOf(int c) { return static_cast<int>(send(mainList(), LVM_GETCOLUMNWIDTH, c, 0)); }

// What Windows sends when the window lands on a monitor of another DPI.
void moveToDpi(HWND hwnd, UINT dpi, RECT suggested) {
    // Both words of wParam carry the DPI, one for each axis, and lParam points to the window
    // rectangle Windows proposes. That rectangle is the parameter's own copy, alive until send
    // returns.
    send(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// Opens the real window and compares places, fonts and column widths with figures written for 96
// DPI. Another monitor is imitated by sending the DPI message, so no second screen is needed.
class WindowLook : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = fixtures::openMainWindow();
        ASSERT_NE(hwnd, nullptr);
        // The prefix runs at 96 DPI; the figures below are given for it.
        ASSERT_EQ(dpiOf(hwnd), 96u);
    }
    void TearDown() override { fixtures::closeMainWindow(hwnd); }

    // Every control at its place for dpi in the current client area: the
    // 96-DPI figures doubled at 192, the followers from the client's edges.
    void expectLayout(int scale) {
        RECT client;
        GetClientRect(hwnd, &client);
        // Below the minimum size the layout is computed as if the client area were 980 by 380
        // units. At scale 2 a client area narrower than 1960 is thus still laid out 1960 wide.
        const int width = std::max<int>(client.right, 980 * scale);
        const int height = std::max<int>(client.bottom, 380 * scale);
        // Each button starts 10 units after the one before it ends: 10 + 130 + 10 is 150, 150 +
        // 130 + 10 is 290. The last ends at 810, and the filter box follows at 820.
        const int lefts[] = {10, 150, 290, 450, 550, 720};
        const int widths[] = {130, 130, 150, 90, 160, 90};
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const RECT r = placeOf(findChild(hwnd, 1001 + i));
            EXPECT_EQ(r.left, lefts[i] * scale);
            EXPECT_EQ(r.top, 10 * scale);
            EXPECT_EQ(r.right - r.left, widths[i] * scale);
            EXPECT_EQ(r.bottom - r.top, 38 * scale);
        }
        const struct {
            HWND H;
            int X, Y, W, Hgt;
        } followers[] = {
            {filterBox(), 820 * scale, 17 * scale, width - 830 * scale, 24 * scale},
            {mainList(), 10 * scale, 60 * scale, width - 20 * scale, height - 280 * scale},
            {mainPane(), 10 * scale, height - 210 * scale, width - 20 * scale, 170 * scale},
            {mainStatus(), 10 * scale, height - 35 * scale, width - 20 * scale, 25 * scale},
        };
        for (const auto& f : followers) {
            const RECT r = placeOf(f.H);
            EXPECT_EQ(r.left, f.X);
            EXPECT_EQ(r.top, f.Y);
            EXPECT_EQ(r.right - r.left, f.W);
            EXPECT_EQ(r.bottom - r.top, f.Hgt);
        }
    }

    HWND hwnd = nullptr;
};

TEST_F(WindowLook, EveryControlUsesTheSystemsMessageFontOwnedByTheWindow) {
    NONCLIENTMETRICSW ncm{};
    // The call takes the structure's version from its size and fails if the field is not set.
    ncm.cbSize = sizeof(ncm);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0));
    const std::vector<HWND> controls = children(hwnd);
    ASSERT_EQ(controls.size(), 10u);
    const HFONT font = reinterpret_cast<HFONT>(send(controls[0], WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr) << "no font: the bold System font";
    HWND header = reinterpret_cast<HWND>(send(mainList(), LVM_GETHEADER, 0, 0));
    // Handles are compared, not font descriptions, so separate fonts that merely look alike would
    // fail.
    for (HWND h : controls) EXPECT_EQ(reinterpret_cast<HFONT>(send(h, WM_GETFONT, 0, 0)), font);
    EXPECT_EQ(reinterpret_cast<HFONT>(send(header, WM_GETFONT, 0, 0)), font);
    const LOGFONTW lf = fontOf(mainStatus());
    EXPECT_EQ(std::wstring(lf.lfFaceName), std::wstring(ncm.lfMessageFont.lfFaceName));
    EXPECT_EQ(lf.lfHeight, ncm.lfMessageFont.lfHeight);
    EXPECT_EQ(lf.lfWeight, ncm.lfMessageFont.lfWeight);

    // One font for the window's life, deleted with it.
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    fixtures::closeMainWindow(hwnd);
    // Keeps TearDown from using the handle of a window that is already destroyed.
    hwnd = nullptr;
    EXPECT_EQ(GetObjectType(font), 0u);
}

TEST_F(WindowLook, LayoutAndColumnsScaleWithTheMonitorsDpi) {
    SetWindowPos(hwnd, nullptr, 0, 0, 1180, 720, SWP_NOMOVE | SWP_NOZORDER);
    {
        SCOPED_TRACE("96 DPI");
        expectLayout(1);
    }
    const int height96 = fontOf(mainStatus()).lfHeight;
    // At the default size every column is in sight with room for the scroll
    // bar: the columns of short text keep their figures, Path and Metadata
    // give up the rest.
    const int figures[] = {190, 310, 90, 145, 90, 145, 350, 100};
    int widths96[8];
    int total = 0;
    // The figures add up to 1420, more than a 1180-wide window can show, so some columns have to
    // give way here.
    for (int c = 0; c < 8; ++c) total += widths96[c] = columnWidthOf(c);
    RECT inside;
    GetClientRect(mainList(), &inside);
    EXPECT_LE(total + systemMetric(SM_CXVSCROLL, 96), inside.right);
    for (int c : {0, 2, 3, 4, 5, 7}) EXPECT_EQ(widths96[c], figures[c]) << c;
    for (int c : {1, 6}) {
        EXPECT_LT(widths96[c], figures[c]) << c;
        EXPECT_GE(widths96[c], figures[c] / 2) << c;
    }

    moveToDpi(hwnd, 192, {0, 0, 1260, 1000});
    {
        SCOPED_TRACE("192 DPI");
        expectLayout(2);
    }
    // The 192-DPI widths must be exactly twice the widths read before, including the narrowed
    // ones, so nothing is fitted anew to the window.
    for (int c = 0; c < 8; ++c) EXPECT_EQ(columnWidthOf(c), 2 * widths96[c]) << c;
    EXPECT_EQ(fontOf(mainStatus()).lfHeight, 2 * height96);
    for (HWND h : children(hwnd)) EXPECT_EQ(send(h, WM_GETFONT, 0, 0), send(mainStatus(), WM_GETFONT, 0, 0));

    // Back on a 96-DPI monitor; a column the user widened keeps its share.
    send(mainList(), LVM_SETCOLUMNWIDTH, 0, 500);
    moveToDpi(hwnd, 96, {0, 0, 1180, 720});
    // The 500 units set at 192 DPI are halved to 250, not put back to the default of 190.
    EXPECT_EQ(columnWidthOf(0), 250);
    EXPECT_EQ(columnWidthOf(1), widths96[1]);
    EXPECT_EQ(fontOf(mainStatus()).lfHeight, height96);
}

TEST(ColumnWidths, TheFiguresWhereTheyFitElsePathAndMetadataDownToHalf) {
    const int figures[] = {190, 310, 90, 145, 90, 145, 350, 100};
    // 1420 is the exact sum of the figures, the smallest width at which none has to shrink.
    const auto wide = columnWidthsFor(1420, 96);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(wide[c], figures[c]) << c;
    // 1120 is 300 short of the sum. Path and Metadata, together 660, must absorb that and share
    // the remaining 360 in the ratio 310 to 350, about 169 and 191; the 2 percent allow for whole
    // pixels.
    const auto narrow = columnWidthsFor(1120, 96);
    EXPECT_LE(narrow[1] + narrow[6], 660 - 300);
    EXPECT_NEAR(narrow[1] * 350.0 / (narrow[6] * 310.0), 1.0, 0.02);
    // Nothing fits into 100, so the lower limits show. At 192 DPI File Name doubles to 380, while
    // Path and Metadata double to 620 and 700 and stop at half, 310 and 350.
    const auto tiny = columnWidthsFor(100, 192);
    EXPECT_EQ(tiny[0], 380);
    EXPECT_EQ(tiny[1], 310);
    EXPECT_EQ(tiny[6], 350);
}

TEST_F(WindowLook, TheWindowCannotBeMadeSmallerThanItsControlsNeed) {
    // Asks for far less than the minimum; Windows consults the window's own size limits before
    // applying it.
    SetWindowPos(hwnd, nullptr, 0, 0, 160, 200, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 980);
    EXPECT_EQ(client.bottom, 380);
    expectLayout(1);
    // Every control inside the client area and apart from the others.
    std::vector<RECT> places;
    for (HWND h : children(hwnd)) places.push_back(placeOf(h));
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_GE(places[i].left, 0);
        EXPECT_GE(places[i].top, 0);
        EXPECT_LE(places[i].right, client.right);
        EXPECT_LE(places[i].bottom, client.bottom);
        // An empty rectangle intersects nothing, so a control squeezed to no height would slip
        // through the overlap check below.
        EXPECT_GT(places[i].bottom - places[i].top, 0);
        for (size_t j = 0; j < i; ++j) {
            RECT both;
            EXPECT_FALSE(IntersectRect(&both, &places[i], &places[j])) << i << " overlaps " << j;
        }
    }
    // At 192 DPI the minimum doubles.
    MINMAXINFO mmi{};
    moveToDpi(hwnd, 192, {0, 0, 1700, 800});
    send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The limit is given for the whole window, so the doubled client size of 1960 by 760 is first
    // converted to an outer size with frame and caption.
    const SIZE outer = outerSize(1960, 760, GetWindowLongW(hwnd, GWL_STYLE), true, 0, 192);
    EXPECT_EQ(mmi.ptMinTrackSize.x, outer.cx);
    EXPECT_EQ(mmi.ptMinTrackSize.y, outer.cy);
}

TEST_F(WindowLook, TheWindowAndTheTaskbarShowTheProgramsIcon) {
    EXPECT_NE(GetClassLongPtrW(hwnd, GCLP_HICON), 0);
    EXPECT_NE(GetClassLongPtrW(hwnd, GCLP_HICONSM), 0);
    // Explorer shows the first icon resource of the file.
    HICON big =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(appIconId), IMAGE_ICON, 256, 256, 0));
    ASSERT_NE(big, nullptr);
    // The icon was loaded without LR_SHARED, so the caller owns it and has to destroy it.
    DestroyIcon(big);
}

TEST_F(WindowLook, TheManifestMakesTheProgramAwareOfEachMonitorsDpi) {
    using GetContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)();
    using AwarenessFn = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // Looked up at run time because older Windows versions lack these functions, and a direct
    // import would keep the test program from starting there.
    const auto getContext =
        reinterpret_cast<GetContextFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    const auto awareness = reinterpret_cast<AwarenessFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (!getContext || !awareness) GTEST_SKIP() << "no per-monitor DPI on this system";
    // The value is the same for both versions of per-monitor awareness, so the test accepts
    // either.
    EXPECT_EQ(awareness(getContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

}  // namespace
