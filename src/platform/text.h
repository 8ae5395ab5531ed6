#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 <-> UTF-16. Ill-formed input becomes U+FFFD; nothing throws.
std::u16string utf8ToUtf16(std::string_view s);
std::string utf16ToUtf8(std::u16string_view s);

// Decodes one UTF-8 character at s[i]; returns its length, or 0 when the bytes
// there do not begin a valid character.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp);
void appendUtf8(std::string& out, char32_t cp);

// The Unicode White_Space property.
bool isUnicodeSpace(char32_t cp);
// Removes Unicode white space at both ends (ill-formed bytes are kept).
std::string trimSpace(std::string_view s);

// Unicode lower and upper case (simple mappings).
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);

// The key under which two paths compare equal: on Windows, names are compared
// without regard to letter case (simple case folding); on POSIX they are
// case-sensitive, so the key is the path itself.
std::string pathKey(std::string_view path);
// A hash of pathKey(path), and whether two paths have the same key. Both
// spare the key's allocation where the paths are plain ASCII, so that a queue
// of a million paths can test each against its neighbours cheaply.
uint64_t pathKeyHash(std::string_view path);
bool samePathKey(std::string_view a, std::string_view b);

// A 64-bit hash of bytes, mixed so that its low bits serve as a table index.
class ByteHash {
public:
    void add(unsigned char c) { h_ = (h_ ^ c) * 0x100000001b3ULL; }
    uint64_t value() const {
        uint64_t z = h_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

private:
    uint64_t h_ = 0xcbf29ce484222325ULL;
};

}  // namespace platform
