#pragma once
#include <string>
#include <string_view>

namespace platform {

// UTF-8 <-> UTF-16 for the wide system calls (wchar_t is 16-bit on Windows).
std::wstring toWide(std::string_view s);
std::string fromWide(std::wstring_view s);

// The UTF-16 form of a path for the wide file calls. A path too long for the
// classic limit gets the \\?\ (or \\?\UNC\) prefix, which lifts it; as that
// prefix turns off the system's own normalisation, the path is made absolute
// and cleaned first.
std::wstring widePath(const std::string& path);

// The absolute form of a path as GetFullPathNameW gives it; empty on failure.
std::wstring fullPathName(const std::wstring& path);

}  // namespace platform
