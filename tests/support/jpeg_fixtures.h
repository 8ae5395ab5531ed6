#pragma once
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"

namespace fixtures {

// A TIFF block as an EXIF APP1 segment carries it: header, then directories in
// the order they were added, each followed by its out-of-line values. Values
// are given as numbers or texts and written in the block's byte order.
class TiffBuilder {
public:
    explicit TiffBuilder(bool littleEndian) : le_(littleEndian) {}

    // A new empty directory; the first one added is IFD0.
    int addIfd();
    void ascii(int ifd, uint16_t tag, const std::string& text);  // type 2, NUL added
    void shortValue(int ifd, uint16_t tag, uint16_t v);          // type 3, count 1
    void shorts(int ifd, uint16_t tag, const std::vector<uint16_t>& values);
    void longValue(int ifd, uint16_t tag, uint32_t v);  // type 4, count 1
    void rationals(int ifd, uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& parts);
    // Any type and count; data is written inline when it has 4 bytes or fewer.
    void raw(int ifd, uint16_t tag, uint16_t type, uint32_t count, const Bytes& data);
    // An entry whose value field holds the given number, whatever it means.
    void field(int ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField);
    // A LONG entry holding the offset of another directory (Exif or GPS pointer).
    void pointer(int ifd, uint16_t tag, int target);
    // The next-directory link; without one the link is 0.
    void link(int from, int to);
    // The entry count stored for a directory, in place of its true count.
    void claimCount(int ifd, uint16_t count);
    // The first-directory offset in the header, in place of IFD0's.
    void firstIfdOffset(uint32_t offset) { firstOffset_ = offset; }

    Bytes build() const;

    // Offset at which the block would place directory ifd (valid after all adds).
    uint32_t offsetOf(int ifd) const;

private:
    struct Entry {
        uint16_t Tag, Type;
        uint32_t Count;
        Bytes Data;       // used when Target < 0 and !Fixed
        int Target = -1;  // directory whose offset is the value
        bool Fixed = false;
        uint32_t ValueField = 0;
    };
    struct Ifd {
        std::vector<Entry> Entries;
        int Next = -1;
        int ClaimedCount = -1;
    };
    void put16(Bytes& b, uint16_t v) const;
    void put32(Bytes& b, uint32_t v) const;
    static uint32_t outOfLineSize(const Ifd& d);

    bool le_;
    std::vector<Ifd> ifds_;
    int64_t firstOffset_ = -1;
};

// Tags used by the fixtures (EXIF 2.32 §4.6).
enum : uint16_t {
    tiffMake = 0x010F,
    tiffModel = 0x0110,
    tiffOrientation = 0x0112,
    tiffSoftware = 0x0131,
    tiffDateTime = 0x0132,
    tiffExifPointer = 0x8769,
    tiffGpsPointer = 0x8825,
    tiffDateTimeOriginal = 0x9003,
    gpsLatitudeRef = 1,
    gpsLatitude = 2,
    gpsLongitudeRef = 3,
    gpsLongitude = 4,
};

// One marker segment: FF, marker, the length (payload + 2), payload.
Bytes jpegSegment(uint8_t marker, const Bytes& payload);
// An APP1 segment holding "Exif\0\0" and the TIFF block.
Bytes exifSegment(const Bytes& tiff);
// A frame header payload (precision 8, three components) of the given size.
Bytes frameHeader(uint16_t width, uint16_t height);
// SOI, the segments given, SOS and a little entropy-coded data, EOI.
Bytes jpegOf(const std::vector<Bytes>& segments);

// A photograph as a camera writes it: IFD0 with Make, Model, Orientation 1,
// Software, DateTime and the Exif and GPS pointers; an Exif IFD with
// DateTimeOriginal; a GPS IFD at 51°30'18" N, 0°7'39" W; IFD1 with
// Orientation 6; a 640x480 baseline frame.
Bytes cameraTiff(bool littleEndian);
Bytes buildCameraJpeg(bool littleEndian);

// A photograph with its settings: IFD0 with Make, Artist and Copyright; an
// Exif IFD with 1/250 s, f/5.6, ISO 200, 35 mm and a lens model; a GPS IFD
// at 48°51'29.6" N, 2°17'40.2" E, 35.5 m above sea level; IFD1 naming a
// thumbnail (a small JPEG stream) stored at the block's end.
Bytes photoTiff(bool littleEndian);
// The thumbnail stream that photoTiff stores.
Bytes photoThumbnail();

}  // namespace fixtures
