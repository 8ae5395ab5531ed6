#include "cli/pathlist.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/stdio.h"

std::vector<std::string> splitPathList(std::string_view text, bool nul) {
    std::vector<std::string> paths;
    const char separator = nul ? '\0' : '\n';
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view entry = text.substr(start, end - start);
        if (!nul && !entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
        if (!entry.empty()) paths.emplace_back(entry);
        start = end + 1;
    }
    return paths;
}

bool readPathList(const std::string& name, std::string& text, std::string& reason) {
    std::FILE* f = name == "-" ? stdin : openForReading(name);
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    if (failed) reason = std::strerror(errno);
    if (f != stdin) std::fclose(f);
    return !failed;
}
