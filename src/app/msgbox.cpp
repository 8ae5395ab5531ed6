#include "app/msgbox.h"

#include "winapi/winapi.h"

int systemMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    return MessageBoxW(owner, w(text).c_str(), w(caption).c_str(), type);
}
