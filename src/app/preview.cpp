#include "app/preview.h"

#include <algorithm>

#include "app/dpi.h"
#include "app/window.h"
#include "winapi/winapi.h"

namespace {

constexpr wchar_t pictureClass[] = L"QuorvathPreview";
// At 96 DPI: the gap between the column and the text, the button's height.
constexpr int columnGap = 8;
constexpr int buttonHeight = 26;

// A minus counts only in front and at least one digit is needed, so "-" and "." fail. Letters,
// spaces and "&" are refused, which lets mapUrlFor() put the text into the URL unescaped.
bool isDecimal(const std::string& s) {
    size_t digits = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (!(c == '.' || (c == '-' && i == 0)))
            return false;
    }
    return digits > 0;
}

LRESULT CALLBACK pictureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // It draws no text, but keeps the window's font as every control does.
    if (msg == WM_SETFONT) {
        // The font handle lives in the window's extra bytes, which cbWndExtra reserves at
        // registration.
        SetWindowLongPtrW(hwnd, 0, static_cast<LONG_PTR>(wp));
        return 0;
    }
    if (msg == WM_GETFONT) return GetWindowLongPtrW(hwnd, 0);
    if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The class has no background brush, so this fill is what clears an earlier picture.
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    const auto* pane = reinterpret_cast<const PreviewPane*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (const PreviewBitmap* image = pane ? pane->picture() : nullptr) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, image->Handle);
        // Centred at the top of the column.
        const int x = std::max(0, static_cast<int>(rc.right - image->Width) / 2);
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        GdiAlphaBlend(dc, x, 0, image->Width, image->Height, mem, 0, 0, image->Width, image->Height, blend);
        // GDI can't delete a bitmap that a DC still holds, so the picture is taken out again
        // before its owner may drop it.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

HWND createPicture(HWND parent) {
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = pictureProc;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = pictureClass;
        atom = RegisterClassExW(&wc);
    }
    return CreateWindowExW(0, pictureClass, L"", WS_CHILD, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(idPreview)), GetModuleHandleW(nullptr),
                           nullptr);
}

}  // namespace

// For "51.504167, -0.127500" the comma is at 9, so lat is "51.504167" and lon starts at 11 as
// "-0.127500".
std::string mapUrlFor(const std::string& gpsPosition) {
    const size_t comma = gpsPosition.find(", ");
    if (comma == std::string::npos) return {};
    const std::string lat = gpsPosition.substr(0, comma);
    const std::string lon = gpsPosition.substr(comma + 2);
    if (!isDecimal(lat) || !isDecimal(lon)) return {};
    return "https://www.openstreetmap.org/?mlat=" + lat + "&mlon=" + lon + "#map=15/" + lat + "/" + lon;
}

PreviewPane::PreviewPane(HWND parent) : parent_(parent), worker_(parent, msgPreviewReady) {}

// The controls come with the first file that has a picture or a position, in
// the pane's font: a window that never shows one never has them.
void PreviewPane::ensureControls() {
    if (picture_) return;
    picture_ = createPicture(parent_);
    map_ = create(parent_, "BUTTON", "Open Location in Map", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, 0,
                  cmdOpenMap);
    SetWindowLongPtrW(picture_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const LRESULT font = send(GetDlgItem(parent_, idDetail), WM_GETFONT, 0, 0);
    send(picture_, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    send(map_, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
}

void PreviewPane::show(const Meta* m) {
    const std::string path = m ? m->Path : std::string();
    mapUrl_.clear();
    if (m)
        if (const auto it = m->Decoded.find("GPS Position"); it != m->Decoded.end()) mapUrl_ = mapUrlFor(it->second);
    if (path != path_) {
        path_ = path;
        walked_ = m ? m->Walked : WalkedPlace{};
        shown_.reset();
        asked_ = {};
        if (picture_) InvalidateRect(picture_, nullptr, TRUE);
    }
    // Moving from one picture to the next keeps the column until the answer
    // comes, so the text does not jump twice.
    if (path_.empty())
        setColumn(false);
    else if (!mapUrl_.empty())
        setColumn(true);
    else
        layout();
    ask();
}

void PreviewPane::setColumn(bool on) {
    if (on) ensureControls();
    if (on == column_) {
        layout();
        return;
    }
    column_ = on;
    // The text's width changes with the column, so the whole parent is arranged anew; layout()
    // moves just the two controls.
    resize(parent_);
}

// The column is as wide as the area is high, but at most a third of its width. At 96 DPI an area
// of 900 by 400 gives 300 by 400, or 300 by 370 with a map button (26 + 4). mapUrl_ must therefore
// be set before this is called.
SIZE PreviewPane::pictureBox() const {
    const int height = area_.bottom - area_.top;
    const int side = std::min(height, static_cast<int>(area_.right - area_.left) / 3);
    const int button = mapUrl_.empty() ? 0 : scaled(buttonHeight + columnGap / 2, dpi_);
    return {side, std::max(0, height - button)};
}

void PreviewPane::ask() {
    const SIZE box = pictureBox();
    if (path_.empty()) {
        // Nothing to make: any answer still on its way is stale.
        answered_ = ++ticket_;
        return;
    }
    if (box.cx == asked_.cx && box.cy == asked_.cy) return;
    asked_ = box;
    worker_.request(++ticket_, path_, walked_, box);
}

void PreviewPane::collect() {
    const auto r = worker_.take();
    if (!r) return;
    // The maximum matters when an old answer comes late: with request 4 under way, an empty path
    // sets both counters to 5, and answer 4 must not set answered_ back.
    answered_ = std::max(answered_, r->Ticket);
    if (r->Ticket != ticket_) return;
    shown_ = r->Image;
    if (shown_) ensureControls();
    if (picture_) InvalidateRect(picture_, nullptr, TRUE);
    setColumn(shown_ || !mapUrl_.empty());
}

RECT PreviewPane::place(const RECT& area, UINT dpi) {
    area_ = area;
    dpi_ = dpi;
    layout();
    ask();
    if (!column_) return area;
    RECT text = area;
    // The minimum keeps the text's left edge from passing its right one in a very narrow area.
    text.left = std::min(area.right, area.left + pictureBox().cx + scaled(columnGap, dpi));
    return text;
}

void PreviewPane::layout() {
    if (!picture_) return;
    const SIZE box = pictureBox();
    const bool on = column_;
    MoveWindow(picture_, area_.left, area_.top, box.cx, box.cy, TRUE);
    const int button = scaled(buttonHeight, dpi_);
    MoveWindow(map_, area_.left, area_.bottom - button, box.cx, button, TRUE);
    ShowWindow(picture_, on && shown_ ? SW_SHOWNA : SW_HIDE);
    ShowWindow(map_, on && !mapUrl_.empty() ? SW_SHOWNA : SW_HIDE);
}
