#include "platform/path.h"
#include "platform/pathclean.h"

#include <vector>

namespace platform {

namespace {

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

namespace {

// A drive is a letter and a colon: "\\:." or "1:" names none.
bool startsWithDrive(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// A Windows path without a \\?\ or \\.\ prefix.
std::string cleanUnprefixedWindowsPath(std::string_view path) {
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
        return joinElements(root, path.substr(i), '\\', false);
    }
    if (startsWithDrive(path)) {
        const std::string root(path.substr(0, 2));
        if (path.size() >= 3 && path[2] == '\\') return joinElements(root + '\\', path.substr(3), '\\', true);
        return joinElements(root, path.substr(2), '\\', true);
    }
    if (!path.empty() && path[0] == '\\') return joinElements("\\", path.substr(1), '\\', true);
    std::string out = joinElements("", path, '\\', true);
    // An element such as "U:x" that the cleaning brought to the front would
    // read as a drive when cleaned again; a "." before it keeps it an element.
    if (startsWithDrive(out)) out.insert(0, ".\\");
    return out;
}

// The length of the \\?\ or \\.\ prefix p starts with; 0 when none. A longer
// run of separators before the "?" or "." counts too: the cleaning would
// collapse it into a UNC root named "?" or ".", which reads as the prefix.
size_t prefixLength(std::string_view p) {
    size_t n = 0;
    while (n < p.size() && p[n] == '\\') ++n;
    if (n < 2 || p.size() - n < 2 || (p[n] != '?' && p[n] != '.') || p[n + 1] != '\\') return 0;
    return n + 2;
}

}  // namespace

std::string cleanWindowsPath(std::string_view input) {
    std::string path(input);
    for (char& c : path)
        if (c == '/') c = '\\';
    // \\?\ and \\.\ prefixes, however many: the first is kept and the rest is
    // taken as a path of its own kind. A loop, not recursion: the count comes
    // from the input.
    std::string_view rest = path;
    std::string prefix;
    for (size_t n = prefixLength(rest); n > 0; n = prefixLength(rest)) {
        if (prefix.empty()) prefix = {'\\', '\\', rest[n - 2], '\\'};
        rest.remove_prefix(n);
    }
    if (prefix == "\\\\?\\" && rest.size() >= 4 && rest.substr(0, 4) == "UNC\\") {
        return "\\\\?\\UNC\\" + cleanUnprefixedWindowsPath("\\\\" + std::string(rest.substr(4))).substr(2);
    }
    return prefix + cleanUnprefixedWindowsPath(rest);
}

namespace {

// Every element between separators is a name: none empty, "." or "..".
// The separators are found with find (memchr), not byte by byte: the walk
// asks this of every entry.
bool elementsArePlain(std::string_view names, char sep) {
    for (size_t start = 0;;) {
        const size_t end = names.find(sep, start);
        const std::string_view e = names.substr(start, end == std::string_view::npos ? end : end - start);
        if (e.empty() || e == "." || e == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace

bool posixJoinsPlainNames(std::string_view cleanFolder) { return !cleanFolder.empty() && cleanFolder[0] == '/'; }

bool posixArePlainNames(std::string_view names) { return elementsArePlain(names, '/'); }

bool windowsJoinsPlainNames(std::string_view cleanFolder) {
    if (prefixLength(cleanFolder) > 0) return false;
    if (cleanFolder.size() >= 3 && startsWithDrive(cleanFolder) && cleanFolder[2] == '\\') return true;
    // \\server\share: a server, then a separator before the share.
    if (cleanFolder.size() < 3 || cleanFolder[0] != '\\' || cleanFolder[1] != '\\' || cleanFolder[2] == '\\')
        return false;
    const size_t share = cleanFolder.find('\\', 3);
    return share != std::string_view::npos && share + 1 < cleanFolder.size() && cleanFolder[share + 1] != '\\';
}

bool windowsArePlainNames(std::string_view names) {
    return names.find_first_of(std::string_view("/:\0", 3)) == std::string_view::npos && elementsArePlain(names, '\\');
}

bool joinsPlainNames(std::string_view absoluteFolder) {
#ifdef _WIN32
    return windowsJoinsPlainNames(absoluteFolder);
#else
    return posixJoinsPlainNames(absoluteFolder);
#endif
}

bool arePlainNames(std::string_view names) {
#ifdef _WIN32
    return windowsArePlainNames(names);
#else
    return posixArePlainNames(names);
#endif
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
