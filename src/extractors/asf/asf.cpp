// Advanced Systems Format (Microsoft's ASF document, revision 01.20.05): objects of
// a GUID, a 64-bit little-endian size that counts the 24-byte header, and a
// body. The Header Object holds File Properties (§3.2), Stream Properties
// (§3.3), Content Description (§3.10), Extended Content Description (§3.11),
// the Codec List (§3.8) and the Header Extension (§3.4) with its Metadata and
// Metadata Library objects (§4.7, §4.8). Every walk stays inside its parent,
// counted; values are read where they lie, the pictures only on request.
#include "extractors/asf/asf.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "extractors/datetext.h"
#include "extractors/duration.h"
#include "extractors/riff/riffchunks.h"
#include "extractors/source/bytesource.h"
#include "extractors/text/textdecode.h"
#include "platform/text.h"

namespace {

using Guid = uint8_t[16];
// The GUIDs as stored: the first three fields little-endian.
constexpr Guid headerObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                               0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid filePropertiesObject = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                       0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid streamPropertiesObject = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                         0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid contentDescriptionObject = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid extendedContentObject = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                        0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr Guid codecListObject = {0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                                  0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
constexpr Guid headerExtensionObject = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                        0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid metadataObject = {0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B, 0x77, 0x48,
                                 0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA};
constexpr Guid metadataLibraryObject = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                                        0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};
constexpr Guid audioMedia = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                             0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
constexpr Guid videoMedia = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                             0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};

constexpr uint64_t objectHeaderSize = 24;
// The Header Object's body starts with the object count and two reserved bytes.
constexpr uint64_t headerObjectPrefix = 6;
// The Header Extension's body: a GUID, a reserved 16-bit field, the data size.
constexpr uint64_t headerExtensionPrefix = 22;
// A header holds a dozen objects and a tag a few dozen values.
constexpr unsigned maxObjects = 1024;
constexpr unsigned maxDescriptors = 65535;
// Names are short, texts lines; longer ones are cut.
constexpr uint32_t maxNameBytes = 512;
constexpr uint32_t maxTextBytes = 64 << 10;
constexpr size_t pictureHeadBytes = 1024;

struct Object {
    uint8_t Id[16];
    uint64_t Body = 0, Size = 0;  // Size: of the body
};

bool is(const Object& o, const Guid& g) { return std::memcmp(o.Id, g, 16) == 0; }

// The objects in [begin, end); one whose size is below its header's or past
// end ends the walk.
template <class Visit>
void eachObject(ByteSource& src, uint64_t begin, uint64_t end, Visit visit) {
    uint64_t off = begin;
    for (unsigned n = 0; n < maxObjects && off <= end && objectHeaderSize <= end - off; ++n) {
        uint8_t h[objectHeaderSize];
        if (!src.read(off, h, objectHeaderSize)) return;
        Object o;
        std::memcpy(o.Id, h, 16);
        const uint64_t size = uint64_t{u32le(h + 16)} | uint64_t{u32le(h + 20)} << 32;
        if (size < objectHeaderSize || size > end - off) return;
        o.Body = off + objectHeaderSize;
        o.Size = size - objectHeaderSize;
        visit(o);
        off += size;
    }
}

// The Header Object's extent; false when the file does not start with one.
bool headerExtent(ByteSource& src, uint64_t& begin, uint64_t& end) {
    uint8_t h[objectHeaderSize];
    if (!src.read(0, h, objectHeaderSize) || std::memcmp(h, headerObject, 16) != 0) return false;
    const uint64_t size = uint64_t{u32le(h + 16)} | uint64_t{u32le(h + 20)} << 32;
    // A size past the file (up to 2^64-1) is cut to the file.
    end = std::min(size, src.size());
    begin = objectHeaderSize + headerObjectPrefix;
    return begin <= end;
}

std::string utf16Text(const std::vector<uint8_t>& b) {
    std::string s =
        decode::utf16(std::string_view(reinterpret_cast<const char*>(b.data()), b.size() & ~size_t{1}), false);
    s = s.substr(0, s.find('\0'));
    return platform::trimSpace(s);
}

std::string utf16At(ByteSource& src, uint64_t off, uint64_t length) {
    std::vector<uint8_t> b = src.prefix(off, static_cast<size_t>(std::min<uint64_t>(length, maxTextBytes)));
    return utf16Text(b);
}

// One value of the Extended Content Description, Metadata or Metadata
// Library objects (§3.11, §4.7, §4.8): its name, type and where it lies.
struct Descriptor {
    std::string Name;
    uint16_t Type = 0;
    uint64_t Value = 0, Length = 0;
};
enum : uint16_t { typeText = 0, typeBytes = 1, typeBool = 2, typeDword = 3, typeQword = 4, typeWord = 5 };

// Extended Content Description: count, then name length, name, type, value
// length, value.
template <class Visit>
void eachContentDescriptor(ByteSource& src, const Object& o, Visit visit) {
    const uint64_t end = o.Body + o.Size;
    uint16_t count;
    if (!src.u16le(o.Body, count)) return;
    uint64_t off = o.Body + 2;
    for (unsigned i = 0; i < count && i < maxDescriptors; ++i) {
        uint16_t nameLength, type, valueLength;
        if (off > end || 2 > end - off || !src.u16le(off, nameLength)) return;
        const uint64_t name = off + 2;
        if (uint64_t{nameLength} + 4 > end - name) return;
        if (!src.u16le(name + nameLength, type) || !src.u16le(name + nameLength + 2, valueLength)) return;
        Descriptor d;
        d.Name = utf16At(src, name, std::min<uint32_t>(nameLength, maxNameBytes));
        d.Type = type;
        d.Value = name + nameLength + 4;
        d.Length = valueLength;
        if (d.Length > end - d.Value) return;
        visit(d);
        off = d.Value + d.Length;
    }
}

// Metadata and Metadata Library records: a 16-bit language (or reserved) and
// stream number, name length, type, a 32-bit data length, the name, the data.
// Only the values of the whole file (stream 0) are given.
template <class Visit>
void eachMetadataRecord(ByteSource& src, const Object& o, Visit visit) {
    const uint64_t end = o.Body + o.Size;
    uint16_t count;
    if (!src.u16le(o.Body, count)) return;
    uint64_t off = o.Body + 2;
    constexpr uint64_t recordHeader = 12;
    for (unsigned i = 0; i < count && i < maxDescriptors; ++i) {
        uint8_t h[recordHeader];
        if (off > end || recordHeader > end - off || !src.read(off, h, recordHeader)) return;
        const uint16_t stream = u16le(h + 2), nameLength = u16le(h + 4);
        const uint32_t dataLength = u32le(h + 8);
        const uint64_t name = off + recordHeader;
        if (nameLength > end - name || dataLength > end - name - nameLength) return;
        if (stream == 0) {
            Descriptor d;
            d.Name = utf16At(src, name, std::min<uint32_t>(nameLength, maxNameBytes));
            d.Type = u16le(h + 6);
            d.Value = name + nameLength;
            d.Length = dataLength;
            visit(d);
        }
        off = name + nameLength + dataLength;
    }
}

// Calls visit for every descriptor of the header, wherever it stands.
template <class Visit>
void eachDescriptor(ByteSource& src, uint64_t begin, uint64_t end, Visit visit) {
    eachObject(src, begin, end, [&](const Object& o) {
        if (is(o, extendedContentObject)) eachContentDescriptor(src, o, visit);
        if (!is(o, headerExtensionObject) || o.Size < headerExtensionPrefix) return;
        uint32_t dataSize;
        if (!src.u32le(o.Body + 18, dataSize)) return;
        const uint64_t inner = o.Body + headerExtensionPrefix;
        eachObject(src, inner, inner + std::min<uint64_t>(dataSize, o.Size - headerExtensionPrefix),
                   [&](const Object& m) {
                       if (is(m, metadataObject) || is(m, metadataLibraryObject)) eachMetadataRecord(src, m, visit);
                   });
    });
}

std::string valueText(ByteSource& src, const Descriptor& d) {
    switch (d.Type) {
    case typeText: return utf16At(src, d.Value, d.Length);
    case typeDword: {
        uint32_t v;
        return d.Length >= 4 && src.u32le(d.Value, v) ? std::to_string(v) : std::string();
    }
    case typeQword: {
        uint32_t lo, hi;
        return d.Length >= 8 && src.u32le(d.Value, lo) && src.u32le(d.Value + 4, hi)
                   ? std::to_string(uint64_t{hi} << 32 | lo)
                   : std::string();
    }
    case typeWord: {
        uint16_t v;
        return d.Length >= 2 && src.u16le(d.Value, v) ? std::to_string(v) : std::string();
    }
    default: return {};
    }
}

// WM/Picture (a byte array): picture type, data length, MIME type and
// description as NUL-terminated UTF-16, then the data.
struct Picture {
    std::string Mime;
    uint64_t Data = 0, Length = 0;
};

bool readPicture(ByteSource& src, const Descriptor& d, Picture& p) {
    if (d.Type != typeBytes || d.Length < 5) return false;
    const std::vector<uint8_t> head =
        src.prefix(d.Value, static_cast<size_t>(std::min<uint64_t>(d.Length, pictureHeadBytes)));
    if (head.size() < 5) return false;
    const uint32_t dataLength = u32le(head.data() + 1);
    // The two texts end at an aligned NUL character each.
    size_t off = 5;
    std::string texts[2];
    for (std::string& text : texts) {
        size_t end = off;
        while (end + 1 < head.size() && (head[end] || head[end + 1])) end += 2;
        if (end + 1 >= head.size()) return false;
        text = utf16Text(std::vector<uint8_t>(head.begin() + off, head.begin() + end));
        off = end + 2;
    }
    if (dataLength > d.Length - off) return false;
    p.Mime = platform::toLower(texts[0]);
    p.Data = d.Value + off;
    p.Length = dataLength;
    return true;
}

struct NameKey {
    const char* Name;
    const char* Key;
};
// The attribute names of Windows Media (the Windows Media Format SDK's
// attribute list) that have readable keys.
constexpr NameKey attributeKeys[] = {
    {"WM/AlbumTitle", "Album"},
    {"WM/AlbumArtist", "Album Artist"},
    {"WM/TrackNumber", "Track"},
    {"WM/Year", "Year"},
    {"WM/Genre", "Genre"},
    {"WM/Composer", "Composer"},
    {"WM/PartOfSet", "Disc"},
    {"WM/EncodingSettings", "Encoder"},
    // Muxers also write the Content Description's fields as attributes.
    {"Author", "Artist"},
    {"Description", "Comment"},
    {"Copyright", "Copyright"},
};

const char* attributeKey(const std::string& name) {
    for (const NameKey& k : attributeKeys)
        if (name == k.Name) return k.Key;
    return nullptr;
}

void readFileProperties(ByteSource& src, const Object& o, Info& readable) {
    // File ID, file size, creation date, packets, play and send durations,
    // preroll, flags, packet sizes, maximum bitrate.
    constexpr size_t size = 80;
    uint8_t b[size];
    if (o.Size < size || !src.read(o.Body, b, size)) return;
    auto u64 = [&](size_t at) { return uint64_t{u32le(b + at)} | uint64_t{u32le(b + at + 4)} << 32; };
    const uint64_t created = u64(24), play = u64(40), preroll = u64(56);
    const uint32_t flags = u32le(b + 64), maxBitrate = u32le(b + 76);
    // FILETIME: 100 ns steps from 1601-01-01 UTC. Writers without a date
    // leave 0 or the Unix epoch.
    constexpr int64_t filetimeToUnix = 11644473600;
    const int64_t unixSeconds = static_cast<int64_t>(created / 10000000) - filetimeToUnix;
    if (created && unixSeconds != 0) {
        std::string text = utcDateText(unixSeconds);
        if (!text.empty()) readable["Create Date"] = std::move(text);
    }
    // A broadcast file (flag 1) has no known duration; the play duration
    // counts the preroll, in milliseconds, too.
    const double seconds = static_cast<double>(play) / 1e7 - static_cast<double>(preroll) / 1000;
    if (!(flags & 1) && play && seconds > 0) {
        if (std::string text = durationText(seconds); !text.empty()) readable["Duration"] = std::move(text);
    }
    if (maxBitrate) readable["Max Bitrate"] = std::to_string((uint64_t{maxBitrate} + 500) / 1000) + " kbps";
}

std::string audioCodecName(uint16_t id) {
    switch (id) {
    case 0x000A: return "Windows Media Audio 9 Voice";
    case 0x0160: return "Windows Media Audio V1";
    case 0x0161: return "Windows Media Audio V2";
    case 0x0162: return "Windows Media Audio 9 Professional";
    case 0x0163: return "Windows Media Audio 9 Lossless";
    default: return waveFormatName(id);
    }
}

struct Streams {
    bool Audio = false, Video = false;
    // Whether the video stream read is a cover stored as a one-frame picture
    // stream, as taggers and ffmpeg store one.
    bool VideoIsPicture = false;
};

// A FourCC as text, its printable ASCII only.
std::string fourCC(const uint8_t* p) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        if (p[i] >= 0x20 && p[i] <= 0x7E) s += static_cast<char>(p[i]);
    return platform::trimSpace(s);
}

void readStreamProperties(ByteSource& src, const Object& o, Info& readable, Streams& s) {
    // Stream type, error correction type, time offset, data lengths, flags,
    // reserved: 54 bytes, then the type-specific data.
    constexpr size_t fixed = 54, typeSpecific = 11 + 20;
    uint8_t b[fixed + typeSpecific] = {};
    const size_t n = static_cast<size_t>(std::min<uint64_t>(o.Size, sizeof b));
    if (n < fixed || !src.read(o.Body, b, n)) return;
    const uint8_t* t = b + fixed;
    if (std::memcmp(b, audioMedia, 16) == 0 && !s.Audio && n >= fixed + 16) {
        // WAVEFORMATEX: codec id, channels, rate, average bytes per second, block alignment, bits.
        s.Audio = true;
        readable.emplace("Audio Codec", audioCodecName(u16le(t)));
        readable["Channels"] = std::to_string(u16le(t + 2));
        readable["Sample Rate"] = std::to_string(u32le(t + 4));
        if (const uint32_t bytesPerSecond = u32le(t + 8))
            readable["Audio Bitrate"] = std::to_string((uint64_t{bytesPerSecond} * 8 + 500) / 1000) + " kbps";
        if (const uint16_t bits = u16le(t + 14)) readable["Bits Per Sample"] = std::to_string(bits);
    } else if (std::memcmp(b, videoMedia, 16) == 0 && n >= fixed + 8) {
        // Encoded width and height, a reserved byte, the format data size and
        // a BITMAPINFOHEADER whose compression is at 16.
        const std::string codec = n >= fixed + typeSpecific ? fourCC(t + 11 + 16) : std::string();
        const bool picture = codec == "MJPG" || codec == "mjpg" || codec == "PNG";
        // The first real video stream wins over a cover's.
        if (s.Video && (picture || !s.VideoIsPicture)) return;
        s.Video = true;
        s.VideoIsPicture = picture;
        readable["Image Width"] = std::to_string(u32le(t));
        readable["Image Height"] = std::to_string(u32le(t + 4));
        if (!codec.empty()) readable.emplace("Video Codec", codec);
    }
}

// Codec List: a reserved GUID, a count, then entries of type, name,
// description (lengths in 16-bit characters) and information (in bytes).
void readCodecList(ByteSource& src, const Object& o, Info& readable) {
    const uint64_t end = o.Body + o.Size;
    uint32_t count;
    if (o.Size < 20 || !src.u32le(o.Body + 16, count)) return;
    uint64_t off = o.Body + 20;
    bool audio = false, video = false;
    for (uint32_t i = 0; i < count && i < maxObjects; ++i) {
        uint16_t type, nameLength, descriptionLength, infoLength;
        if (off > end || 4 > end - off || !src.u16le(off, type) || !src.u16le(off + 2, nameLength)) return;
        const uint64_t name = off + 4;
        if (uint64_t{nameLength} * 2 + 2 > end - name || !src.u16le(name + uint64_t{nameLength} * 2, descriptionLength))
            return;
        const uint64_t description = name + uint64_t{nameLength} * 2 + 2;
        if (uint64_t{descriptionLength} * 2 + 2 > end - description ||
            !src.u16le(description + uint64_t{descriptionLength} * 2, infoLength))
            return;
        const uint64_t info = description + uint64_t{descriptionLength} * 2 + 2;
        if (infoLength > end - info) return;
        std::string text = utf16At(src, name, uint64_t{nameLength} * 2);
        if (!text.empty() && type == 2 && !audio) {
            readable["Audio Codec"] = text;
            audio = true;
        } else if (!text.empty() && type == 1 && !video) {
            readable["Video Codec"] = text;
            video = true;
        }
        off = info + infoLength;
    }
}

void readContentDescription(ByteSource& src, const Object& o, Info& readable) {
    // Five lengths in bytes: title, author, copyright, description, rating.
    uint8_t b[10];
    if (o.Size < sizeof b || !src.read(o.Body, b, sizeof b)) return;
    static constexpr const char* keys[] = {"Title", "Artist", "Copyright", "Comment"};
    uint64_t off = o.Body + sizeof b;
    const uint64_t end = o.Body + o.Size;
    for (size_t i = 0; i < 4; ++i) {
        const uint16_t length = u16le(b + 2 * i);
        if (length > end - off) return;
        std::string text = utf16At(src, off, length);
        if (!text.empty()) readable[keys[i]] = std::move(text);
        off += length;
    }
}

}  // namespace

bool recognisesASF(Reader&, ByteView head) { return head.has(0, 16) && std::memcmp(head.at(0), headerObject, 16) == 0; }

void parseASF(Reader& r, Info& readable) {
    ByteSource src(r, r.size());
    uint64_t begin, end;
    if (!headerExtent(src, begin, end)) return;
    Streams streams;
    Info attributes;
    // The codec list's names are the fuller; it comes first.
    eachObject(src, begin, end, [&](const Object& o) {
        if (is(o, codecListObject)) readCodecList(src, o, readable);
    });
    eachObject(src, begin, end, [&](const Object& o) {
        if (is(o, filePropertiesObject)) readFileProperties(src, o, readable);
        if (is(o, streamPropertiesObject)) readStreamProperties(src, o, readable, streams);
        if (is(o, contentDescriptionObject)) readContentDescription(src, o, readable);
    });
    std::string trackFromZero;
    eachDescriptor(src, begin, end, [&](const Descriptor& d) {
        if (d.Name == "WM/Picture") {
            Picture p;
            if (!readable.count("Picture MIME Type") && readPicture(src, d, p) && !p.Mime.empty())
                readable["Picture MIME Type"] = p.Mime;
            return;
        }
        // WM/Track counts from 0; WM/TrackNumber, where given, wins.
        if (d.Name == "WM/Track") {
            const std::string v = valueText(src, d);
            if (!v.empty() && v.size() < 10 && v.find_first_not_of("0123456789") == std::string::npos)
                trackFromZero = std::to_string(std::stoul(v) + 1);
            return;
        }
        const char* key = attributeKey(d.Name);
        if (!key) return;
        std::string v = valueText(src, d);
        if (!v.empty()) attributes.emplace(key, std::move(v));
    });
    if (!trackFromZero.empty()) attributes.emplace("Track", trackFromZero);
    for (auto& [key, value] : attributes) readable.emplace(key, std::move(value));
    const bool video = streams.Video && !streams.VideoIsPicture;
    readable["Format"] = video ? "WMV video" : streams.Audio ? "WMA audio" : "ASF";
    if (!video && streams.Audio) {
        // A cover stream's size is not the file's picture size.
        readable.erase("Image Width");
        readable.erase("Image Height");
        if (streams.Video) readable.erase("Video Codec");
    }
}

bool asfPicture(Reader& r, EmbeddedPicture& out) {
    ByteSource src(r, r.size());
    uint64_t begin, end;
    if (!headerExtent(src, begin, end)) return false;
    bool found = false;
    eachDescriptor(src, begin, end, [&](const Descriptor& d) {
        Picture p;
        if (found || d.Name != "WM/Picture" || !readPicture(src, d, p)) return;
        if (p.Length == 0 || p.Length > maxPictureBytes) return;
        std::vector<uint8_t> data;
        if (!src.bytes(p.Data, static_cast<size_t>(p.Length), data)) return;
        std::string bytes(data.begin(), data.end());
        if (pictureKind(bytes) == PictureKind::None) return;
        out.Bytes = std::move(bytes);
        found = true;
    });
    return found;
}
