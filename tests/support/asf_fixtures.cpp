/*
 * Builds ASF files in memory, as byte vectors for tests to read back. The builders of single
 * objects end in asfObject, which puts a GUID and a 64-bit size before the body; asfFile then
 * gathers finished objects into a Header Object and adds a Data Object. Attributes from asfText,
 * asfDword and asfPicture are plain values until asfExtendedContent or asfHeaderExtension writes
 * them, each with its own record layout. Numbers are little-endian, and lengths are taken from the
 * bytes built unless the caller overrides an object's size.
 */
#include "support/asf_fixtures.h"

namespace fixtures {

namespace {

void putU64le(Bytes& b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

const Bytes audioMediaGuid = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                              0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
const Bytes videoMediaGuid = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                              0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};

// The length of the specific data goes in ahead of the data itself. The zero after it is the
// length of the error correction data, which is why nothing follows specific. The 1 sets the
// stream number.
Bytes streamProperties(const Bytes& type, const Bytes& specific) {
    Bytes b = type;
    append(b, Bytes(16, 0));  // error correction type
    putU64le(b, 0);
    putU32le(b, uint32_t(specific.size()));
    putU32le(b, 0);
    putU16le(b, 1);
    putU32le(b, 0);
    append(b, specific);
    return asfObject(asfStreamPropertiesGuid, b);
}

}  // namespace

// The extern declarations in the header give these constants external linkage; without that
// include they would be local to this source. They are filled at start-up, so a static initialiser
// in another source can't count on them yet.
const Bytes asfHeaderGuid = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const Bytes asfFilePropertiesGuid = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                     0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Bytes asfStreamPropertiesGuid = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                       0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Bytes asfContentDescriptionGuid = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                         0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const Bytes asfExtendedContentGuid = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                      0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
const Bytes asfCodecListGuid = {0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                                0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
const Bytes asfHeaderExtensionGuid = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                      0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Bytes asfMetadataLibraryGuid = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                                      0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};
const Bytes asfDataGuid = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// Each byte becomes one code unit with a zero high byte, which is right for ASCII alone. The
// terminator is part of the result and so of the lengths taken from it: "AB" gives six bytes.
Bytes utf16le(const std::string& ascii, bool terminated) {
    Bytes b;
    for (char c : ascii) {
        b.push_back(uint8_t(c));
        b.push_back(0);
    }
    if (terminated) b.insert(b.end(), {0, 0});
    return b;
}

// A sizeField of 0 means "compute it", so a stored size of 0 can't be asked for. The 24 is the
// GUID's 16 bytes and the size field's own 8: a body of 10 bytes gives 34.
Bytes asfObject(const Bytes& guid, const Bytes& body, uint64_t sizeField) {
    Bytes b = guid;
    putU64le(b, sizeField ? sizeField : 24 + body.size());
    append(b, body);
    return b;
}

// headerSizeField changes just the size the header declares; the bytes and the Data Object after
// them stay the same.
Bytes asfFile(const std::vector<Bytes>& objects, size_t dataBytes, uint64_t headerSizeField) {
    Bytes body;
    putU32le(body, uint32_t(objects.size()));
    body.push_back(1);
    body.push_back(2);
    for (const Bytes& o : objects) append(body, o);
    Bytes b = asfObject(asfHeaderGuid, body, headerSizeField);
    append(b, asfObject(asfDataGuid, Bytes(dataBytes, 0x82)));
    return b;
}

// The duration fills two neighbouring fields, play and send. Durations count 100 ns units but the
// preroll counts milliseconds: a preroll of 3000 equals 30000000 units of duration.
Bytes asfFileProperties(uint64_t playDuration100ns, uint64_t prerollMs, uint64_t filetime, uint32_t maxBitrate,
                        uint32_t flags) {
    Bytes b(16, 0x11);  // file ID
    putU64le(b, 100000);
    putU64le(b, filetime);
    putU64le(b, 10);
    putU64le(b, playDuration100ns);
    putU64le(b, playDuration100ns);
    putU64le(b, prerollMs);
    putU32le(b, flags);
    putU32le(b, 3200);
    putU32le(b, 3200);
    putU32le(b, maxBitrate);
    return asfObject(asfFilePropertiesGuid, b);
}

Bytes asfAudioStream(uint16_t codecId, uint16_t channels, uint32_t rate, uint32_t bytesPerSecond, uint16_t bits) {
    Bytes w;
    putU16le(w, codecId);
    putU16le(w, channels);
    putU32le(w, rate);
    putU32le(w, bytesPerSecond);
    putU16le(w, 2);
    putU16le(w, bits);
    // No extra format bytes follow the 18 written here.
    putU16le(w, 0);
    return streamProperties(audioMediaGuid, w);
}

// The size of the picture stands twice: in the 11 bytes that lead the data and again in the
// 40-byte bitmap header after them.
Bytes asfVideoStream(uint32_t width, uint32_t height, const std::string& fourcc) {
    Bytes v;
    putU32le(v, width);
    putU32le(v, height);
    v.push_back(2);
    // The same 40 in two widths: first the length of the format data, then the bitmap header's own
    // size field.
    putU16le(v, 40);
    putU32le(v, 40);
    putU32le(v, width);
    putU32le(v, height);
    putU16le(v, 1);
    putU16le(v, 24);
    append(v, fourcc);
    // Fills the rest of the bitmap header with zeros, up to the 40 bytes declared above.
    v.resize(11 + 40, 0);
    return streamProperties(videoMediaGuid, v);
}

// All five lengths come before the first text, hence two buffers joined at the end. A missing or
// empty field gets length 0 and no terminator, and fields past the fifth are ignored: {"AB"} gives
// lengths 6, 0, 0, 0, 0.
Bytes asfContentDescription(const std::vector<std::string>& fields) {
    Bytes lengths, texts;
    for (size_t i = 0; i < 5; ++i) {
        const Bytes t = i < fields.size() && !fields[i].empty() ? utf16le(fields[i]) : Bytes{};
        putU16le(lengths, uint16_t(t.size()));
        append(texts, t);
    }
    append(lengths, texts);
    return asfObject(asfContentDescriptionGuid, lengths);
}

AsfAttribute asfText(const std::string& name, const std::string& value) { return {name, 0, utf16le(value)}; }

AsfAttribute asfDword(const std::string& name, uint32_t value) {
    Bytes v;
    putU32le(v, value);
    return {name, 3, v};
}

// The MIME type and the description carry no lengths, so their terminators are what separates them
// from the data.
AsfAttribute asfPicture(const std::string& mime, const Bytes& data) {
    Bytes v = {3};
    putU32le(v, uint32_t(data.size()));
    append(v, utf16le(mime));
    append(v, utf16le("front"));
    append(v, data);
    return {"WM/Picture", 1, v};
}

// The value's length has 16 bits here, so a value must stay below 65536 bytes; asfHeaderExtension
// has 32 bits for it.
Bytes asfExtendedContent(const std::vector<AsfAttribute>& attributes) {
    Bytes b;
    putU16le(b, uint16_t(attributes.size()));
    for (const AsfAttribute& a : attributes) {
        const Bytes name = utf16le(a.Name);
        putU16le(b, uint16_t(name.size()));
        append(b, name);
        putU16le(b, a.Type);
        putU16le(b, uint16_t(a.Value.size()));
        append(b, a.Value);
    }
    return asfObject(asfExtendedContentGuid, b);
}

// Unlike in asfExtendedContent, both lengths and the type come before the name.
Bytes asfHeaderExtension(const std::vector<AsfAttribute>& library) {
    Bytes records;
    putU16le(records, uint16_t(library.size()));
    for (const AsfAttribute& a : library) {
        const Bytes name = utf16le(a.Name);
        putU16le(records, 0);
        putU16le(records, 0);
        putU16le(records, uint16_t(name.size()));
        putU16le(records, a.Type);
        putU32le(records, uint32_t(a.Value.size()));
        append(records, name);
        append(records, a.Value);
    }
    // Built before the outer body, which has to state its size first.
    const Bytes inner = asfObject(asfMetadataLibraryGuid, records);
    Bytes b(16, 0);
    putU16le(b, 6);
    putU32le(b, uint32_t(inner.size()));
    append(b, inner);
    return asfObject(asfHeaderExtensionGuid, b);
}

Bytes asfCodecList(const std::vector<std::pair<uint16_t, std::string>>& codecs) {
    Bytes b(16, 0);
    putU32le(b, uint32_t(codecs.size()));
    for (const auto& [type, name] : codecs) {
        putU16le(b, type);
        // Counts characters with the terminator, not bytes as the other name lengths do: "WMA"
        // gives 4 for 8 bytes.
        putU16le(b, uint16_t(name.size() + 1));
        append(b, utf16le(name));
        putU16le(b, 1);
        append(b, utf16le(""));
        putU16le(b, 2);
        append(b, Bytes{0x61, 0x01});
    }
    return asfObject(asfCodecListGuid, b);
}

}  // namespace fixtures
