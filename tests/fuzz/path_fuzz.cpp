#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/pathclean.h"

// The lexical path cleaning of both systems over any bytes. The Windows rules
// are portable code (platform/path_common.cpp, no Windows header), so they are
// built and fuzzed here natively. A cleaned POSIX path is its own cleaning,
// keeps its root and holds no empty, "." or ".." element; a cleaned Windows
// path holds no forward slash, and an absolute one is its own cleaning.
namespace {

[[noreturn]] void fail(const char* what, std::string_view in, const std::string& out) {
    std::fprintf(stderr, "%s\n  in:  %.*s\n  out: %s\n", what, static_cast<int>(in.size()), in.data(), out.c_str());
    std::abort();
}

void checkPosix(std::string_view in) {
    const std::string out = platform::cleanPosixPath(in);
    if (platform::cleanPosixPath(out) != out) fail("cleaning a cleaned POSIX path changes it", in, out);
    const bool absolute = !in.empty() && in[0] == '/';
    if (absolute != (!out.empty() && out[0] == '/')) fail("the POSIX cleaning changed the root", in, out);
    if (out.size() > in.size()) fail("the POSIX cleaning made the path longer", in, out);
    size_t i = absolute ? 1 : 0;
    while (i < out.size()) {
        size_t j = out.find('/', i);
        if (j == std::string::npos) j = out.size();
        const std::string_view element = std::string_view(out).substr(i, j - i);
        if (element.empty() || element == "." || element == "..") fail("a POSIX element was left", in, out);
        i = j + 1;
        if (j + 1 == out.size()) fail("a cleaned POSIX path ends with a separator", in, out);
    }
}

// The cleaning is made for absolute paths (a drive root, a UNC or prefixed
// path, the current drive's root): a relative one can come out as "b:.",
// which reads as a drive-relative path when cleaned again.
bool absoluteWindowsPath(std::string_view p) {
    auto sep = [](char c) { return c == '\\' || c == '/'; };
    return (!p.empty() && sep(p[0])) || (p.size() >= 3 && p[1] == ':' && sep(p[2]));
}

void checkWindows(std::string_view in) {
    const std::string out = platform::cleanWindowsPath(in);
    if (out.find('/') != std::string::npos) fail("a forward slash was left in a Windows path", in, out);
    if (absoluteWindowsPath(in) && platform::cleanWindowsPath(out) != out)
        fail("cleaning a cleaned Windows path changes it", in, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    checkPosix(in);
    checkWindows(in);
    return 0;
}
