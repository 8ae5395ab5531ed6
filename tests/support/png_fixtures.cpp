/*
 * Builds PNG files in memory from chunks. The chunk helpers lay out a payload and pass it to
 * pngChunk, which adds the framing; pngOf and pngChunks then join finished chunks behind the
 * signature. Neither adds IEND, so a caller who wants a complete file passes iendChunk() last.
 */
#include "support/png_fixtures.h"

#include <zlib.h>

#include <stdexcept>

namespace fixtures {

Bytes pngChunk(const std::string& type, const Bytes& data) {
    Bytes b;
    // The length counts the data alone, while the CRC below also covers the type: an empty IEND
    // has length 0 but a CRC over four bytes.
    putU32be(b, static_cast<uint32_t>(data.size()));
    Bytes body = bytesOf(type);
    append(body, data);
    append(b, body);
    putU32be(b, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    return b;
}

Bytes ihdrChunk(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType, uint8_t interlace) {
    Bytes ihdr;
    putU32be(ihdr, width);
    putU32be(ihdr, height);
    // These five bytes after the two sizes bring IHDR to its fixed 13.
    append(ihdr, Bytes{bitDepth, colourType, 0, 0, interlace});
    return pngChunk("IHDR", ihdr);
}

Bytes pngChunks(const std::vector<Bytes>& chunks) {
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const Bytes& c : chunks) append(b, c);
    return b;
}

Bytes pngOf(uint32_t width, uint32_t height, const std::vector<Bytes>& chunks) {
    Bytes b = pngChunks({ihdrChunk(width, height, 8, 2, 0)});
    for (const Bytes& c : chunks) append(b, c);
    return b;
}

Bytes tEXtChunk(const std::string& keyword, const std::string& text) {
    // The separator is built with an explicit count because a plain "\0" literal would convert to
    // an empty string.
    return pngChunk("tEXt", bytesOf(keyword + std::string(1, '\0') + text));
}

Bytes iTXtChunk(const std::string& keyword, const std::string& text, const std::string& language,
                const std::string& translated) {
    const std::string nul(1, '\0');
    // The three NULs in a row end the keyword, then give compression flag 0 and method 0.
    return pngChunk("iTXt", bytesOf(keyword + nul + nul + nul + language + nul + translated + nul + text));
}

Bytes zlibOf(const std::string& text) {
    uLongf len = compressBound(static_cast<uLong>(text.size()));
    Bytes out(len);
    if (compress(out.data(), &len, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size())) !=
        Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(len);
    return out;
}

Bytes compressedITXtChunk(const std::string& keyword, const std::string& text) {
    Bytes d = bytesOf(keyword);
    // Keyword terminator, compression flag 1, method 0 (zlib). Only the text is compressed; the
    // language and translated keyword stay plain.
    append(d, Bytes{0, 1, 0});
    append(d, "en");
    append(d, Bytes{0});
    append(d, "Titel");
    append(d, Bytes{0});
    append(d, zlibOf(text));
    return pngChunk("iTXt", d);
}

Bytes zTXtChunk(const std::string& keyword, const std::string& text) {
    Bytes d = bytesOf(keyword);
    // Keyword terminator, then the compression method; zTXt has no flag byte.
    append(d, Bytes{0, 0});
    append(d, zlibOf(text));
    return pngChunk("zTXt", d);
}

Bytes iendChunk() { return pngChunk("IEND", {}); }

// The IDAT data inflates to 800 * 3 + 1 = 2401 bytes, one RGB scanline with its filter byte.
Bytes buildTextPng() {
    return pngOf(
        800, 600,
        {
            tEXtChunk("Title", "Harbour at dusk"),
            tEXtChunk("Author", "A. Photographer"),
            iTXtChunk("Description", "Boats in the harbour", "en-GB", "Description"),
            compressedITXtChunk("Comment", "A longer comment that is stored deflated, as writers do for long texts."),
            zTXtChunk("Software", "ignored"),
            pngChunk("IDAT", zlibOf(std::string(800 * 3 + 1, '\0'))),
            iendChunk(),
        });
}

}  // namespace fixtures
