#pragma once
#include <string>
#include <string_view>

namespace platform {

// The lexical cleaning rules of both systems, as pure functions so that either
// can be tested on any system. cleanPath uses the one of the running system.
std::string cleanPosixPath(std::string_view path);
std::string cleanWindowsPath(std::string_view path);

// Whether cleaning folder + names gives the cleaned folder, a separator
// unless it ends in one, and the names unchanged, for a folder that ends in a
// separator and whose cleaned form passes the first test, and names that pass
// the second. POSIX: any absolute folder; names with no empty, "." or ".."
// element. Windows: a drive path (C:\...) or a UNC path with its share
// (\\server\share...), whose root is fixed before the names begin; names that
// also hold no "/" (cleaned into "\"), ":" (the start could read as a drive)
// or NUL (which absolutePath refuses). Not a \\?\ form, a UNC path without
// its share (the first name would become it), a relative or drive-relative one.
bool posixJoinsPlainNames(std::string_view cleanFolder);
bool posixArePlainNames(std::string_view names);
bool windowsJoinsPlainNames(std::string_view cleanFolder);
bool windowsArePlainNames(std::string_view names);

}  // namespace platform
