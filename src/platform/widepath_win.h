#pragma once
#include <string>
#include <string_view>

namespace platform {

// UTF-8 <-> UTF-16 for the wide system calls (wchar_t is 16-bit on Windows).
std::wstring toWide(std::string_view s);
std::string fromWide(std::wstring_view s);

// The absolute, lexically cleaned form of a path (UTF-8); empty when none can
// be formed. An absolute path is never handed to GetFullPathNameW, which
// would strip trailing dots and spaces and turn CON or aux.jpg into devices;
// only the root a relative path stands on is asked of the system.
std::string absoluteWindowsPath(const std::string& path);

// The UTF-16 form of a path for the wide file calls: absolute, cleaned, and
// with the \\?\ (or \\?\UNC\) prefix, which lifts the length limit and turns
// off the system's own normalisation, so every name is opened as it is.
std::wstring widePath(const std::string& path);

// The absolute form of a path as GetFullPathNameW gives it; empty on failure.
std::wstring fullPathName(const std::wstring& path);

}  // namespace platform
