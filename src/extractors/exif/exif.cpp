#include "extractors/exif/exif.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "extractors/exif/exifnames.h"
#include "extractors/exif/exifvalues.h"
#include "extractors/exif/tiffwalk.h"
#include "extractors/text/textdecode.h"
#include "extractors/xmp/xmp.h"

namespace {

using namespace exifvalue;

// TIFF 6.0 §2, image file header: "II" marks little-endian, anything else is
// taken as big-endian; then the number 42 and the offset of IFD0.
constexpr size_t tiffHeaderSize = 8;
constexpr uint16_t tiffMagic = 42;

// TIFF 6.0 §2, IFD entry: tag, type, count, value or offset of the value.
// BigTIFF widens the count and the value field to 8 bytes, the entry to 20.
constexpr uint64_t entrySize = 12;
constexpr uint64_t inlineValueSize = 4;
constexpr uint64_t bigEntrySize = 20;
constexpr uint64_t bigInlineValueSize = 8;

// EXIF 2.32 §4.6.4 (0th IFD tags), §4.6.5 (Exif IFD) and §4.6.6 (GPS IFD).
constexpr uint16_t tagGpsLatitudeRef = 0x0001;
constexpr uint16_t tagGpsLatitude = 0x0002;
constexpr uint16_t tagGpsLongitudeRef = 0x0003;
constexpr uint16_t tagGpsLongitude = 0x0004;
constexpr uint16_t tagGpsAltitudeRef = 0x0005;
constexpr uint16_t tagGpsAltitude = 0x0006;
constexpr uint16_t tagImageWidth = 0x0100;
constexpr uint16_t tagImageLength = 0x0101;
constexpr uint16_t tagBitsPerSample = 0x0102;
constexpr uint16_t tagCompression = 0x0103;
constexpr uint16_t tagPhotometric = 0x0106;
constexpr uint16_t tagImageDescription = 0x010E;
constexpr uint16_t tagMake = 0x010F;
constexpr uint16_t tagModel = 0x0110;
constexpr uint16_t tagStripOffsets = 0x0111;
constexpr uint16_t tagOrientation = 0x0112;
constexpr uint16_t tagSamplesPerPixel = 0x0115;
constexpr uint16_t tagStripByteCounts = 0x0117;
constexpr uint16_t tagSoftware = 0x0131;
constexpr uint16_t tagDateTime = 0x0132;
constexpr uint16_t tagArtist = 0x013B;
constexpr uint16_t tagSubIfds = 0x014A;
constexpr uint16_t tagJpegInterchangeFormat = 0x0201;
constexpr uint16_t tagJpegInterchangeFormatLength = 0x0202;
constexpr uint16_t tagXmlPacket = 0x02BC;
constexpr uint16_t tagRating = 0x4746;
constexpr uint16_t tagCopyright = 0x8298;
constexpr uint16_t tagExposureTime = 0x829A;
constexpr uint16_t tagFNumber = 0x829D;
constexpr uint16_t tagIptcNaa = 0x83BB;
constexpr uint16_t tagExifIfdPointer = 0x8769;
constexpr uint16_t tagExposureProgram = 0x8822;
constexpr uint16_t tagGpsIfdPointer = 0x8825;
constexpr uint16_t tagIsoSpeed = 0x8827;
constexpr uint16_t tagDateTimeOriginal = 0x9003;
constexpr uint16_t tagDateTimeDigitized = 0x9004;
constexpr uint16_t tagOffsetTime = 0x9010;
constexpr uint16_t tagOffsetTimeOriginal = 0x9011;
constexpr uint16_t tagOffsetTimeDigitized = 0x9012;
constexpr uint16_t tagExposureBias = 0x9204;
constexpr uint16_t tagMeteringMode = 0x9207;
constexpr uint16_t tagFlash = 0x9209;
constexpr uint16_t tagFocalLength = 0x920A;
constexpr uint16_t tagUserComment = 0x9286;
constexpr uint16_t tagSubSecTime = 0x9290;
constexpr uint16_t tagSubSecTimeOriginal = 0x9291;
constexpr uint16_t tagSubSecTimeDigitized = 0x9292;
constexpr uint16_t tagXPTitle = 0x9C9B;
constexpr uint16_t tagXPComment = 0x9C9C;
constexpr uint16_t tagXPAuthor = 0x9C9D;
constexpr uint16_t tagXPKeywords = 0x9C9E;
constexpr uint16_t tagXPSubject = 0x9C9F;
constexpr uint16_t tagWhiteBalance = 0xA403;
constexpr uint16_t tagBodySerialNumber = 0xA431;
constexpr uint16_t tagLensMake = 0xA433;
constexpr uint16_t tagLensModel = 0xA434;
constexpr uint16_t tagLensSerialNumber = 0xA435;
constexpr uint16_t tagDngVersion = 0xC612;
// Panasonic RW2 IFD0: the embedded JPEG (exiftool's JpgFromRaw).
constexpr uint16_t tagPanasonicJpeg = 0x002E;

// TIFF 6.0 §2 and BigTIFF: the types whose units are wider than one byte.
constexpr uint16_t typeSShort = 8;
constexpr uint16_t typeFloat = 11;
constexpr uint16_t typeDouble = 12;
constexpr uint16_t typeIfd = 13;
constexpr uint16_t typeLong8 = 16;
constexpr uint16_t typeSLong8 = 17;
constexpr uint16_t typeIfd8 = 18;

// A real file has four or five directories (a raw some more); the bound only
// stops crafted chains and pointer loops that the visited set alone would let grow.
constexpr size_t maxDirectories = 256;
// A SubIFDs entry naming more directories than this is no real one.
constexpr uint64_t maxSubIfds = 16;

// The sizes an EXIF block's exact reading has always used.
uint64_t exifTypeSize(uint16_t type) {
    switch (type) {
    case typeShort: return 2;
    case typeLong:
    case typeSLong: return 4;
    case typeRational:
    case typeSRational: return 8;
    default: return 1;
    }
}

uint64_t tiffTypeSize(uint16_t type) {
    switch (type) {
    case typeShort:
    case typeSShort: return 2;
    case typeLong:
    case typeSLong:
    case typeFloat:
    case typeIfd: return 4;
    case typeRational:
    case typeSRational:
    case typeDouble:
    case typeLong8:
    case typeSLong8:
    case typeIfd8: return 8;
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
    Description,
    Rating,
    XPTitle,
    XPComment,
    XPAuthor,
    XPKeywords,
    XPSubject,
    UserComment,
    SerialNumber,
    LensSerialNumber,
    LensMake,
    ExposureProgram,
    MeteringMode,
    Flash,
    WhiteBalance,
    ExposureBias,
    DateDigitized,
    ReadableFieldCount
};

const char* const readableKeys[ReadableFieldCount] = {
    "Exposure Time",
    "F Number",
    "ISO",
    "Focal Length",
    "Lens Model",
    "Artist",
    "Copyright",
    "GPS Altitude",
    "GPS Altitude Ref",
    "Description",
    "Rating",
    "XP Title",
    "XP Comment",
    "XP Author",
    "XP Keywords",
    "XP Subject",
    "User Comment",
    "Serial Number",
    "Lens Serial Number",
    "Lens Make",
    "Exposure Program",
    "Metering Mode",
    "Flash",
    "White Balance",
    "Exposure Bias",
    "DateTime Digitized",
};

// EXIF 2.32 §4.6.5 OffsetTime* and SubSecTime*: the zone and the fraction of
// a second of DateTime, DateTimeOriginal and DateTimeDigitized.
enum DatePart { Modified, Original, Digitized, DatePartCount };

// Which directory an entry stands in: IFD1 holds the thumbnail, the GPS
// directory its own tag numbers; the others are read alike.
enum class Directory { Ifd0, Ifd1, Exif, Gps, Other };

// The last value a key received in this block. Texts stay views into the
// block (or into what the file's data holds) until the walk ends, so a block
// that names one long text thousands of times costs no copies.
struct Found {
    bool Set = false;
    bool IsText = false;
    ByteView Text;
    std::string Computed;
};

// The directory walk. Depth first as the tags lead, but on an explicit
// stack: a sub-directory pointer pushes a directory, a link replaces the
// finished one, so no file controls the depth of recursion.
class Walk {
public:
    Walk(TiffData& data, const TiffLayout& layout, ExifBudget& budget, TiffFindings* findings)
        : data_(data), layout_(layout), budget_(budget), findings_(findings) {}

    void walk(uint64_t offset, Directory first) {
        enter(offset, first);
        const uint64_t size = layout_.Big ? bigEntrySize : entrySize;
        while (!stack_.empty()) {
            Open& d = stack_.back();
            if (d.Next < d.Count) {
                // Directories may overlap, so the block's size does not bound
                // the entries walked; the file's budget does, and ends the walk.
                if (budget_.EntriesLeft == 0) return;
                --budget_.EntriesLeft;
                const uint64_t p = d.Offset + countSize() + size * d.Next++;
                uint8_t e[bigEntrySize];
                // An entry that does not fit drops the rest of its directory and the link.
                if (!data_.read(p, e, static_cast<size_t>(size))) {
                    stack_.pop_back();
                    continue;
                }
                entry(p, ByteView{e, static_cast<size_t>(size)}, d);
                continue;
            }
            const uint64_t linkAt = d.Offset + countSize() + size * d.Count;
            const Directory linked = linkedKind(d.Kind);
            stack_.pop_back();
            uint64_t next = 0;
            if (offsetAt(linkAt, next) && next != 0) enter(next, linked);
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
        dateDisplay(decoded, "Date Modified", Modified);
        dateDisplay(decoded, "DateTime Original", Original);
        dateDisplay(decoded, "DateTime Digitized", Digitized);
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
        uint64_t Count;
        uint64_t Next;
        size_t Image;  // the directory's record in findings_->Images, when recorded
    };

    uint64_t countSize() const { return layout_.Big ? 8 : 2; }

    bool u16At(uint64_t off, uint16_t& v) {
        uint8_t b[2];
        if (!data_.read(off, b, 2)) return false;
        v = layout_.BigEndian ? u16be(b) : u16le(b);
        return true;
    }
    bool u32At(uint64_t off, uint32_t& v) {
        uint8_t b[4];
        if (!data_.read(off, b, 4)) return false;
        v = layout_.BigEndian ? u32be(b) : u32le(b);
        return true;
    }
    static uint64_t u64Of(ByteView v, uint64_t off, bool bigEndian) {
        uint32_t a = 0, b = 0;
        v.u32(off, bigEndian, a);
        v.u32(off + 4, bigEndian, b);
        return bigEndian ? uint64_t{a} << 32 | b : uint64_t{b} << 32 | a;
    }
    // A directory offset or count: 4 bytes, 8 in BigTIFF.
    bool offsetAt(uint64_t off, uint64_t& v) {
        if (!layout_.Big) {
            uint32_t n = 0;
            if (!u32At(off, n)) return false;
            v = n;
            return true;
        }
        uint8_t b[8];
        if (!data_.read(off, b, 8)) return false;
        v = u64Of(ByteView{b, 8}, 0, layout_.BigEndian);
        return true;
    }

    // IFD0 links to IFD1 (EXIF 2.32 §4.5.2); a GPS directory's links stay GPS
    // directories, and every other link is a directory of no special kind.
    static Directory linkedKind(Directory from) {
        switch (from) {
        case Directory::Ifd0: return Directory::Ifd1;
        case Directory::Gps: return Directory::Gps;
        default: return Directory::Other;
        }
    }

    // A directory is entered once per walk, whatever its kind, and only
    // when its entry count lies inside the data.
    void enter(uint64_t offset, Directory kind) {
        if (entered_.size() >= maxDirectories) return;
        if (entered_.count(offset) != 0) return;
        uint64_t count = 0;
        if (layout_.Big) {
            if (!offsetAt(offset, count)) return;
        } else {
            uint16_t n = 0;
            if (!u16At(offset, n)) return;
            count = n;
        }
        entered_.insert(offset);
        size_t image = 0;
        // The Exif and GPS directories describe no image of their own.
        if (findings_ != nullptr && kind != Directory::Exif && kind != Directory::Gps) {
            image = findings_->Images.size();
            findings_->Images.emplace_back();
        }
        stack_.push_back({offset, kind, count, 0, image});
    }

    // The value lies in the entry when it fits there, else at the offset the
    // entry holds; a value that runs past the data is empty.
    ByteView value(uint64_t p, ByteView e, uint16_t type, uint64_t count) {
        const uint64_t unit = layout_.WholeFile ? tiffTypeSize(type) : exifTypeSize(type);
        if (count > UINT64_MAX / 8) return {};
        const uint64_t size = count * unit;
        const uint64_t inlineAt = layout_.Big ? 12 : 8;
        if (size <= (layout_.Big ? bigInlineValueSize : inlineValueSize)) return data_.view(p + inlineAt, size);
        uint64_t at = 0;
        if (layout_.Big) {
            at = u64Of(e, inlineAt, layout_.BigEndian);
        } else {
            uint32_t a = 0;
            e.u32(inlineAt, layout_.BigEndian, a);
            at = a;
        }
        return data_.view(at, size);
    }

    // Only the tags read are fetched: through a file, an unread value costs nothing.
    static bool wanted(uint16_t tag, Directory kind, bool wholeFile) {
        if (kind == Directory::Gps && tag <= tagGpsAltitude) return true;
        switch (tag) {
        case tagImageDescription:
        case tagMake:
        case tagModel:
        case tagOrientation:
        case tagSoftware:
        case tagDateTime:
        case tagArtist:
        case tagJpegInterchangeFormat:
        case tagJpegInterchangeFormatLength:
        case tagRating:
        case tagCopyright:
        case tagExposureTime:
        case tagFNumber:
        case tagExifIfdPointer:
        case tagExposureProgram:
        case tagGpsIfdPointer:
        case tagIsoSpeed:
        case tagDateTimeOriginal:
        case tagDateTimeDigitized:
        case tagOffsetTime:
        case tagOffsetTimeOriginal:
        case tagOffsetTimeDigitized:
        case tagExposureBias:
        case tagMeteringMode:
        case tagFlash:
        case tagFocalLength:
        case tagUserComment:
        case tagSubSecTime:
        case tagSubSecTimeOriginal:
        case tagSubSecTimeDigitized:
        case tagXPTitle:
        case tagXPComment:
        case tagXPAuthor:
        case tagXPKeywords:
        case tagXPSubject:
        case tagWhiteBalance:
        case tagBodySerialNumber:
        case tagLensMake:
        case tagLensModel:
        case tagLensSerialNumber: return true;
        case tagImageWidth:
        case tagImageLength:
        case tagBitsPerSample:
        case tagCompression:
        case tagPhotometric:
        case tagSamplesPerPixel:
        case tagSubIfds:
        case tagDngVersion: return wholeFile;
        default: return false;
        }
    }

    void entry(uint64_t p, ByteView e, const Open& d) {
        uint16_t tag = 0, type = 0;
        e.u16(0, layout_.BigEndian, tag);
        e.u16(2, layout_.BigEndian, type);
        uint64_t count = 0;
        if (layout_.Big) {
            count = u64Of(e, 4, layout_.BigEndian);
        } else {
            uint32_t n = 0;
            e.u32(4, layout_.BigEndian, n);
            count = n;
        }
        const Directory kind = d.Kind;
        if (layout_.WholeFile && findings_ != nullptr && located(p, e, d, tag, type, count)) return;
        if (!wanted(tag, kind, layout_.WholeFile)) return;
        const ByteView v = value(p, e, type, count);
        const bool gps = kind == Directory::Gps;
        const bool big = layout_.BigEndian;

        if (gps) {
            switch (tag) {
            case tagGpsLatitudeRef: text(GpsLatRef, v); return;
            case tagGpsLatitude: coordinate(GpsLat, latitude_, v); return;
            case tagGpsLongitudeRef: text(GpsLonRef, v); return;
            case tagGpsLongitude: coordinate(GpsLon, longitude_, v); return;
            case tagGpsAltitudeRef: readable(GpsAltitudeRef, altitudeRefText(v, type, big)); return;
            case tagGpsAltitude: rational(GpsAltitude, v, type, [](double m) { return fixed(m, 1) + " m"; }); return;
            default: break;
            }
        }
        switch (tag) {
        case tagArtist: readableText(Artist, v); break;
        case tagCopyright: readableText(Copyright, v); break;
        case tagLensModel: readableText(LensModel, v); break;
        case tagImageDescription: readableText(Description, v); break;
        case tagBodySerialNumber: readableText(SerialNumber, v); break;
        case tagLensSerialNumber: readableText(LensSerialNumber, v); break;
        case tagLensMake: readableText(LensMake, v); break;
        case tagDateTimeDigitized: readableText(DateDigitized, v); break;
        case tagXPTitle: readable(XPTitle, xpText(v)); break;
        case tagXPComment: readable(XPComment, xpText(v)); break;
        case tagXPAuthor: readable(XPAuthor, xpText(v)); break;
        case tagXPKeywords: readable(XPKeywords, xpText(v)); break;
        case tagXPSubject: readable(XPSubject, xpText(v)); break;
        case tagUserComment: readable(UserComment, userCommentText(v, big)); break;
        case tagRating: readable(Rating, integer(v, type)); break;
        case tagExposureProgram: readable(ExposureProgram, named(v, type, exposureProgramName)); break;
        case tagMeteringMode: readable(MeteringMode, named(v, type, meteringModeName)); break;
        case tagFlash: readable(Flash, named(v, type, flashName)); break;
        case tagWhiteBalance: readable(WhiteBalance, named(v, type, whiteBalanceName)); break;
        case tagExposureBias: rational(ExposureBias, v, type, exposureBiasText); break;
        case tagOffsetTime: offsets_[Modified] = decodedText(v); break;
        case tagOffsetTimeOriginal: offsets_[Original] = decodedText(v); break;
        case tagOffsetTimeDigitized: offsets_[Digitized] = decodedText(v); break;
        case tagSubSecTime: subSeconds_[Modified] = decodedText(v); break;
        case tagSubSecTimeOriginal: subSeconds_[Original] = decodedText(v); break;
        case tagSubSecTimeDigitized: subSeconds_[Digitized] = decodedText(v); break;
        case tagExposureTime: rational(ExposureTime, v, type, exposureText); break;
        case tagFNumber: rational(FNumber, v, type, fNumberText); break;
        case tagFocalLength: rational(FocalLength, v, type, [](double mm) { return fixed(mm, 1) + " mm"; }); break;
        case tagIsoSpeed: {
            uint32_t iso = 0;
            readable(Iso, firstInteger(v, type, big, iso) ? decimal(iso) : std::string());
            break;
        }
        case tagJpegInterchangeFormat:
            if (kind == Directory::Ifd1) thumbOffsetSet_ = firstInteger(v, type, big, thumbOffset_);
            imageOf(d).JpegOffset = anyInteger(v, type);
            break;
        case tagJpegInterchangeFormatLength:
            if (kind == Directory::Ifd1) thumbLengthSet_ = firstInteger(v, type, big, thumbLength_);
            imageOf(d).JpegLength = anyInteger(v, type);
            break;
        case tagMake: text(Make, v); break;
        case tagModel: text(Model, v); break;
        case tagOrientation: computed(Orientation, orientationNumber(v, type, big)); break;
        case tagSoftware: text(Software, v); break;
        case tagDateTime: text(DateModified, v); break;
        case tagDateTimeOriginal: text(DateOriginal, v); break;
        case tagGpsIfdPointer: subDirectory(v, type, Directory::Gps); break;
        // Cameras keep DateTimeOriginal in the Exif IFD, so it is walked like the GPS IFD.
        case tagExifIfdPointer: subDirectory(v, type, Directory::Exif); break;
        default: image(d, tag, type, v); break;
        }
    }

    // The tags of a TIFF file's directories that only locate things (image
    // data, embedded blocks), whose values need not be fetched; true when tag
    // was one of them.
    bool located(uint64_t p, ByteView e, const Open& d, uint16_t tag, uint16_t type, uint64_t count) {
        TiffImage& im = imageOf(d);
        const uint64_t unit = tiffTypeSize(type);
        const uint64_t inlineSize = layout_.Big ? bigInlineValueSize : inlineValueSize;
        auto range = [&](TiffRange& r) {
            if (count > UINT64_MAX / unit) return;
            const uint64_t size = count * unit;
            if (size <= inlineSize) return;
            r = {layout_.Big ? u64Of(e, 12, layout_.BigEndian) : valueField(e), size};
        };
        switch (tag) {
        case tagXmlPacket:
            if (d.Kind == Directory::Ifd0) range(findings_->Xmp);
            return true;
        case tagIptcNaa:
            if (d.Kind == Directory::Ifd0) range(findings_->Iptc);
            return true;
        case tagPanasonicJpeg:
            if (d.Kind == Directory::Ifd0) range(findings_->PanasonicJpeg);
            return true;
        case tagStripOffsets:
        case tagStripByteCounts: {
            if (count != 1) {
                im.OneStrip = false;
                return true;
            }
            const ByteView v = value(p, e, type, count);
            const uint64_t n = anyInteger(v, type);
            if (tag == tagStripOffsets)
                im.StripOffset = n;
            else
                im.StripLength = n;
            im.OneStrip = true;
            return true;
        }
        default: return false;
        }
    }

    // The directory's image record; a scratch one where none is kept.
    TiffImage& imageOf(const Open& d) {
        if (findings_ == nullptr || d.Kind == Directory::Exif || d.Kind == Directory::Gps ||
            d.Image >= findings_->Images.size())
            return scratch_;
        return findings_->Images[d.Image];
    }

    uint64_t valueField(ByteView e) const {
        uint32_t a = 0;
        e.u32(8, layout_.BigEndian, a);
        return a;
    }

    // SHORT, LONG or LONG8: the first value.
    uint64_t anyInteger(ByteView v, uint16_t type) const {
        uint16_t s = 0;
        uint32_t l = 0;
        switch (type) {
        case typeShort: return v.u16(0, layout_.BigEndian, s) ? s : 0;
        case typeLong:
        case typeIfd: return v.u32(0, layout_.BigEndian, l) ? l : 0;
        case typeLong8:
        case typeIfd8: return v.Size >= 8 ? u64Of(v, 0, layout_.BigEndian) : 0;
        default: return 0;
        }
    }

    void image(const Open& d, uint16_t tag, uint16_t type, ByteView v) {
        if (findings_ == nullptr) return;
        TiffImage& im = imageOf(d);
        switch (tag) {
        case tagImageWidth: im.Width = anyInteger(v, type); break;
        case tagImageLength: im.Height = anyInteger(v, type); break;
        case tagCompression: im.Compression = static_cast<uint16_t>(anyInteger(v, type)); break;
        case tagPhotometric: im.Photometric = static_cast<uint16_t>(anyInteger(v, type)); break;
        case tagSamplesPerPixel: im.Samples = static_cast<uint16_t>(anyInteger(v, type)); break;
        case tagBitsPerSample: im.BitsPerSample = static_cast<uint16_t>(anyInteger(v, type)); break;
        case tagDngVersion: findings_->Dng = true; break;
        case tagSubIfds: subIfds(v, type); break;
        default: break;
        }
    }

    // TIFF Technical Note 1: SubIFDs holds the offsets of child directories
    // (DNG's raw and previews, NEF's).
    void subIfds(ByteView v, uint16_t type) {
        const uint64_t unit = type == typeLong8 || type == typeIfd8 ? 8 : 4;
        if (unit == 4 && type != typeLong && type != typeIfd) return;
        for (uint64_t k = 0; k < maxSubIfds && v.has(k * unit, unit); ++k) {
            const ByteView at{v.at(k * unit), static_cast<size_t>(unit)};
            enter(anyInteger(at, type), Directory::Other);
        }
    }

    void subDirectory(ByteView v, uint16_t type, Directory kind) {
        if (layout_.Big && (type == typeLong8 || type == typeIfd8)) {
            if (v.Size >= 8) enter(u64Of(v, 0, layout_.BigEndian), kind);
            return;
        }
        uint32_t offset = 0;
        if (v.u32(0, layout_.BigEndian, offset)) enter(offset, kind);
    }

    std::string integer(ByteView v, uint16_t type) const {
        uint32_t n = 0;
        return firstInteger(v, type, layout_.BigEndian, n) ? decimal(n) : std::string();
    }
    std::string named(ByteView v, uint16_t type, std::string (*name)(uint32_t)) const {
        uint32_t n = 0;
        return firstInteger(v, type, layout_.BigEndian, n) ? name(n) : std::string();
    }

    // EXIF 2.32 §4.6.5: a date with its fraction of a second and its zone, as
    // exiftool composes them ("2024:05:01 10:11:12.25+02:00").
    void dateDisplay(Info& decoded, const char* key, DatePart part) const {
        const auto it = decoded.find(key);
        if (it == decoded.end() || it->second.empty()) return;
        const std::string& sub = subSeconds_[part];
        if (!sub.empty() && sub.find_first_not_of("0123456789") == std::string::npos) it->second += "." + sub;
        const std::string& zone = offsets_[part];
        if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') it->second += zone;
    }

    void text(Field f, ByteView v) { found_[f] = {true, true, v, {}}; }
    void computed(Field f, std::string s) { found_[f] = {true, false, {}, std::move(s)}; }

    void coordinate(Field f, Coordinate& c, ByteView v) {
        c.Valid = gpsDegrees(v, layout_.BigEndian, c.Degrees);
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
        readable(f, firstRational(v, type, layout_.BigEndian, q) ? format(q) : std::string());
    }

    TiffData& data_;
    TiffLayout layout_;
    ExifBudget& budget_;
    TiffFindings* findings_;
    TiffImage scratch_;
    // Every entry may point at a directory, so the lookup must not grow with their number.
    std::unordered_set<uint64_t> entered_;
    std::vector<Open> stack_;
    Found found_[FieldCount];
    Found readable_[ReadableFieldCount];
    std::string offsets_[DatePartCount], subSeconds_[DatePartCount];
    Coordinate latitude_, longitude_;
    uint32_t thumbOffset_ = 0, thumbLength_ = 0;
    bool thumbOffsetSet_ = false, thumbLengthSet_ = false;
};

Directory directoryOf(TiffStart start) {
    switch (start) {
    case TiffStart::Exif: return Directory::Exif;
    case TiffStart::Gps: return Directory::Gps;
    default: return Directory::Ifd0;
    }
}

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

void walkTiff(TiffData& data, const TiffLayout& layout, uint64_t offset, TiffStart start, Info& raw, Info& readable,
              ExifBudget& budget, TiffFindings* findings) {
    Walk w(data, layout, budget, findings);
    w.walk(offset, directoryOf(start));
    w.store(raw, readable);
}

void settleXPTags(Info& readable) {
    static const char* const keys[] = {"Title", "Comment", "Author", "Keywords", "Subject"};
    for (const char* key : keys) {
        const std::string xp = std::string("XP ") + key;
        const auto it = readable.find(xp);
        if (it == readable.end()) continue;
        std::string value = std::move(it->second);
        readable.erase(it);
        mergeSecondary(readable, key, std::move(value), "XP ");
    }
}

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

void parseEXIF(ByteView tiff, Info& info, Info& decoded, ExifBudget& budget) {
    parseEXIF(tiff, ExifFirst::Ifd0, info, decoded, budget);
}

void parseEXIF(ByteView tiff, ExifFirst first, Info& info, Info& decoded, ExifBudget& budget) {
    bool bigEndian = false;
    uint32_t ifd0 = 0;
    if (!tiffHeader(tiff, bigEndian, ifd0)) return;
    TiffBlock block(tiff);
    const TiffStart start = first == ExifFirst::Exif  ? TiffStart::Exif
                            : first == ExifFirst::Gps ? TiffStart::Gps
                                                      : TiffStart::Ifd0;
    walkTiff(block, TiffLayout{bigEndian}, ifd0, start, info, decoded, budget);
}

bool findExifThumbnail(ByteView tiff, ExifThumbnail& out, ExifBudget& budget) {
    bool bigEndian = false;
    uint32_t ifd0 = 0;
    if (!tiffHeader(tiff, bigEndian, ifd0)) return false;
    TiffBlock block(tiff);
    Walk w(block, TiffLayout{bigEndian}, budget, nullptr);
    w.walk(ifd0, Directory::Ifd0);
    uint32_t offset = 0, length = 0;
    if (!w.thumbnail(offset, length)) return false;
    // EXIF 2.32 §4.5.8: a compressed thumbnail is a JPEG stream, so it begins with SOI.
    constexpr uint8_t jpegStart[2] = {0xFF, 0xD8};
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
    TiffBlock block(tiff);
    Walk w(block, TiffLayout{bigEndian}, budget, nullptr);
    w.walk(ifd0, Directory::Ifd0);
    return w.orientation();
}
