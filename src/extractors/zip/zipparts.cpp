/*
 * Gets one part of a ZIP archive, either from fixed offsets at the file's start, without libzip,
 * or by a linear name search through an open ZipReader.
 */
#include "extractors/zip/zipparts.h"

#include "extractors/source/bytes.h"
#include "extractors/zip/zipreader.h"

namespace {

// A media type is some dozens of bytes.
constexpr size_t maxMimetypeBytes = 128;

}  // namespace

std::string storedMimetype(Reader& r) {
    // APPNOTE 4.3.7: the local file header, then the name and the extra field.
    uint8_t h[30 + 8];
    if (r.readAt(0, h, sizeof h) != sizeof h || u32le(h) != 0x04034B50) return {};
    const uint16_t method = u16le(h + 8), nameLength = u16le(h + 26), extraLength = u16le(h + 28);
    // The compressed size, which for a stored entry is also the content's length.
    const uint32_t size = u32le(h + 18);
    if (method != 0 || nameLength != 8 || std::string_view(reinterpret_cast<const char*>(h + 30), 8) != "mimetype" ||
        size == 0 || size > maxMimetypeBytes)
        return {};
    std::string out(size, '\0');
    // Content follows the 30-byte header, 8-byte name and extra field: a 4-byte extra field puts
    // it at 42.
    if (r.readAt(38 + uint64_t{extraLength}, reinterpret_cast<uint8_t*>(out.data()), size) != size) return {};
    return out;
}

bool readNamedEntry(ZipReader& zip, std::string_view name, size_t limit, std::string& out) {
    // readEntry appends, so earlier content must go first.
    out.clear();
    const uint64_t count = zip.entryCount();
    // The first match decides: if it cannot be read, a later duplicate is not tried.
    for (uint64_t i = 0; i < count; ++i)
        if (zip.entryName(i) == name) return zip.readEntry(i, limit, out);
    return false;
}
