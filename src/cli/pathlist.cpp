#include "cli/pathlist.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/stdio.h"

namespace {

// Collects the entries of a list read piece by piece.
class ListSplitter {
public:
    ListSplitter(bool nul, const std::function<void(const std::string&)>& onEntry)
        : separator_(nul ? '\0' : '\n'), onEntry_(onEntry) {}

    // False once an entry passes maxListEntry, or a run of empty ones does
    // (/dev/zero with --null would otherwise be read without end).
    bool feed(std::string_view piece) {
        while (!piece.empty()) {
            const size_t end = piece.find(separator_);
            const std::string_view part = piece.substr(0, end);
            // One byte of room for the CR of a CR LF line.
            if (part.size() > maxListEntry + 1 - entry_.size()) return fail(false);
            // A name ends at a NUL wherever the system reads it, so the path
            // opened and the name a record shows would be two different files.
            if (separator_ == '\n' && part.find('\0') != std::string_view::npos) {
                nulInLine_ = true;
                return false;
            }
            entry_.append(part);
            if (end == std::string_view::npos) return true;
            if (!endEntry()) return false;
            ++lines_;
            piece.remove_prefix(end + 1);
        }
        return true;
    }
    // The last entry needs no separator after it.
    bool finish() { return endEntry(); }
    // Why the list was refused.
    std::string refusal() const {
        if (nulInLine_)
            return "line " + std::to_string(lines_ + 1) +
                   " holds a NUL byte (for a list of NUL-separated names, use --null)";
        const std::string entry = "entry " + std::to_string(entries_ + 1);
        return blankRun_ ? "more than 32,767 empty entries before " + entry : entry + " is longer than 32,767 bytes";
    }

private:
    bool endEntry() {
        if (separator_ == '\n' && !entry_.empty() && entry_.back() == '\r') entry_.pop_back();
        if (entry_.size() > maxListEntry) return fail(false);
        if (entry_.empty()) return ++blanks_ <= maxListEntry || fail(true);
        onEntry_(entry_);
        ++entries_;
        entry_.clear();
        blanks_ = 0;
        return true;
    }
    bool fail(bool blankRun) {
        blankRun_ = blankRun;
        return false;
    }
    const char separator_;
    const std::function<void(const std::string&)>& onEntry_;
    size_t entries_ = 0;
    std::string entry_;
    size_t blanks_ = 0;  // empty entries since the last path
    bool blankRun_ = false;
    size_t lines_ = 0;  // separators read, so lines_ + 1 is the line being read
    bool nulInLine_ = false;
};

}  // namespace

std::FILE* openPathList(const std::string& name, std::string& reason) {
    std::FILE* f = name == "-" ? stdin : openForReading(name);
    if (!f) reason = std::strerror(errno);
    return f;
}

bool readPathList(std::FILE* list, bool nul, const std::function<void(const std::string&)>& onEntry,
                  std::string& reason) {
    ListSplitter splitter(nul, onEntry);
    char buf[65536];
    size_t n;
    bool refused = false;
    while (!refused && (n = std::fread(buf, 1, sizeof buf, list)) > 0) refused = !splitter.feed({buf, n});
    const bool failed = !refused && std::ferror(list) != 0;
    if (failed) reason = std::strerror(errno);
    if (list != stdin) std::fclose(list);
    if (!failed && !refused) refused = !splitter.finish();
    if (refused) reason = splitter.refusal();
    return !failed && !refused;
}
