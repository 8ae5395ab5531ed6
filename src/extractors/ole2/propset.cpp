// Property set streams ([MS-OLEPS]): a header naming sections by FMTID, each
// section a table of (identifier, offset) pairs before typed values.
#include "extractors/ole2/propset.h"

#include <algorithm>

#include "extractors/source/bytes.h"
#include "extractors/text/codepage.h"
#include "extractors/text/textdecode.h"

// {F29F85E0-4FF9-1068-AB91-08002B27B3D9} and {D5CDD502-2E9C-101B-9397-08002B2CF9AE},
// as stored: the first three fields little-endian.
const FormatId summaryInformationId = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                       0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const FormatId documentSummaryInformationId = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                               0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
// {D5CDD505-2E9C-101B-9397-08002B2CF9AE}.
const FormatId userDefinedPropertiesId = {0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                          0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

namespace {

// §2.15 PropertyIdentifier 0 is the dictionary, 1 the code page of the
// section's strings.
constexpr uint32_t dictionaryId = 0;
constexpr uint32_t codePageId = 1;
// §3.2.1 PIDSI_THUMBNAIL: a picture, often the largest part of the stream.
constexpr uint32_t thumbnailId = 17;
constexpr uint32_t cpWinUnicode = 1200;
// Text values longer than this are cut: no summary field is as long.
constexpr uint32_t maxTextBytes = 64 << 10;

// §2.3 PropertyType values taken.
constexpr uint16_t vtI2 = 0x0002, vtI4 = 0x0003, vtBool = 0x000B, vtUI4 = 0x0013, vtLpstr = 0x001E, vtLpwstr = 0x001F,
                   vtFiletime = 0x0040;

ByteView viewOf(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// The text up to its first NUL: writers count the terminator, some pad more.
std::string_view untilNul(std::string_view s, size_t unit) {
    for (size_t i = 0; i + unit <= s.size(); i += unit)
        if (s[i] == 0 && (unit == 1 || s[i + 1] == 0)) return s.substr(0, i);
    return s.substr(0, s.size() - s.size() % unit);
}

// §2.15 TypedPropertyValue at off: a type, two bytes of padding, the value.
bool valueAt(ByteView d, uint64_t off, uint32_t codePage, PropertyValue& v) {
    uint16_t type = 0;
    uint32_t u = 0;
    if (!d.u16(off, false, type)) return false;
    const uint64_t at = off + 4;
    const auto* text = reinterpret_cast<const char*>(d.Data);
    switch (type) {
    case vtI2: {
        uint16_t x = 0;
        if (!d.u16(at, false, x)) return false;
        v.Type = PropertyValue::Integer;
        v.Number = static_cast<int16_t>(x);
        return true;
    }
    case vtI4:
    case vtUI4:
        if (!d.u32(at, false, u)) return false;
        v.Type = PropertyValue::Integer;
        v.Number = type == vtI4 ? int64_t{static_cast<int32_t>(u)} : int64_t{u};
        return true;
    case vtBool: {
        uint16_t x = 0;
        if (!d.u16(at, false, x)) return false;
        v.Type = PropertyValue::Boolean;
        v.Number = x != 0;
        return true;
    }
    case vtFiletime: {
        uint32_t low = 0, high = 0;
        if (!d.u32(at, false, low) || !d.u32(at + 4, false, high)) return false;
        v.Type = PropertyValue::FileTime;
        v.Time = uint64_t{high} << 32 | low;
        return true;
    }
    case vtLpstr: {
        // §2.5 CodePageString: a byte count, then the bytes in the code page
        // (UTF-16LE where the code page is CP_WINUNICODE).
        if (!d.u32(at, false, u)) return false;
        const uint64_t n = std::min<uint64_t>({u, maxTextBytes, d.Size - std::min<uint64_t>(d.Size, at + 4)});
        const std::string_view bytes(text + at + 4, static_cast<size_t>(n));
        v.Type = PropertyValue::Text;
        v.String = codePage == cpWinUnicode ? decode::utf16(untilNul(bytes, 2), false)
                                            : decode::codePage(codePage, untilNul(bytes, 1));
        return true;
    }
    case vtLpwstr: {
        // §2.7 UnicodeString: a count of UTF-16 characters, then the characters.
        if (!d.u32(at, false, u)) return false;
        const uint64_t n =
            std::min<uint64_t>({uint64_t{u} * 2, maxTextBytes, d.Size - std::min<uint64_t>(d.Size, at + 4)});
        v.Type = PropertyValue::Text;
        v.String = decode::utf16(untilNul(std::string_view(text + at + 4, static_cast<size_t>(n)), 2), false);
        return true;
    }
    default: return false;
    }
}

// §2.17 Dictionary: a count, then for each entry a property identifier and
// a name of Length characters (terminator included): bytes in the code page,
// or UTF-16 padded to four bytes where the code page is CP_WINUNICODE.
void readDictionary(ByteView d, uint64_t off, uint32_t codePage, std::map<uint32_t, std::string>& names) {
    uint32_t count = 0;
    if (!d.u32(off, false, count)) return;
    const bool wide = codePage == cpWinUnicode;
    uint64_t at = off + 4;
    for (uint32_t i = 0; i < std::min(count, maxProperties); ++i) {
        uint32_t id = 0, length = 0;
        if (!d.u32(at, false, id) || !d.u32(at + 4, false, length)) return;
        at += 8;
        const uint64_t bytes = uint64_t{length} * (wide ? 2 : 1);
        if (!d.has(at, bytes)) return;
        const std::string_view raw(reinterpret_cast<const char*>(d.Data) + at,
                                   static_cast<size_t>(std::min<uint64_t>(bytes, 2 * maxPropertyNameBytes)));
        std::string name = wide ? decode::utf16(untilNul(raw, 2), false) : decode::codePage(codePage, untilNul(raw, 1));
        if (name.size() > maxPropertyNameBytes) {
            // Cut at a character's start, never inside one.
            size_t cut = maxPropertyNameBytes;
            while (cut > 0 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80) --cut;
            name.resize(cut);
        }
        if (!name.empty()) names.emplace(id, std::move(name));
        at += wide ? (bytes + 3) / 4 * 4 : bytes;
    }
}

// The reach of the dictionary's entries at off, as readDictionary walks them.
uint64_t dictionaryExtent(ByteView d, uint64_t off, uint32_t codePage) {
    uint32_t count = 0;
    if (!d.u32(off, false, count)) return off + 4;
    uint64_t at = off + 4;
    for (uint32_t i = 0; i < std::min(count, maxProperties); ++i) {
        uint32_t length = 0;
        if (!d.u32(at + 4, false, length)) return at + 8;
        const uint64_t bytes = codePage == cpWinUnicode ? (uint64_t{length} * 2 + 3) / 4 * 4 : length;
        at += 8 + bytes;
    }
    return at;
}

}  // namespace

uint64_t propertySetExtent(std::string_view stream) {
    const ByteView d = viewOf(stream);
    uint32_t sections = 0;
    if (!d.u32(24, false, sections)) return 48;
    uint64_t need = 28 + 20 * uint64_t{std::min<uint32_t>(sections, 2)};
    for (uint32_t i = 0; i < std::min<uint32_t>(sections, 2); ++i) {
        const uint64_t at = 28 + uint64_t{i} * 20;
        uint32_t section = 0, count = 0;
        if (!d.u32(at + 16, false, section)) break;
        need = std::max<uint64_t>(need, uint64_t{section} + 8);
        if (!d.u32(section + 4, false, count)) continue;
        const uint64_t pairs = std::min<uint64_t>(count, maxProperties);
        need = std::max(need, section + 8 + 8 * pairs);
        const bool summary = std::equal(summaryInformationId.begin(), summaryInformationId.end(), d.at(at));
        uint32_t codePage = 1252;
        for (int pass = 0; pass < 2; ++pass) {
            for (uint64_t j = 0; j < pairs; ++j) {
                uint32_t id = 0, off = 0;
                if (!d.u32(section + 8 + 8 * j, false, id) || !d.u32(section + 12 + 8 * j, false, off)) break;
                if ((pass == 0) != (id == codePageId) || (summary && id == thumbnailId)) continue;
                const uint64_t value = uint64_t{section} + off;
                need = std::max(need, value + 8);
                uint16_t type = 0;
                uint32_t n = 0;
                if (id == dictionaryId) {
                    need = std::max(need, dictionaryExtent(d, value, codePage));
                } else if (d.u16(value, false, type) && d.u32(value + 4, false, n)) {
                    if (id == codePageId && (type == vtI2 || type == vtI4 || type == vtUI4))
                        codePage = static_cast<uint16_t>(n);
                    if (type == vtLpstr) need = std::max(need, value + 8 + std::min<uint64_t>(n, maxTextBytes));
                    if (type == vtLpwstr)
                        need = std::max(need, value + 8 + std::min<uint64_t>(uint64_t{n} * 2, maxTextBytes));
                    if (type == vtFiletime) need = std::max(need, value + 12);
                }
            }
        }
    }
    return need;
}

std::map<uint32_t, PropertyValue> readPropertySection(std::string_view stream, const FormatId& fmtid,
                                                      std::map<uint32_t, std::string>* names) {
    std::map<uint32_t, PropertyValue> out;
    const ByteView d = viewOf(stream);
    // §2.21 PropertySetStream: byte order FFFE, version, system, CLSID, the
    // number of sections (1 or 2), then an FMTID and an offset for each.
    uint16_t byteOrder = 0;
    uint32_t sections = 0;
    if (!d.u16(0, false, byteOrder) || byteOrder != 0xFFFE || !d.u32(24, false, sections)) return out;
    uint64_t section = 0;
    bool found = false;
    for (uint32_t i = 0; i < std::min<uint32_t>(sections, 2) && !found; ++i) {
        const uint64_t at = 28 + uint64_t{i} * 20;
        uint32_t off = 0;
        if (!d.has(at, 20) || !d.u32(at + 16, false, off)) return out;
        if (std::equal(fmtid.begin(), fmtid.end(), d.at(at))) {
            section = off;
            found = true;
        }
    }
    // §2.20 PropertySet: its size, the number of properties, then the pairs.
    uint32_t size = 0, count = 0;
    if (!found || !d.u32(section, false, size) || !d.u32(section + 4, false, count)) return out;
    const ByteView s{d.at(section), static_cast<size_t>(std::min<uint64_t>(size, d.Size - section))};
    const uint64_t pairs = std::min<uint64_t>({count, maxProperties, (s.Size - std::min<size_t>(s.Size, 8)) / 8});

    uint32_t codePage = 1252;
    for (int pass = 0; pass < 2; ++pass) {
        // The code page first: the strings before it in the table depend on it.
        for (uint64_t i = 0; i < pairs; ++i) {
            uint32_t id = 0, off = 0;
            s.u32(8 + 8 * i, false, id);
            s.u32(12 + 8 * i, false, off);
            if ((pass == 0) != (id == codePageId)) continue;
            if (id == dictionaryId) {
                if (names) readDictionary(s, off, codePage, *names);
                continue;
            }
            PropertyValue v;
            if (!valueAt(s, off, codePage, v)) continue;
            if (pass == 0) {
                if (v.Type == PropertyValue::Integer) codePage = static_cast<uint16_t>(v.Number);
            } else {
                out.emplace(id, std::move(v));
            }
        }
    }
    return out;
}
