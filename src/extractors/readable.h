#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "extractors/info.h"
#include "extractors/picture.h"
#include "extractors/source/bytes.h"
#include "extractors/source/reader.h"

// Formats beyond the six families of the exact reading: recognised by content
// for the readable reading alone. The exact record of such a file stays what
// its family gives it (a signature, or the empty record of a RIFF or ZIP file
// that is neither WAVE nor OOXML).
struct ReadableFormat {
    // True when the content is of this format. head holds the file's first
    // bytes (up to readableHeadBytes, fewer for a short file); a reader may
    // look further through r, within a few kilobytes.
    bool (*recognises)(Reader& r, ByteView head);
    // Fills the readable reading, which is empty when called. Writes the
    // "Format" key naming the kind ("HEIC image", "FLAC audio", ...).
    void (*parse)(Reader& r, Info& readable);
    // The picture a viewer shows for the file (a cover, a raw's preview, a
    // document's thumbnail): at most maxPictureBytes, a JPEG or PNG. nullptr
    // where the format keeps none.
    bool (*picture)(Reader& r, EmbeddedPicture& out);
};

constexpr size_t readableHeadBytes = 64;

// The first format whose recogniser takes the file, or nullptr.
const ReadableFormat* findReadableFormat(Reader& r);
