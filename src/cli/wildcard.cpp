/*
 * Matches a name against a pattern by turning both into lower-case code points and walking them
 * side by side.
 */
#include "cli/wildcard.h"

#include "platform/path.h"
#include "platform/text.h"

namespace {

std::u32string characters(const std::string& s) {
    const std::string lower = platform::toLower(s);
    std::u32string out;
    for (size_t i = 0; i < lower.size();) {
        char32_t cp;
        size_t n = platform::decodeUtf8(lower, i, cp);
        // A stray byte such as 0x80 becomes 0xDC80, in the surrogate range that valid UTF-8 never
        // encodes, so it equals no real character.
        if (n == 0) cp = 0xDC00 + static_cast<unsigned char>(lower[i]), n = 1;  // a byte stands for itself
        out += cp;
        i += n;
    }
    return out;
}

}  // namespace

bool hasWildcard(const std::string& arg) { return platform::lastElement(arg).find_first_of("*?") != std::string::npos; }

bool wildcardMatch(const std::string& pattern, const std::string& name) {
    const std::u32string p = characters(pattern), n = characters(name);
    // Greedy matching with one back-track point: linear in practice, never exponential.
    size_t pi = 0, ni = 0, star = std::u32string::npos, resume = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
            ++pi, ++ni;
        } else if (pi < p.size() && p[pi] == U'*') {
            star = pi++;
            resume = ni;
        } else if (star != std::u32string::npos) {
            // The last star takes one more character and matching resumes after it: *ab on aab
            // fails at the second a, then matches from index 1.
            pi = star + 1;
            ni = ++resume;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    return pi == p.size();
}
