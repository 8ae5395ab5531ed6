#include "app/detail.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "app/pane.h"
#include "app/preview.h"
#include "app/window.h"
#include "winapi/winapi.h"

namespace {

// Setting the text the pane already shows would only reset its scroll
// position; selecting many rows notifies once per row.
void setDetail(const std::string& text) {
    const std::wstring wide = w(text);
    const int n = GetWindowTextLengthW(mainPane());
    if (n == static_cast<int>(wide.size())) {
        std::wstring current(static_cast<size_t>(n) + 1, L'\0');
        current.resize(static_cast<size_t>(std::max(0, GetWindowTextW(mainPane(), current.data(), n + 1))));
        if (current == wide) return;
    }
    SetWindowTextW(mainPane(), wide.c_str());
}

}  // namespace

void showInPane(const Meta& m, Reading reading) {
    setDetail(paneText(m, reading));
    if (PreviewPane* preview = mainPreview()) preview->show(&m);
}

void clearPane() {
    setDetail("");
    if (PreviewPane* preview = mainPreview()) preview->show(nullptr);
}
