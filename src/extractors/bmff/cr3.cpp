#include "extractors/bmff/cr3.h"

#include <cstring>
#include <vector>

#include "extractors/exif/exif.h"

namespace bmff {

namespace {

// The box IDs of Canon's metadata and preview boxes.
constexpr uint8_t canonUuid[16] = {0x85, 0xC0, 0xB6, 0x87, 0x82, 0x0F, 0x11, 0xE0,
                                   0x81, 0x11, 0xF4, 0xCE, 0x46, 0x2B, 0x6A, 0x48};
constexpr uint8_t previewUuid[16] = {0xEA, 0xF4, 0x2B, 0x5E, 0x1C, 0x98, 0x4B, 0x88,
                                     0xB9, 0xFB, 0xB7, 0xDC, 0x40, 0x6E, 0x4D, 0x16};

// A camera's TIFF blocks are a few kilobytes; the maker note, not read, is the large one.
constexpr uint64_t maxTiffBlock = 1ull << 20;

// The preview box's payload starts with 8 bytes before its PRVW box. PRVW
// and THMB each keep 16 bytes before the JPEG: PRVW 4 unknown, 2 unknown,
// width, height, 2 unknown, then the JPEG's length; THMB version and
// flags, width, height, the JPEG's length, then 4 unknown.
constexpr uint64_t previewBoxAt = 8;
constexpr uint64_t pictureHeader = 16;
constexpr uint64_t previewLengthAt = 12;
constexpr uint64_t thumbnailLengthAt = 8;

bool canonBox(Walker& w, const Box& moov, Box& out) {
    Box b;
    for (Boxes kids(w, moov); kids.next(b);) {
        if (isCanonUuid(b)) {
            out = b;
            return true;
        }
    }
    return false;
}

// The JPEG a PRVW or THMB box holds, when it is one and fits the box.
bool jpegIn(Walker& w, const Box& b, uint64_t lengthAt, EmbeddedPicture& out) {
    uint32_t length = 0;
    if (!w.u32(b, lengthAt, length) || length > maxPictureBytes) return false;
    std::vector<uint8_t> bytes;
    if (!w.bytes(b, pictureHeader, length, maxPictureBytes, bytes)) return false;
    std::string picture(bytes.begin(), bytes.end());
    if (pictureKind(picture) != PictureKind::Jpeg) return false;
    out.Bytes = std::move(picture);
    return true;
}

}  // namespace

bool isCanonUuid(const Box& b) { return b.Type == fourcc("uuid") && std::memcmp(b.Uuid, canonUuid, 16) == 0; }
bool isCanonPreviewUuid(const Box& b) { return b.Type == fourcc("uuid") && std::memcmp(b.Uuid, previewUuid, 16) == 0; }

void readCanon(Walker& w, const Box& moov, Info& readable) {
    Box canon, b;
    if (!canonBox(w, moov, canon)) return;
    ExifBudget budget;
    Info scratch;
    for (Boxes kids(w, canon); kids.next(b);) {
        ExifFirst first = ExifFirst::Ifd0;
        if (b.Type == fourcc("CMT2"))
            first = ExifFirst::Exif;
        else if (b.Type == fourcc("CMT4"))
            first = ExifFirst::Gps;
        else if (b.Type != fourcc("CMT1"))
            continue;
        std::vector<uint8_t> tiff;
        if (w.payload(b, maxTiffBlock, tiff)) parseEXIF({tiff.data(), tiff.size()}, first, scratch, readable, budget);
    }
}

bool canonPicture(Walker& w, const Box& moov, const Box* preview, EmbeddedPicture& out) {
    Box canon, b;
    const bool hasCanon = canonBox(w, moov, canon);
    bool found = false;
    if (preview) {
        Box prvw;
        found = child(w, *preview, fourcc("PRVW"), prvw, previewBoxAt) && jpegIn(w, prvw, previewLengthAt, out);
    }
    if (!found && hasCanon) {
        Box thmb;
        found = child(w, canon, fourcc("THMB"), thmb) && jpegIn(w, thmb, thumbnailLengthAt, out);
    }
    if (!found) return false;
    std::vector<uint8_t> tiff;
    if (hasCanon && child(w, canon, fourcc("CMT1"), b) && w.payload(b, maxTiffBlock, tiff)) {
        ExifBudget budget;
        if (const uint16_t o = findExifOrientation({tiff.data(), tiff.size()}, budget)) out.Orientation = o;
    }
    return true;
}

}  // namespace bmff
