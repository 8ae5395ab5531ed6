/*
 * Steps through a picture block's length-prefixed fields to find where the image data starts,
 * without reading that data.
 */
#include "extractors/flac/flacpicture.h"

#include "extractors/text/textdecode.h"
#include "platform/text.h"

bool parseFlacPicture(ByteView block, FlacPicture& out) {
    uint32_t mimeLength, descriptionLength, dataLength;
    uint64_t off = 4;  // the picture type
    if (!block.u32(off, true, mimeLength) || !block.has(off + 4, mimeLength)) return false;
    out.Mime = platform::trimSpace(
        decode::latin1(std::string_view(reinterpret_cast<const char*>(block.at(off + 4)), mimeLength)));
    // Widened to 64 bits so a huge declared length cannot wrap. A 10-byte MIME type and an empty
    // description move off from 4 to 18, 38 and finally 42.
    off += 4 + uint64_t{mimeLength};
    if (!block.u32(off, true, descriptionLength) || !block.has(off + 4, descriptionLength)) return false;
    // Width, height, colour depth and the number of colours: four numbers.
    off += 4 + uint64_t{descriptionLength} + 16;
    if (!block.u32(off, true, dataLength)) return false;
    off += 4;
    out.DataOffset = off;
    out.DataLength = dataLength;
    return true;
}
