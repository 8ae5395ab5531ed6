#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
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
// One ASCII letter mapped, anything else as it is: what both do for ASCII.
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The key under which two paths compare equal: on Windows, names are compared
// without regard to letter case (simple case folding); on POSIX they are
// case-sensitive, so the key is the path itself.
std::string pathKey(std::string_view path);
// A hash of pathKey(path), and whether two paths have the same key. Both
// spare the key's allocation where the paths are plain ASCII, so that a queue
// of a million paths can test each against its neighbours cheaply.
uint64_t pathKeyHash(std::string_view path);
bool samePathKey(std::string_view a, std::string_view b);
// Whether the key is the path itself, so that paths of different bytes never
// have the same key.
#ifdef _WIN32
inline constexpr bool pathKeyIsPath = false;
#else
inline constexpr bool pathKeyIsPath = true;
#endif

// A 64-bit hash of bytes, mixed so that its low bits serve as a table index.
// The bytes are taken eight at a time, one multiplication a word rather than
// one a byte; a run added at once hashes as its bytes added one by one.
class ByteHash {
public:
    void add(unsigned char c) {
        word_ |= static_cast<uint64_t>(c) << (8 * (count_ % 8));
        if (++count_ % 8 == 0) mixWord();
    }
    void add(std::string_view s) {
        // On locals: stores to the members could alias the bytes read.
        uint64_t h = h_, word = word_, count = count_;
        for (size_t i = 0; i < s.size();) {
            if (count % 8 == 0 && s.size() - i >= 8) {
                // A whole word in the order add(c) places its bytes.
                std::memcpy(&word, s.data() + i, 8);
                if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
                i += 8;
                count += 8;
            } else {
                // The bytes that fill the word so far, or end the run.
                const size_t n = std::min<size_t>(8 - count % 8, s.size() - i);
                for (size_t k = 0; k < n; ++k)
                    word |= static_cast<uint64_t>(static_cast<unsigned char>(s[i + k])) << (8 * (count % 8 + k));
                i += n;
                count += n;
                if (count % 8 != 0) continue;
            }
            h = mix(h, word);
            word = 0;
        }
        h_ = h, word_ = word, count_ = count;
    }
    uint64_t value() const {
        // The last word may be partly filled; the count tells "a" from "a\0".
        uint64_t z = mix(h_, word_) ^ count_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

private:
    static constexpr uint64_t wordFactor = 0x9e3779b97f4a7c15ULL;
    // Rotated first, so that what a product carried into the high bits
    // reaches the low bits of the next.
    static uint64_t mix(uint64_t h, uint64_t word) { return (std::rotl(h, 23) ^ word) * wordFactor; }
    void mixWord() {
        h_ = mix(h_, word_);
        word_ = 0;
    }

    uint64_t h_ = 0xcbf29ce484222325ULL;
    uint64_t word_ = 0;
    uint64_t count_ = 0;
};

}  // namespace platform
