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
constexpr int belowList = 220;
constexpr int detailHeight = 170;
constexpr int detailFromBottom = 210;
constexpr int statusHeight = 25;
constexpr int statusFromBottom = 35;
// Enough for the header and a few rows.
constexpr int minimumListHeight = 100;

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
    return {scaled(width, dpi), scaled(listTop + minimumListHeight + belowList, dpi)};
}

Layout layoutFor(int width, int height, UINT dpi) {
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
    l.List = place(m, px(listTop), width - 2 * m, height - px(listTop) - px(belowList));
    l.Detail = place(m, height - px(detailFromBottom), width - 2 * m, px(detailHeight));
    l.Status = place(m, height - px(statusFromBottom), width - 2 * m, px(statusHeight));
    return l;
}
