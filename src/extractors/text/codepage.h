#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace decode {

// Text in a Windows code page as property sets and RTF declare it: UTF-8
// (65001), UTF-16 (1200 little-endian, 1201 big-endian), Windows-1252 and
// Latin-1 (28591). Another code page keeps its ASCII and turns each byte
// above it into U+FFFD rather than guessing at its letters.
std::string codePage(uint32_t page, std::string_view bytes);

}  // namespace decode
