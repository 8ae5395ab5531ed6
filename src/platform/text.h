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

}  // namespace platform
