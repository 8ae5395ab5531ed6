#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/queuedfile.h"
#include "extractors/picture.h"

class Reader;

// A picture for a viewer to decode: its bytes, bounded, never decoded here.
struct PreviewSource {
    std::string Bytes;
    PictureKind Kind = PictureKind::None;
    // A thumbnail, cover or document thumbnail stored in the file, as opposed
    // to the image file itself, which a viewer scales down.
    bool Embedded = true;
    // How a viewer turns the picture for display: a photo's EXIF orientation
    // (1 to 8, 1 as stored), which its thumbnail shares.
    uint16_t Orientation = 1;
};

// A JPEG without a thumbnail or a PNG is shown from the whole file only when
// the file is at most this large and its header declares fewer pixels than
// the limit: a decoder allocates by the declared size.
constexpr uint64_t maxPreviewFileBytes = uint64_t{32} << 20;
constexpr uint64_t maxPreviewPixels = 64'000'000;

// Where the whole-image fallback applies; embeddedOnly leaves it out (for
// writing out what files carry).
enum class PreviewScope { Any, EmbeddedOnly };

// The preview of the file at path: a JPEG's EXIF thumbnail, else the JPEG
// itself; a PNG itself; an MP3's cover; an Office package's thumbnail part.
// Nothing for any other file, one that does not open, or a picture over the
// limits.
// walked: how the analysis opened it, so that a folder swapped for a link
// since the walk leads nowhere.
std::optional<PreviewSource> findPreview(const std::string& path, PreviewScope scope = PreviewScope::Any,
                                         WalkedPlace walked = {});
// The same over bytes already open; ext (".mp3") helps recognise MP3s
// without a tag header, as the analysis does.
std::optional<PreviewSource> findPreview(Reader& r, const std::string& ext, PreviewScope scope = PreviewScope::Any);

// What decoding a picture's whole frame takes at most, by its header alone:
// a decoder allocates the frame it declares before it looks at the data, at
// up to 4 bytes a pixel, 8 for a PNG of 16-bit samples. 0 when the bytes are
// no JPEG or PNG or declare no frame. A viewer decodes only pictures within
// maxPreviewDecodeBytes.
uint64_t previewDecodeBytes(std::string_view bytes);
constexpr uint64_t maxPreviewDecodeBytes = uint64_t{256} << 20;

// The frame size that a JPEG's first SOF header or a PNG's IHDR declares;
// false when none is found before the image data.
bool jpegFrameSize(Reader& r, uint32_t& width, uint32_t& height);
bool pngFrameSize(Reader& r, uint32_t& width, uint32_t& height);
