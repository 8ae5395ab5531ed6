#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Walks the tree below folder, depth first, the entries of a folder in the
// ascending byte order of the paths below it (a folder among its siblings as
// its name and the separator), so that the paths come in their byte order. A
// folder found replaced by a file when it is entered is passed on at the
// folder's place. Every entry that is not a folder (links included, never followed) is
// passed to onEntry with the folder path and the name joined by the platform's
// separator. Entries that cannot be read are skipped; a folder that cannot be
// listed (the top one included) is passed to onUnlisted, when given, right
// after the failure, so lastErrorText() still says why.
// The walk keeps its own stack: a deep tree cannot overflow the call stack.
void walkTree(const std::string& folder, const std::function<void(const std::string&)>& onEntry,
              const std::function<void(const std::string&)>& onUnlisted = {});
// The same, telling onEntry also whether the listing showed an ordinary file
// (not a link; POSIX only, false elsewhere).
// maxDepth: how many levels of folders below the folder are entered (0: only
// its own entries are listed; a folder beneath is then neither entered nor
// an entry).
void walkTree(const std::string& folder, const std::function<void(const std::string& path, bool regular)>& onEntry,
              const std::function<void(const std::string&)>& onUnlisted = {}, size_t maxDepth = SIZE_MAX);

}  // namespace platform
