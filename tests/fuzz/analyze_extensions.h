#pragma once
#include <cstdint>
#include <iterator>
#include <string_view>

// The extensions the analysis target gives its file: the input's first byte
// picks one (modulo their number). The seeds program writes each file seed
// behind the byte of its own extension.
inline constexpr const char* analyzeExtensions[] = {
    "",     ".mp3", ".MP3",  ".Mp3",  ".jpg",   ".JPEG", ".png", ".pdf", ".docx", ".xlsx", ".pptx",
    ".zip", ".wav", ".avi",  ".txt",  ".gif",   ".tif",  ".mov", ".js",  ".html", ".json", ".",
    ".gz",  ".ÄÖ",  ".\xC4", ".\xFF", ".a.mp3", ".mp3.", ".İ",   ".ǅ",   ".svg",  ".webp",
};

inline uint8_t analyzeExtensionByte(std::string_view ext) {
    for (size_t i = 0; i < std::size(analyzeExtensions); ++i)
        if (ext == analyzeExtensions[i]) return static_cast<uint8_t>(i);
    return 0;
}
