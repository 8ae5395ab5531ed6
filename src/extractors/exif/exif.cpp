#include "extractors/exif/exif.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "extractors/exif/exifvalues.h"

namespace {

using namespace exifvalue;

// TIFF 6.0 §2, image file header: "II" marks little-endian, anything else is
// taken as big-endian; then the number 42 and the offset of IFD0.
constexpr size_t tiffHeaderSize = 8;
constexpr uint16_t tiffMagic = 42;

// TIFF 6.0 §2, IFD entry: tag, type, count, value or offset of the value.
constexpr uint64_t entrySize = 12;
constexpr uint64_t inlineValueSize = 4;

// EXIF 2.32 §4.6.4 (0th IFD tags), §4.6.5 (Exif IFD) and §4.6.6 (GPS IFD).
constexpr uint16_t tagGpsLatitudeRef = 0x0001;
constexpr uint16_t tagGpsLatitude = 0x0002;
constexpr uint16_t tagGpsLongitudeRef = 0x0003;
constexpr uint16_t tagGpsLongitude = 0x0004;
constexpr uint16_t tagGpsAltitudeRef = 0x0005;
constexpr uint16_t tagGpsAltitude = 0x0006;
constexpr uint16_t tagMake = 0x010F;
constexpr uint16_t tagModel = 0x0110;
constexpr uint16_t tagOrientation = 0x0112;
constexpr uint16_t tagSoftware = 0x0131;
constexpr uint16_t tagDateTime = 0x0132;
constexpr uint16_t tagArtist = 0x013B;
constexpr uint16_t tagJpegInterchangeFormat = 0x0201;
constexpr uint16_t tagJpegInterchangeFormatLength = 0x0202;
constexpr uint16_t tagCopyright = 0x8298;
constexpr uint16_t tagExposureTime = 0x829A;
constexpr uint16_t tagFNumber = 0x829D;
constexpr uint16_t tagExifIfdPointer = 0x8769;
constexpr uint16_t tagGpsIfdPointer = 0x8825;
constexpr uint16_t tagIsoSpeed = 0x8827;
constexpr uint16_t tagDateTimeOriginal = 0x9003;
constexpr uint16_t tagFocalLength = 0x920A;
constexpr uint16_t tagLensModel = 0xA434;

// EXIF 2.32 §4.5.8: a compressed thumbnail is a JPEG stream, so it begins with SOI.
constexpr uint8_t jpegStart[2] = {0xFF, 0xD8};

// A real file has four or five directories; the bound only stops crafted
// chains and pointer loops that the visited set alone would let grow.
constexpr size_t maxDirectories = 256;

uint64_t typeSize(uint16_t type) {
    switch (type) {
    case typeShort: return 2;
    case typeLong:
    case typeSLong: return 4;
    case typeRational:
    case typeSRational: return 8;
    default: return 1;
    }
}

enum Field {
    Make,
    Model,
    Orientation,
    Software,
    DateModified,
    DateOriginal,
    GpsLatRef,
    GpsLat,
    GpsLonRef,
    GpsLon,
    FieldCount
};

const char* const fieldKeys[FieldCount] = {
    "Camera Make",       "Camera Model",     "Orientation",  "Software",          "Date Modified",
    "DateTime Original", "GPS Latitude Ref", "GPS Latitude", "GPS Longitude Ref", "GPS Longitude",
};

// Fields of the decoded reading alone: the exact reading never has them.
enum ReadableField {
    ExposureTime,
    FNumber,
    Iso,
    FocalLength,
    LensModel,
    Artist,
    Copyright,
    GpsAltitude,
    GpsAltitudeRef,
    ReadableFieldCount
};

const char* const readableKeys[ReadableFieldCount] = {
    "Exposure Time", "F Number",  "ISO",          "Focal Length",     "Lens Model",
    "Artist",        "Copyright", "GPS Altitude", "GPS Altitude Ref",
};

// Which directory an entry stands in: IFD1 holds the thumbnail, the GPS
// directory its own tag numbers; the others are read alike.
enum class Directory { Ifd0, Ifd1, Exif, Gps, Other };

// The last value a key received in this block. Texts stay views into the block
// until the walk ends, so a block that names one long text thousands of times
// costs no copies.
struct Found {
    bool Set = false;
    bool IsText = false;
    ByteView Text;
    std::string Computed;
};

// The directory walk over one TIFF block. Depth first as the tags lead, but
// on an explicit stack: a sub-directory pointer pushes a directory, a link
// replaces the finished one, so no file controls the depth of recursion.
class Walk {
public:
    Walk(ByteView tiff, bool bigEndian, ExifBudget& budget) : tiff_(tiff), bigEndian_(bigEndian), budget_(budget) {}

    void walk(uint32_t offset, Directory first = Directory::Ifd0) {
        enter(offset, first);
        while (!stack_.empty()) {
            Open& d = stack_.back();
            if (d.Next < d.Count) {
                // Directories may overlap, so the block's size does not bound
                // the entries walked; the file's budget does, and ends the walk.
                if (budget_.EntriesLeft == 0) return;
                --budget_.EntriesLeft;
                const uint64_t p = d.Offset + 2 + entrySize * d.Next++;
                // An entry that does not fit drops the rest of its directory and the link.
                if (!tiff_.has(p, entrySize)) {
                    stack_.pop_back();
                    continue;
                }
                entry(p, d.Kind);
                continue;
            }
            const uint64_t linkAt = d.Offset + 2 + entrySize * d.Count;
            const Directory linked = linkedKind(d.Kind);
            stack_.pop_back();
            uint32_t next = 0;
            if (tiff_.u32(linkAt, bigEndian_, next) && next != 0) enter(next, linked);
        }
    }

    void store(Info& info, Info& decoded) const {
        for (int f = 0; f < FieldCount; ++f) {
            const Found& v = found_[f];
            if (!v.Set) continue;
            info[fieldKeys[f]] = v.IsText ? ascii(v.Text) : v.Computed;
            if (v.IsText)
                decoded[fieldKeys[f]] = decodedText(v.Text);
            else if (f == Orientation)
                decoded[fieldKeys[f]] = orientationName(v.Computed);
            else
                decoded[fieldKeys[f]] = v.Computed;
        }
        for (int f = 0; f < ReadableFieldCount; ++f) {
            const Found& v = readable_[f];
            if (v.Set) decoded[readableKeys[f]] = v.IsText ? decodedText(v.Text) : v.Computed;
        }
        if (found_[GpsLat].Set && found_[GpsLon].Set && found_[GpsLatRef].Set && found_[GpsLonRef].Set) {
            const std::string lat = signedDegrees(latitude_, ascii(found_[GpsLatRef].Text), 'N', 'S', 90);
            const std::string lon = signedDegrees(longitude_, ascii(found_[GpsLonRef].Text), 'E', 'W', 180);
            if (!lat.empty() && !lon.empty()) decoded["GPS Position"] = lat + ", " + lon;
        }
    }

    // The orientation as read, when it is one of the eight (EXIF 2.32
    // §4.6.4); 0 otherwise.
    uint16_t orientation() const {
        const Found& v = found_[Orientation];
        if (!v.Set || v.Computed.size() != 1 || v.Computed[0] < '1' || v.Computed[0] > '8') return 0;
        return static_cast<uint16_t>(v.Computed[0] - '0');
    }

    // IFD1's thumbnail offset and length, when it names both.
    bool thumbnail(uint32_t& offset, uint32_t& length) const {
        if (!thumbOffsetSet_ || !thumbLengthSet_) return false;
        offset = thumbOffset_;
        length = thumbLength_;
        return true;
    }

private:
    struct Open {
        uint64_t Offset;
        Directory Kind;
        uint32_t Count;
        uint32_t Next;
    };

    // IFD0 links to IFD1 (EXIF 2.32 §4.5.2); a GPS directory's links stay GPS
    // directories, and every other link is a directory of no special kind.
    static Directory linkedKind(Directory from) {
        switch (from) {
        case Directory::Ifd0: return Directory::Ifd1;
        case Directory::Gps: return Directory::Gps;
        default: return Directory::Other;
        }
    }

    // A directory is entered once per block, whatever its kind, and only
    // when its entry count lies inside the block.
    void enter(uint64_t offset, Directory kind) {
        if (entered_.size() >= maxDirectories) return;
        if (entered_.count(offset) != 0) return;
        uint16_t count = 0;
        if (!tiff_.u16(offset, bigEndian_, count)) return;
        entered_.insert(offset);
        stack_.push_back({offset, kind, count, 0});
    }

    // The value lies in the entry when it fits in four bytes, else at the
    // offset the entry holds; a value that runs past the block is empty.
    ByteView value(uint64_t p, uint64_t size) const {
        if (size <= inlineValueSize) return {tiff_.at(p + 8), static_cast<size_t>(size)};
        uint32_t at = 0;
        tiff_.u32(p + 8, bigEndian_, at);
        if (!tiff_.has(at, size)) return {};
        return {tiff_.at(at), static_cast<size_t>(size)};
    }

    void entry(uint64_t p, Directory kind) {
        uint16_t tag = 0, type = 0;
        uint32_t count = 0;
        tiff_.u16(p, bigEndian_, tag);
        tiff_.u16(p + 2, bigEndian_, type);
        tiff_.u32(p + 4, bigEndian_, count);
        const ByteView v = value(p, uint64_t{count} * typeSize(type));
        const bool gps = kind == Directory::Gps;

        switch (tag) {
        case tagGpsLatitudeRef:
            if (gps) text(GpsLatRef, v);
            break;
        case tagGpsLatitude:
            if (gps) coordinate(GpsLat, latitude_, v);
            break;
        case tagGpsLongitudeRef:
            if (gps) text(GpsLonRef, v);
            break;
        case tagGpsLongitude:
            if (gps) coordinate(GpsLon, longitude_, v);
            break;
        case tagGpsAltitudeRef:
            if (gps) readable(GpsAltitudeRef, altitudeRefText(v, type, bigEndian_));
            break;
        case tagGpsAltitude:
            if (gps) rational(GpsAltitude, v, type, [](double m) { return fixed(m, 1) + " m"; });
            break;
        case tagArtist: readableText(Artist, v); break;
        case tagCopyright: readableText(Copyright, v); break;
        case tagLensModel: readableText(LensModel, v); break;
        case tagExposureTime: rational(ExposureTime, v, type, exposureText); break;
        case tagFNumber: rational(FNumber, v, type, fNumberText); break;
        case tagFocalLength: rational(FocalLength, v, type, [](double mm) { return fixed(mm, 1) + " mm"; }); break;
        case tagIsoSpeed: {
            uint32_t iso = 0;
            readable(Iso, firstInteger(v, type, bigEndian_, iso) ? decimal(iso) : std::string());
            break;
        }
        case tagJpegInterchangeFormat:
            if (kind == Directory::Ifd1) thumbOffsetSet_ = firstInteger(v, type, bigEndian_, thumbOffset_);
            break;
        case tagJpegInterchangeFormatLength:
            if (kind == Directory::Ifd1) thumbLengthSet_ = firstInteger(v, type, bigEndian_, thumbLength_);
            break;
        case tagMake: text(Make, v); break;
        case tagModel: text(Model, v); break;
        case tagOrientation: computed(Orientation, orientationNumber(v, type, bigEndian_)); break;
        case tagSoftware: text(Software, v); break;
        case tagDateTime: text(DateModified, v); break;
        case tagDateTimeOriginal: text(DateOriginal, v); break;
        case tagGpsIfdPointer: subDirectory(v, Directory::Gps); break;
        // Cameras keep DateTimeOriginal in the Exif IFD, so it is walked like the GPS IFD.
        case tagExifIfdPointer: subDirectory(v, Directory::Exif); break;
        default: break;
        }
    }

    void subDirectory(ByteView v, Directory kind) {
        uint32_t offset = 0;
        if (v.u32(0, bigEndian_, offset)) enter(offset, kind);
    }

    void text(Field f, ByteView v) { found_[f] = {true, true, v, {}}; }
    void computed(Field f, std::string s) { found_[f] = {true, false, {}, std::move(s)}; }

    void coordinate(Field f, Coordinate& c, ByteView v) {
        c.Valid = gpsDegrees(v, bigEndian_, c.Degrees);
        computed(f, c.Valid ? fixed(c.Degrees, 6) : std::string());
    }

    // A later entry replaces an earlier one; one that cannot be read leaves the field unset.
    void readable(ReadableField f, std::string s) {
        if (s.empty())
            readable_[f] = {};
        else
            readable_[f] = {true, false, {}, std::move(s)};
    }
    void readableText(ReadableField f, ByteView v) { readable_[f] = {true, true, v, {}}; }
    template <class Format>
    void rational(ReadableField f, ByteView v, uint16_t type, Format format) {
        double q = 0;
        readable(f, firstRational(v, type, bigEndian_, q) ? format(q) : std::string());
    }

    ByteView tiff_;
    bool bigEndian_;
    ExifBudget& budget_;
    // Every entry may point at a directory, so the lookup must not grow with their number.
    std::unordered_set<uint64_t> entered_;
    std::vector<Open> stack_;
    Found found_[FieldCount];
    Found readable_[ReadableFieldCount];
    Coordinate latitude_, longitude_;
    uint32_t thumbOffset_ = 0, thumbLength_ = 0;
    bool thumbOffsetSet_ = false, thumbLengthSet_ = false;
};

}  // namespace

void parseEXIF(ByteView tiff, Info& info) {
    ExifBudget budget;
    Info decoded;
    parseEXIF(tiff, info, decoded, budget);
}

void parseEXIF(ByteView tiff, Info& info, Info& decoded) {
    ExifBudget budget;
    parseEXIF(tiff, info, decoded, budget);
}

void parseEXIF(ByteView tiff, Info& info, ExifBudget& budget) {
    Info decoded;
    parseEXIF(tiff, info, decoded, budget);
}

namespace {

// TIFF 6.0 §2: the byte order and the offset of IFD0; false when the block
// is no TIFF block.
bool tiffHeader(ByteView tiff, bool& bigEndian, uint32_t& ifd0) {
    if (tiff.Size < tiffHeaderSize) return false;
    bigEndian = !(tiff.Data[0] == 'I' && tiff.Data[1] == 'I');
    uint16_t magic = 0;
    tiff.u16(2, bigEndian, magic);
    return magic == tiffMagic && tiff.u32(4, bigEndian, ifd0);
}

}  // namespace

void parseEXIF(ByteView tiff, Info& info, Info& decoded, ExifBudget& budget) {
    parseEXIF(tiff, ExifFirst::Ifd0, info, decoded, budget);
}

void parseEXIF(ByteView tiff, ExifFirst first, Info& info, Info& decoded, ExifBudget& budget) {
    bool bigEndian = false;
    uint32_t ifd0 = 0;
    if (!tiffHeader(tiff, bigEndian, ifd0)) return;
    Walk w(tiff, bigEndian, budget);
    w.walk(ifd0, first == ExifFirst::Exif  ? Directory::Exif
                 : first == ExifFirst::Gps ? Directory::Gps
                                           : Directory::Ifd0);
    w.store(info, decoded);
}

bool findExifThumbnail(ByteView tiff, ExifThumbnail& out, ExifBudget& budget) {
    bool bigEndian = false;
    uint32_t ifd0 = 0;
    if (!tiffHeader(tiff, bigEndian, ifd0)) return false;
    Walk w(tiff, bigEndian, budget);
    w.walk(ifd0);
    uint32_t offset = 0, length = 0;
    if (!w.thumbnail(offset, length)) return false;
    // Behind the header, inside the block, and a JPEG stream by its first bytes.
    if (offset < tiffHeaderSize || length < sizeof jpegStart || !tiff.has(offset, length) ||
        std::memcmp(tiff.at(offset), jpegStart, sizeof jpegStart) != 0)
        return false;
    out = {offset, length};
    return true;
}

uint16_t findExifOrientation(ByteView tiff, ExifBudget& budget) {
    bool bigEndian = false;
    uint32_t ifd0 = 0;
    if (!tiffHeader(tiff, bigEndian, ifd0)) return 0;
    Walk w(tiff, bigEndian, budget);
    w.walk(ifd0);
    return w.orientation();
}
