#include "extractors/id3/id3picture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "extractors/id3/id3tag.h"
#include "platform/text.h"

namespace {

// The encoding, MIME type, picture type and description in front of the data
// must lie within this head of the frame body.
constexpr size_t bodyHeadBytes = 4096;

constexpr std::array<uint8_t, 3> jpegSignature = {0xFF, 0xD8, 0xFF};
constexpr std::array<uint8_t, 8> pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// ID3v2.3 §3.3.1 and ID3v2.4 structure §4.1.2: frame flags that change how the
// body is stored. Version 2.4's data length indicator adds four bytes in
// front of the body.
constexpr uint8_t v23Compressed = 0x80, v23Encrypted = 0x40;
constexpr uint8_t v24Compressed = 0x08, v24Encrypted = 0x04, v24Unsynchronised = 0x02, v24DataLength = 0x01;

enum class Kind { None, Jpeg, Png };

// The picture's declared type: a MIME type (2.3, 2.4) or a three-letter
// format (2.2).
Kind declaredKind(std::string_view type) {
    const std::string t = platform::toLower(platform::trimSpace(type));
    if (t == "image/jpeg" || t == "image/jpg" || t == "jpg" || t == "jpeg") return Kind::Jpeg;
    if (t == "image/png" || t == "png") return Kind::Png;
    return Kind::None;
}

// Where the text at from ends, terminator included, or npos: one NUL byte,
// or two on a code-unit boundary in UTF-16.
size_t afterTerminator(std::string_view s, size_t from, bool wide) {
    if (!wide) {
        const size_t nul = s.find('\0', from);
        return nul == std::string_view::npos ? nul : nul + 1;
    }
    for (size_t i = from; i + 1 < s.size(); i += 2)
        if (s[i] == '\0' && s[i + 1] == '\0') return i + 2;
    return std::string_view::npos;
}

// The picture inside one frame body at [bodyOff, bodyOff + size).
bool pictureIn(ByteSource& src, uint64_t bodyOff, uint64_t size, bool v22, PictureLocation& out) {
    uint8_t head[bodyHeadBytes];
    const auto n = static_cast<size_t>(std::min<uint64_t>(size, bodyHeadBytes));
    if (n == 0 || !src.read(bodyOff, head, n)) return false;
    const std::string_view body(reinterpret_cast<const char*>(head), n);
    const auto enc = uint8_t(body[0]);
    if (enc > 3) return false;
    // ID3v2.4 frames §4.14: encoding, MIME type, picture type, description;
    // ID3v2.2 §4.15 has a three-letter format in place of the MIME type.
    size_t at = 1;
    Kind kind;
    if (v22) {
        if (body.size() < 4) return false;
        kind = declaredKind(body.substr(1, 3));
        at = 4;
    } else {
        const size_t end = afterTerminator(body, 1, false);
        if (end == std::string_view::npos) return false;
        kind = declaredKind(body.substr(1, end - 2));
        at = end;
    }
    at += 1;  // picture type
    if (kind == Kind::None || at > body.size()) return false;
    const size_t dataAt = afterTerminator(body, at, enc == 1 || enc == 2);
    if (dataAt == std::string_view::npos) return false;
    const uint64_t length = size - dataAt;
    if (length == 0 || length > maxPictureBytes) return false;

    // The data must begin as its type says.
    const bool jpeg = kind == Kind::Jpeg;
    uint8_t sig[pngSignature.size()];
    const size_t sigLength = jpeg ? jpegSignature.size() : pngSignature.size();
    if (length < sigLength || !src.read(bodyOff + dataAt, sig, sigLength) ||
        std::memcmp(sig, jpeg ? jpegSignature.data() : pngSignature.data(), sigLength) != 0)
        return false;
    out = {bodyOff + dataAt, length, jpeg ? "image/jpeg" : "image/png"};
    return true;
}

}  // namespace

bool locateId3Picture(ByteSource& src, uint64_t start, uint64_t limit, PictureLocation& out) {
    Id3TagHeader tag;
    // A tag that the data does not hold whole is not trusted with a picture.
    if (!readTagHeader(src, start, limit, TagSizeReading::Strict, tag)) return false;
    const uint8_t major = tag.Major, flags = tag.Flags;
    if (major < 2 || major > 4 || (flags & flagUnsynchronisation)) return false;
    // ID3v2.2 §3.1: this bit meant compression, for which no scheme was defined.
    if (major == 2 && (flags & flagExtendedHeader)) return false;

    bool found = false;
    walkId3Frames(src, tag, FrameWalkRules{}, [&](const Id3Frame& f) {
        if (!f.Whole) return false;
        if (major == 2) {
            if (f.Id != "PIC") return true;
            found = pictureIn(src, f.BodyOff, f.Size, true, out);
            return false;
        }
        if (f.Id != "APIC") return true;
        const uint8_t format = f.FormatFlags;
        if (major == 3 && (format & (v23Compressed | v23Encrypted))) return false;
        if (major == 4 && (format & (v24Compressed | v24Encrypted | v24Unsynchronised))) return false;
        constexpr uint64_t dataLengthBytes = 4;
        if (major == 4 && (format & v24DataLength)) {
            if (f.Size < dataLengthBytes) return false;
            found = pictureIn(src, f.BodyOff + dataLengthBytes, f.Size - dataLengthBytes, false, out);
            return false;
        }
        found = pictureIn(src, f.BodyOff, f.Size, false, out);
        return false;
    });
    return found;
}
