/*
 * Looks up an environment variable through the wide-character API, converting name and value
 * between UTF-8 and UTF-16, and retries with a larger buffer until the value fits.
 */
#include "platform/env.h"

#include <windows.h>

#include "platform/widepath_win.h"

namespace platform {

std::optional<std::string> getEnv(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    const std::wstring wname = toWide(name);
    std::wstring value(256, L'\0');
    for (;;) {
        // A return of 0 means either a variable set to nothing or a failure; clearing the error
        // first lets the check below tell them apart.
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (n < value.size()) {
            value.resize(n);
            return fromWide(value);
        }
        value.resize(n);  // the size needed, terminator included; it may grow meanwhile
    }
}

}  // namespace platform
