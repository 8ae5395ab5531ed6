#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class PictureKind { None, Jpeg, Png };

// What the first bytes of an embedded picture say it is: a JPEG starts with
// FF D8 FF, a PNG with its eight-byte signature. Nothing else is previewed.
inline PictureKind pictureKind(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return PictureKind::Jpeg;
    if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8)) return PictureKind::Png;
    return PictureKind::None;
}

// Larger covers are not shown: a viewer reads the whole picture to decode it.
constexpr uint64_t maxPictureBytes = 16ull << 20;

// A picture stored inside a file, read out for a viewer.
struct EmbeddedPicture {
    std::string Bytes;
    // How a viewer turns it for display (EXIF orientation 1 to 8, 1 as stored).
    uint16_t Orientation = 1;
};
