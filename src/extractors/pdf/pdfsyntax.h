#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The object syntax of PDF 1.7 §7.2-7.3, as far as the readable reading needs
// it to walk cross-reference sections and a few dictionaries. Nesting is
// counted, never recursed, and every position is checked against the data.

// White space (§7.2.2, NUL included) and comments are skipped from p on.
size_t pdfSkipSpace(std::string_view d, size_t p);

// A whole-word keyword ("obj", "xref", "trailer", "stream") at p, behind white space.
bool pdfKeywordAt(std::string_view d, size_t& p, std::string_view word);

// An unsigned decimal integer at p, behind white space; p moves past it.
// False for a sign, a real number, more than 19 digits or no digit.
bool pdfUnsignedAt(std::string_view d, size_t& p, uint64_t& v);

// "N G obj" at p; p moves behind "obj".
bool pdfObjectHeaderAt(std::string_view d, size_t& p, uint64_t& number);

enum class PdfScan { Done, Truncated, Bad };

// Moves p behind the one object that starts at p (behind white space): a
// reference "N G R" counts as one. Truncated when the data ends inside it.
PdfScan pdfSkipObject(std::string_view d, size_t& p);

// One entry of a dictionary: its key without the slash (escapes not
// resolved) and its value's bytes, white space trimmed.
struct PdfEntry {
    std::string_view Key;
    std::string_view Value;
};

// The top-level entries of the dictionary whose "<<" is at p (behind white
// space), at most maxEntries of them; p moves behind its ">>".
PdfScan pdfDictionaryAt(std::string_view d, size_t& p, std::vector<PdfEntry>& entries);

// A value of the dictionary, empty when it has none.
std::string_view pdfValue(const std::vector<PdfEntry>& entries, std::string_view key);

// Values read from an entry's bytes.
bool pdfUnsigned(std::string_view value, uint64_t& v);
bool pdfReference(std::string_view value, uint64_t& number);
bool pdfIsName(std::string_view value, std::string_view name);
// An array of unsigned integers, at most max of them; false when anything
// else is in it or it holds more.
bool pdfUnsignedArray(std::string_view value, std::vector<uint64_t>& out, size_t max);
