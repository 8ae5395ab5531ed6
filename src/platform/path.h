#pragma once
#include <string>
#include <string_view>

namespace platform {

#ifdef _WIN32
inline constexpr char pathSeparator = '\\';
#else
inline constexpr char pathSeparator = '/';
#endif

// Whether c separates path elements (Windows: either slash).
inline constexpr bool isSeparator(char c) { return c == '/' || c == pathSeparator; }

// The absolute, lexically cleaned form of path: relative paths are resolved
// against the current folder; no "." or ".." elements, no doubled separators,
// no trailing separator except at a root. Windows: forward slashes become
// backslashes, drive roots and UNC paths (\\server\share) are kept.
// Returns false when no absolute form can be formed.
bool absolutePath(const std::string& path, std::string& out);

// Lexical cleaning of an absolute path, as above.
std::string cleanPath(const std::string& path);

// For a folder walk, which spells each entry as the folder (ending in a
// separator) followed by the names it listed: an entry's absolute form is
// absolutePath(folder), a separator unless that ends in one, and the names as
// they are, when absolutePath(folder) passes joinsPlainNames and the names
// pass arePlainNames (see pathclean.h). Otherwise each entry is made absolute
// whole.
bool joinsPlainNames(std::string_view absoluteFolder);
bool arePlainNames(std::string_view names);

// Joins two elements with one separator; a trailing separator of a is not doubled.
std::string joinPath(const std::string& a, const std::string& b);

// The last element: everything after the last separator (both slashes on Windows).
std::string lastElement(const std::string& path);

// The extension: from the last "." of the last element to the end, dot
// included; empty when the last element has no dot. Both slashes separate.
std::string extensionOf(const std::string& path);

}  // namespace platform
