#include "app/layout.h"

#include <algorithm>
#include <array>

#include "app/dpi.h"
#include "app/window.h"

const ButtonDef buttonDefs[buttonCount] = {
    {cmdAddFiles, "Add Files", 130}, {cmdAddFolder, "Add Folder", 130},          {cmdAnalyze, "Analyze Metadata", 150},
    {cmdClear, "Clear", 90},         {cmdReportTXT, "Generate TXT Report", 160}, {cmdSaveCSV, "Save CSV", 90},
};

const ColumnDef columnDefs[columnCount] = {
    {"File Name", 190}, {"Path", 310}, {"Size", 90},      {"Modified", 145},
    {"Type", 90},       {"MIME", 145}, {"Metadata", 350}, {"Status", 100},
};

namespace {

// The figures at 96 DPI: a 10-pixel margin, buttons 38 high at the top, the
// table from y 60 down to 220 above the bottom, the pane 170 high, the status
// line 25 high and 10 above the bottom.
constexpr int margin = 10;
constexpr int buttonTop = 10;
constexpr int buttonHeight = 38;
constexpr int listTop = 60;
constexpr int belowList = 220;  // with the pane at its default height
constexpr int paneGap = 10;
constexpr int belowPane = 40;
constexpr int minimumPaneHeight = 60;
constexpr int statusHeight = 25;
constexpr int statusFromBottom = 35;
// Enough for the header and a few rows.
constexpr int minimumListHeight = 100;
constexpr int minimumFilterWidth = 150;
constexpr int filterHeight = 24;

RECT place(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

}  // namespace

int columnWidth(int c, UINT dpi) { return scaled(columnDefs[c].Width, dpi); }

std::array<int, columnCount> columnWidthsFor(int available, UINT dpi) {
    std::array<int, columnCount> widths{};
    int total = 0;
    for (int c = 0; c < columnCount; ++c) total += widths[c] = columnWidth(c, dpi);
    const int overflow = total - available;
    if (overflow <= 0) return widths;
    // Path and Metadata hold the long text, which the info tips show whole;
    // they give up the overflow in proportion, each down to half its figure.
    constexpr int pathColumn = 1;
    constexpr int metadataColumn = 6;
    const int path = widths[pathColumn];
    const int metadata = widths[metadataColumn];
    const int fromPath = static_cast<int>(static_cast<long long>(overflow) * path / (path + metadata));
    widths[pathColumn] = std::max(path - fromPath, (path + 1) / 2);
    widths[metadataColumn] = std::max(metadata - (overflow - fromPath), (metadata + 1) / 2);
    return widths;
}

SIZE minimumClientSize(UINT dpi) {
    int width = margin;
    for (const ButtonDef& b : buttonDefs) width += b.Width + margin;
    width += minimumFilterWidth + margin;
    return {scaled(width, dpi), scaled(listTop + minimumListHeight + belowList, dpi)};
}

int clampedPaneHeight(int height, UINT dpi, int pane) {
    const int room = MulDiv(std::max(height, static_cast<int>(minimumClientSize(dpi).cy)), static_cast<int>(baseDpi),
                            static_cast<int>(dpi));
    const int most = room - listTop - minimumListHeight - paneGap - belowPane;
    return std::max(minimumPaneHeight, std::min(pane, most));
}

Layout layoutFor(int width, int height, UINT dpi, int pane) {
    const SIZE minimum = minimumClientSize(dpi);
    width = std::max(width, static_cast<int>(minimum.cx));
    height = std::max(height, static_cast<int>(minimum.cy));
    const auto px = [dpi](int v) { return scaled(v, dpi); };

    Layout l{};
    int x = 0;
    for (int i = 0; i < buttonCount; ++i) {
        x += margin;
        // Edges from the running 96-DPI sum, so rounding never opens or closes a gap.
        l.Buttons[i] = {px(x), px(buttonTop), px(x + buttonDefs[i].Width), px(buttonTop + buttonHeight)};
        x += buttonDefs[i].Width;
    }
    const int m = px(margin);
    // Level with the buttons' middle, to the right edge.
    const int filterTop = buttonTop + (buttonHeight - filterHeight) / 2;
    l.Filter = {px(x + margin), px(filterTop), width - m, px(filterTop + filterHeight)};
    pane = clampedPaneHeight(height, dpi, pane);
    const int detailTop = height - px(belowPane + pane);
    const int listBottom = detailTop - px(paneGap);
    l.List = place(m, px(listTop), width - 2 * m, listBottom - px(listTop));
    l.Splitter = {m, listBottom, width - m, detailTop};
    l.Detail = place(m, detailTop, width - 2 * m, px(belowPane + pane) - px(belowPane));
    l.Status = place(m, height - px(statusFromBottom), width - 2 * m, px(statusHeight));
    return l;
}
