/*
 * Keeps a WindowSettings in the registry under HKEY_CURRENT_USER and moves column widths and order
 * between it and the list control. loadSettings starts from the defaults and replaces a field only
 * when the stored value passes its check; saveSettings writes the fields back under the same value
 * names. Sizes are held at 96 DPI, so applyColumns scales them up for the window's DPI and
 * readColumns scales them back. visiblePlacement is a separate step for a loaded placement, as
 * loading does not compare it with the monitors present.
 */
#include "app/settings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/dpi.h"
#include "platform/text.h"
#include "platform/winhandle_win.h"

namespace {

// These names are the stored format: with one of them changed, the value saved under the old name
// is no longer found and its default applies.
constexpr wchar_t placementValue[] = L"Placement";
constexpr wchar_t widthsValue[] = L"ColumnWidths";
constexpr wchar_t orderValue[] = L"ColumnOrder";
constexpr wchar_t sortColumnValue[] = L"SortColumn";
constexpr wchar_t sortDescendingValue[] = L"SortDescending";
constexpr wchar_t paneValue[] = L"PaneHeight";
constexpr wchar_t readableValue[] = L"ReadableValues";
constexpr wchar_t columnsValue[] = L"Columns";
constexpr wchar_t columnWidthsValue[] = L"ColumnSetWidths";
constexpr wchar_t arrivalValue[] = L"AnalyzeOnArrival";
// More would be no table anyone reads; a damaged value is not trusted further.
constexpr size_t mostColumns = 256;
// In bytes, as the registry counts: 65536 bytes are 32768 UTF-16 units, a stored terminator
// included.
constexpr DWORD longestColumnsText = 64 * 1024;
// This bound and highestPane are inclusive: 10000 is accepted, 10001 refused.
constexpr int widestColumn = 10000;
constexpr int highestPane = 10000;

// The value's bytes when it has exactly the expected type and size.
bool readExact(HKEY key, const wchar_t* name, DWORD type, void* out, DWORD size) {
    DWORD actualType = 0;
    DWORD actualSize = size;
    // The data goes to a buffer first, so out stays untouched on failure. A stored value larger
    // than size makes the query itself fail; a smaller one succeeds and is caught by the size
    // comparison.
    std::vector<BYTE> buf(size);
    if (RegQueryValueExW(key, name, nullptr, &actualType, buf.data(), &actualSize) != ERROR_SUCCESS) return false;
    if (actualType != type || actualSize != size) return false;
    std::memcpy(out, buf.data(), size);
    return true;
}

std::optional<DWORD> readNumber(HKEY key, const wchar_t* name) {
    DWORD v = 0;
    if (!readExact(key, name, REG_DWORD, &v, sizeof v)) return std::nullopt;
    return v;
}

std::optional<std::array<int, columnCount>> readInts(HKEY key, const wchar_t* name) {
    // Stored as 32-bit integers, columnCount of them. A value written with another number of
    // columns has another size, so it is refused whole.
    std::array<int32_t, columnCount> raw{};
    if (!readExact(key, name, REG_BINARY, raw.data(), sizeof raw)) return std::nullopt;
    std::array<int, columnCount> out{};
    std::copy(raw.begin(), raw.end(), out.begin());
    return out;
}

bool writeBytes(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

bool writeNumber(HKEY key, const wchar_t* name, DWORD v) { return writeBytes(key, name, REG_DWORD, &v, sizeof v); }

bool writeInts(HKEY key, const wchar_t* name, const std::array<int, columnCount>& v) {
    std::array<int32_t, columnCount> raw{};
    std::copy(v.begin(), v.end(), raw.begin());
    return writeBytes(key, name, REG_BINARY, raw.data(), sizeof raw);
}

// A REG_SZ of at most limit bytes, as UTF-8; none when missing or of another type.
std::optional<std::string> readText(HKEY key, const wchar_t* name, DWORD limit) {
    DWORD type = 0;
    DWORD size = 0;
    // The first query asks only for type and size, so the limit is checked before anything is
    // allocated. An odd size cannot be whole UTF-16 units.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ ||
        size > limit || size % 2 != 0)
        return std::nullopt;
    std::u16string text(size / 2, u'\0');
    // The value may have changed since the first query: a longer one fails here, another type is
    // refused, and a shorter one is cut to its new size below.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    // Registry text may come with or without its terminator, so trailing zeros are dropped: "ab"
    // stored in 6 bytes gives 3 units, then 2.
    text.resize(std::min<size_t>(text.size(), size / 2));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return platform::utf16ToUtf8(text);
}

bool writeText(HKEY key, const wchar_t* name, const std::string& utf8) {
    const std::u16string text = platform::utf8ToUtf16(utf8);
    // A REG_SZ's size counts the terminator: "ab" is written as (2 + 1) * 2 = 6 bytes.
    return writeBytes(key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

// Takes a copy, so sorting leaves the caller's order alone. With three columns {2, 0, 1} sorts to
// 0, 1, 2 and passes; {0, 0, 2} fails at index 1.
bool isPermutation(std::array<int, columnCount> order) {
    std::sort(order.begin(), order.end());
    for (int i = 0; i < columnCount; ++i)
        if (order[i] != i) return false;
    return true;
}

}  // namespace

WindowSettings loadSettings(const std::wstring& key) {
    WindowSettings s;
    if (key.empty()) return s;
    platform::RegKey k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, k.out()) != ERROR_SUCCESS) return s;
    WINDOWPLACEMENT wp{};
    // The length must match the structure and the rectangle must not be empty or inverted. Whether
    // it still lies on a monitor is for visiblePlacement.
    if (readExact(k.get(), placementValue, REG_BINARY, &wp, sizeof wp) && wp.length == sizeof wp &&
        wp.rcNormalPosition.right > wp.rcNormalPosition.left && wp.rcNormalPosition.bottom > wp.rcNormalPosition.top)
        s.Placement = wp;
    // One width out of range drops the whole array, so widths from two sources never mix.
    if (auto widths = readInts(k.get(), widthsValue);
        widths && std::all_of(widths->begin(), widths->end(), [](int w) { return w >= 0 && w <= widestColumn; }))
        s.Widths = widths;
    if (auto order = readInts(k.get(), orderValue); order && isPermutation(*order)) s.Order = order;
    if (auto c = readNumber(k.get(), sortColumnValue)) {
        // No sort column is stored as the DWORD 0xFFFFFFFF, which this cast turns back into -1.
        const int column = static_cast<int>(*c);
        if (column >= -1 && column < static_cast<int>(mostColumns)) s.SortColumn = column;
    }
    if (auto d = readNumber(k.get(), sortDescendingValue); d && *d <= 1) s.SortDescending = *d == 1;
    // Must follow both reads: without a sort column a stored direction has no meaning.
    if (s.SortColumn < 0) s.SortDescending = false;
    // Compared unsigned, before the cast, so a large DWORD is refused rather than turned negative.
    if (auto p = readNumber(k.get(), paneValue); p && *p <= static_cast<DWORD>(highestPane))
        s.PaneHeight = static_cast<int>(*p);
    if (auto r = readNumber(k.get(), readableValue); r && *r <= 1) s.Readable = *r == 1;
    if (auto a = readNumber(k.get(), arrivalValue); a && *a <= 1) s.AnalyzeOnArrival = *a == 1;
    s.Columns = readText(k.get(), columnsValue, longestColumnsText);
    DWORD type = 0, size = 0;
    // Read only when Columns was found, because these widths belong to the columns it names.
    if (s.Columns && RegQueryValueExW(k.get(), columnWidthsValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_BINARY && size % sizeof(int32_t) == 0 && size / sizeof(int32_t) <= mostColumns) {
        // The count varies, so the size is queried first and readExact then insists on that same
        // size. An empty value gives an empty list and skips the read.
        std::vector<int32_t> raw(size / sizeof(int32_t));
        if (raw.empty() || readExact(k.get(), columnWidthsValue, REG_BINARY, raw.data(), size)) {
            if (std::all_of(raw.begin(), raw.end(), [](int32_t v) { return v >= 0 && v <= widestColumn; }))
                s.ColumnWidths = std::vector<int>(raw.begin(), raw.end());
        }
    }
    return s;
}

// Optional fields that are empty are not written, so what the registry already holds for them
// stays.
bool saveSettings(const std::wstring& key, const WindowSettings& s) {
    if (key.empty()) return false;
    platform::RegKey k;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.out(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = true;
    // The write stands before "&& ok" here and below, so an earlier failure does not skip the
    // later writes; one failure still makes the result false.
    if (s.Placement) ok = writeBytes(k.get(), placementValue, REG_BINARY, &*s.Placement, sizeof(WINDOWPLACEMENT)) && ok;
    if (s.Widths) ok = writeInts(k.get(), widthsValue, *s.Widths) && ok;
    if (s.Order) ok = writeInts(k.get(), orderValue, *s.Order) && ok;
    ok = writeNumber(k.get(), sortColumnValue, static_cast<DWORD>(s.SortColumn)) && ok;
    ok = writeNumber(k.get(), sortDescendingValue, s.SortDescending ? 1 : 0) && ok;
    // A negative height would become a huge DWORD, which loading refuses; -5 is stored as 0.
    ok = writeNumber(k.get(), paneValue, static_cast<DWORD>(std::max(0, s.PaneHeight))) && ok;
    ok = writeNumber(k.get(), readableValue, s.Readable ? 1 : 0) && ok;
    ok = writeNumber(k.get(), arrivalValue, s.AnalyzeOnArrival ? 1 : 0) && ok;
    if (s.Columns) ok = writeText(k.get(), columnsValue, *s.Columns) && ok;
    if (s.ColumnWidths) {
        std::vector<int32_t> raw(s.ColumnWidths->begin(), s.ColumnWidths->end());
        ok = writeBytes(k.get(), columnWidthsValue, REG_BINARY, raw.data(),
                        static_cast<DWORD>(raw.size() * sizeof(int32_t))) &&
             ok;
    }
    return ok;
}

std::optional<WINDOWPLACEMENT> visiblePlacement(const WINDOWPLACEMENT& saved) {
    const RECT& r = saved.rcNormalPosition;
    // Sides in 64 bits: a stored rectangle may span the whole int range.
    const int64_t width = int64_t{r.right} - r.left, height = int64_t{r.bottom} - r.top;
    // Once this passes, the height is no more than the virtual screen's, so the LONG subtraction
    // for the title bar below cannot overflow.
    if (width <= 0 || height <= 0 || width > GetSystemMetrics(SM_CXVIRTUALSCREEN) ||
        height > GetSystemMetrics(SM_CYVIRTUALSCREEN))
        return std::nullopt;
    // The title bar, by which a user moves the window, must be on a monitor.
    const RECT titleBar{r.left, r.top, r.right,
                        r.top + std::min<LONG>(r.bottom - r.top, GetSystemMetrics(SM_CYCAPTION))};
    // Gives null when the title bar touches no monitor, for example when the window was last on a
    // screen since unplugged.
    if (!MonitorFromRect(&titleBar, MONITOR_DEFAULTTONULL)) return std::nullopt;
    WINDOWPLACEMENT wp = saved;
    wp.flags = 0;
    // Where a minimised or maximised window goes is the system's to choose.
    wp.ptMinPosition = wp.ptMaxPosition = {-1, -1};
    // Only the maximised state survives; minimised and other states become normal.
    if (wp.showCmd != SW_SHOWMAXIMIZED) wp.showCmd = SW_SHOWNORMAL;
    return wp;
}

// Fields without a value leave the list as it is. A width of 120 becomes 180 pixels at 144 DPI.
void applyColumns(HWND list, const WindowSettings& s, UINT dpi) {
    if (s.Widths)
        for (int c = 0; c < columnCount; ++c)
            SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c),
                         MulDiv((*s.Widths)[c], static_cast<int>(dpi), static_cast<int>(baseDpi)));
    if (s.Order) {
        // The message takes a pointer to non-const through LPARAM, hence the copy of the const
        // settings.
        std::array<int, columnCount> order = *s.Order;
        SendMessageW(list, LVM_SETCOLUMNORDERARRAY, columnCount, reinterpret_cast<LPARAM>(order.data()));
    }
}

// The reverse of applyColumns: 180 pixels at 144 DPI are kept as 120. Widths go by column index,
// not by place on screen.
void readColumns(HWND list, WindowSettings& s, UINT dpi) {
    std::array<int, columnCount> widths{};
    for (int c = 0; c < columnCount; ++c)
        widths[c] = MulDiv(static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0)),
                           static_cast<int>(baseDpi), static_cast<int>(dpi));
    s.Widths = widths;
    std::array<int, columnCount> order{};
    // If the list gives no valid order, s.Order keeps what it held before.
    if (SendMessageW(list, LVM_GETCOLUMNORDERARRAY, columnCount, reinterpret_cast<LPARAM>(order.data())) &&
        isPermutation(order))
        s.Order = order;
}
