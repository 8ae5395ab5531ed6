#include "platform/path.h"
#include "platform/pathclean.h"

#include <vector>

namespace platform {

namespace {

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// Appends the cleaned elements of rest to root, resolving "." and "..".
std::string joinElements(const std::string& root, std::string_view rest, char sep, bool rootEndsWithSep) {
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = i;
        while (j < rest.size() && rest[j] != sep) ++j;
        const std::string_view part = rest.substr(i, j - i);
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = root;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0 || !rootEndsWithSep) out += sep;
        out += parts[k];
    }
    return out;
}

}  // namespace

std::string cleanPosixPath(std::string_view path) {
    if (path.empty() || path[0] != '/') return joinElements("", path, '/', true);
    return joinElements("/", path.substr(1), '/', true);
}

std::string cleanWindowsPath(std::string_view input) {
    std::string path(input);
    for (char& c : path)
        if (c == '/') c = '\\';
    // \\?\ and \\.\ prefixes: the rest is taken as a path of its own kind.
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) {
        return "\\\\?\\UNC\\" + cleanWindowsPath("\\\\" + path.substr(8)).substr(2);
    }
    if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0) {
        const std::string prefix = path.substr(0, 4);
        return prefix + cleanWindowsPath(path.substr(4));
    }
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // \\server\share is the root of a UNC path; ".." never climbs above it.
        size_t i = 2;
        std::string root = "\\\\";
        for (int k = 0; k < 2; ++k) {
            while (i < path.size() && path[i] == '\\') ++i;
            size_t j = i;
            while (j < path.size() && path[j] != '\\') ++j;
            if (j == i) break;
            if (k == 1) root += '\\';
            root += path.substr(i, j - i);
            i = j;
        }
        return joinElements(root, std::string_view(path).substr(i), '\\', false);
    }
    if (path.size() >= 2 && path[1] == ':') {
        std::string root = path.substr(0, 2);
        if (path.size() >= 3 && path[2] == '\\') {
            return joinElements(root + '\\', std::string_view(path).substr(3), '\\', true);
        }
        return joinElements(root, std::string_view(path).substr(2), '\\', true);
    }
    if (!path.empty() && path[0] == '\\') return joinElements("\\", std::string_view(path).substr(1), '\\', true);
    return joinElements("", path, '\\', true);
}

std::string cleanPath(const std::string& path) {
#ifdef _WIN32
    return cleanWindowsPath(path);
#else
    return cleanPosixPath(path);
#endif
}

std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (isSeparator(a.back())) return a + b;
    return a + pathSeparator + b;
}

std::string lastElement(const std::string& path) {
    size_t i = path.size();
    while (i > 0 && !isSeparator(path[i - 1])) --i;
    return path.substr(i);
}

std::string extensionOf(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i) {
        const char c = path[i - 1];
        if (c == '/' || c == '\\') return {};
        if (c == '.') return path.substr(i - 1);
    }
    return {};
}

}  // namespace platform
