#include "extractors/bmff/heif.h"

#include <algorithm>
#include <string>
#include <vector>

#include "extractors/exif/exif.h"
#include "extractors/exif/exifvalues.h"
#include "extractors/xmp/xmp.h"

namespace bmff {

namespace {

// Items a file may describe, and extents one item may have, that are kept;
// a real photo has a few dozen items (a grid's tiles) of one extent each.
constexpr size_t maxItems = 4096;
constexpr size_t maxExtentsWalked = 1u << 16;
constexpr size_t maxExtentsPerItem = 64;
constexpr size_t maxProperties = 4096;
// An Exif or XMP item larger than this is not read.
constexpr uint64_t maxMetadataItemBytes = 4ull << 20;
constexpr size_t maxNameBytes = 256;

// §9.3 and ISO/IEC 14496-12 §8.11.6: item types and the content type of XMP.
constexpr uint32_t itemExif = fourcc("Exif");
constexpr uint32_t itemMime = fourcc("mime");
constexpr const char* xmpContentType = "application/rdf+xml";

struct Item {
    uint32_t Id = 0;
    uint32_t Type = 0;
    bool Xmp = false;
};

struct Extent {
    uint64_t Offset = 0;
    uint64_t Length = 0;
};

struct Location {
    uint32_t Id = 0;
    unsigned Construction = 0;
    std::vector<Extent> Extents;
};

struct Meta {
    bool HasPrimary = false;
    uint32_t Primary = 0;
    std::vector<Item> Items;
    std::vector<Location> Locations;
    // Items whose 'cdsc' reference names the primary item: its metadata.
    std::vector<uint32_t> DescribesPrimary;
    bool HasIdat = false;
    Box Idat;
    bool HasIprp = false;
    Box Iprp;
};

// A NUL-terminated string at off inside the box, at most maxNameBytes; off moves past it.
bool cString(Walker& w, const Box& b, uint64_t& off, std::string& out) {
    out.clear();
    while (off < b.payloadSize()) {
        uint8_t c = 0;
        if (!w.u8(b, off, c)) return false;
        ++off;
        if (c == 0) return true;
        if (out.size() < maxNameBytes) out += static_cast<char>(c);
    }
    return false;
}

// ISO/IEC 14496-12 §8.11.4, PrimaryItemBox.
void readPitm(Walker& w, const Box& b, Meta& m) {
    uint8_t version = 0;
    uint32_t flags = 0;
    if (!fullBox(w, b, version, flags)) return;
    uint64_t id = 0;
    m.HasPrimary = w.field(b, fullBoxHeader, version == 0 ? 2 : 4, id);
    m.Primary = static_cast<uint32_t>(id);
}

// §8.11.6, ItemInfoEntry of versions 2 and 3 (the ones that carry an item
// type; HEIF §9.2 requires them).
void readInfe(Walker& w, const Box& b, Meta& m) {
    uint8_t version = 0;
    uint32_t flags = 0;
    if (!fullBox(w, b, version, flags) || version < 2) return;
    Item item;
    const unsigned idBytes = version == 2 ? 2 : 4;
    uint64_t id = 0;
    if (!w.field(b, fullBoxHeader, idBytes, id)) return;
    item.Id = static_cast<uint32_t>(id);
    uint64_t off = fullBoxHeader + idBytes + 2;  // behind item_protection_index
    if (!w.u32(b, off, item.Type)) return;
    off += 4;
    std::string name, contentType;
    if (item.Type == itemMime && cString(w, b, off, name) && cString(w, b, off, contentType))
        item.Xmp = contentType == xmpContentType;
    if (m.Items.size() < maxItems) m.Items.push_back(item);
}

// §8.11.6, ItemInfoBox: its entries are boxes, walked as such whatever entry_count says.
void readIinf(Walker& w, const Box& b, Meta& m) {
    uint8_t version = 0;
    uint32_t flags = 0;
    if (!fullBox(w, b, version, flags)) return;
    Box e;
    for (Boxes entries(w, b, fullBoxHeader + (version == 0 ? 2 : 4)); entries.next(e);)
        if (e.Type == fourcc("infe")) readInfe(w, e, m);
}

// §8.11.12, ItemReferenceBox: the 'cdsc' references that point at the primary item.
void readIref(Walker& w, const Box& b, Meta& m) {
    uint8_t version = 0;
    uint32_t flags = 0;
    if (!fullBox(w, b, version, flags) || !m.HasPrimary) return;
    const unsigned idBytes = version == 0 ? 2 : 4;
    Box r;
    for (Boxes refs(w, b, fullBoxHeader); refs.next(r);) {
        if (r.Type != fourcc("cdsc")) continue;
        uint64_t from = 0;
        uint16_t count = 0;
        if (!w.field(r, 0, idBytes, from) || !w.u16(r, idBytes, count)) continue;
        // At most 65,535 targets, each read inside the box: a count beyond it ends at the box's end.
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t to = 0;
            if (!w.field(r, idBytes + 2 + i * idBytes, idBytes, to)) break;
            if (to == m.Primary && m.DescribesPrimary.size() < maxItems) {
                m.DescribesPrimary.push_back(static_cast<uint32_t>(from));
                break;
            }
        }
    }
}

// §8.11.3, ItemLocationBox, versions 0 to 2: field sizes of 0, 4 or 8
// bytes; construction method 0 (file offsets) and 1 (offsets in idat) are
// kept, 2 (offsets into other items) is not read.
void readIloc(Walker& w, const Box& b, Meta& m) {
    uint8_t version = 0;
    uint32_t flags = 0;
    if (!fullBox(w, b, version, flags) || version > 2) return;
    uint8_t sizes1 = 0, sizes2 = 0;
    uint64_t off = fullBoxHeader;
    if (!w.u8(b, off, sizes1) || !w.u8(b, off + 1, sizes2)) return;
    off += 2;
    const unsigned offsetSize = sizes1 >> 4, lengthSize = sizes1 & 0x0F, baseSize = sizes2 >> 4;
    const unsigned indexSize = version == 0 ? 0 : sizes2 & 0x0F;
    for (unsigned s : {offsetSize, lengthSize, baseSize, indexSize})
        if (s != 0 && s != 4 && s != 8) return;
    const unsigned idBytes = version < 2 ? 2 : 4;
    uint64_t itemCount = 0;
    if (!w.field(b, off, idBytes, itemCount)) return;
    off += idBytes;
    size_t extentsWalked = 0;
    // Every read below is checked against the box: a count larger than the
    // box can hold ends the walk where the box ends.
    for (uint64_t i = 0; i < itemCount; ++i) {
        Location loc;
        uint64_t id = 0;
        if (!w.field(b, off, idBytes, id)) return;
        off += idBytes;
        loc.Id = static_cast<uint32_t>(id);
        if (version >= 1) {
            uint16_t v = 0;
            if (!w.u16(b, off, v)) return;
            loc.Construction = v & 0x0F;
            off += 2;
        }
        off += 2;  // data_reference_index
        uint64_t base = 0;
        uint16_t extentCount = 0;
        if (!w.field(b, off, baseSize, base)) return;
        off += baseSize;
        if (!w.u16(b, off, extentCount)) return;
        off += 2;
        for (unsigned e = 0; e < extentCount; ++e) {
            if (++extentsWalked > maxExtentsWalked || off >= b.payloadSize()) return;
            off += indexSize;
            Extent x;
            if (!w.field(b, off, offsetSize, x.Offset)) return;
            off += offsetSize;
            if (!w.field(b, off, lengthSize, x.Length)) return;
            off += lengthSize;
            // A base and offset that wrap around mean no place in the file.
            if (x.Offset > UINT64_MAX - base) continue;
            x.Offset += base;
            if (loc.Extents.size() < maxExtentsPerItem) loc.Extents.push_back(x);
        }
        if (m.Locations.size() < maxItems) m.Locations.push_back(std::move(loc));
    }
}

// The bytes of one item, its extents joined, when they total at most max.
// An extent of length 0 is the rest of its resource (§8.11.3.3). An extent
// that runs past the end of the file is read to the end: writers of
// truncated files leave such extents, and what lies before the cut is kept.
bool itemBytes(Walker& w, const Meta& m, uint32_t id, uint64_t max, std::vector<uint8_t>& out) {
    out.clear();
    const auto loc =
        std::find_if(m.Locations.begin(), m.Locations.end(), [&](const Location& l) { return l.Id == id; });
    if (loc == m.Locations.end()) return false;
    uint64_t begin = 0, end = w.size();
    if (loc->Construction == 1) {
        if (!m.HasIdat) return false;
        begin = m.Idat.Payload;
        end = m.Idat.end();
    } else if (loc->Construction != 0) {
        return false;
    }
    for (const Extent& x : loc->Extents) {
        const uint64_t room = end - begin;
        if (x.Offset > room) return false;
        uint64_t len = x.Length == 0 ? room - x.Offset : std::min(x.Length, room - x.Offset);
        if (len > max - out.size()) return false;
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(len));
        if (!w.read(begin + x.Offset, out.data() + at, static_cast<size_t>(len))) {
            out.clear();
            return false;
        }
    }
    return !out.empty();
}

// ISO/IEC 23008-12 §9.4.2 (Annex A.2.1): an Exif item starts with the offset
// of the TIFF header counted from the byte behind it.
void readExifItem(const std::vector<uint8_t>& data, Info& readable) {
    uint32_t headerOffset = 0;
    const ByteView all{data.data(), data.size()};
    if (!all.u32(0, true, headerOffset) || !all.has(4, headerOffset)) return;
    uint64_t at = 4 + uint64_t{headerOffset};
    // Some writers give offset 0 and keep JPEG's "Exif\0\0" before the header.
    static const uint8_t exifName[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (all.has(at, 6) && std::equal(exifName, exifName + 6, all.at(at))) at += 6;
    const ByteView tiff{all.at(at), static_cast<size_t>(data.size() - at)};
    Info scratch;
    ExifBudget budget;
    parseEXIF(tiff, scratch, readable, budget);
}

// §9.3.1.1 and ISO/IEC 14496-12 §8.11.14: the properties of the primary
// item, in the order of its associations.
void readProperties(Walker& w, const Meta& m, Info& readable) {
    std::vector<Box> properties;
    std::vector<uint16_t> primary;
    bool foundPrimary = false;
    Box b;
    for (Boxes kids(w, m.Iprp); kids.next(b);) {
        if (b.Type == fourcc("ipco")) {
            Box p;
            for (Boxes props(w, b); props.next(p) && properties.size() < maxProperties;) properties.push_back(p);
        } else if (b.Type == fourcc("ipma") && !foundPrimary) {
            uint8_t version = 0;
            uint32_t flags = 0;
            uint32_t entries = 0;
            if (!fullBox(w, b, version, flags) || !w.u32(b, fullBoxHeader, entries)) continue;
            const unsigned idBytes = version < 1 ? 2 : 4, indexBytes = (flags & 1) ? 2 : 1;
            uint64_t off = fullBoxHeader + 4;
            // Entries are walked as far as the box holds them, and no further than
            // maxItems: a count in the millions costs no more than the box.
            for (uint32_t e = 0; e < entries && e < maxItems && !foundPrimary; ++e) {
                uint64_t id = 0;
                uint8_t count = 0;
                if (!w.field(b, off, idBytes, id) || !w.u8(b, off + idBytes, count)) break;
                off += idBytes + 1;
                foundPrimary = id == m.Primary;
                if (!foundPrimary) {
                    off += uint64_t{count} * indexBytes;
                    continue;
                }
                for (unsigned a = 0; a < count; ++a, off += indexBytes) {
                    uint64_t index = 0;
                    if (!w.field(b, off, indexBytes, index)) break;
                    // The top bit of each association is its essential flag.
                    primary.push_back(static_cast<uint16_t>(index & (indexBytes == 2 ? 0x7FFF : 0x7F)));
                }
            }
        }
    }
    Transform turn;
    bool transformed = false;
    for (uint16_t index : primary) {
        // Index 0 means no property; the others count from 1 in ipco.
        if (index == 0 || index > properties.size()) continue;
        const Box& p = properties[index - 1];
        if (p.Type == fourcc("ispe")) {
            // §6.5.3, ImageSpatialExtentsProperty: a full box, then width and height.
            uint32_t width = 0, height = 0;
            if (w.u32(p, 4, width) && w.u32(p, 8, height) && width != 0 && height != 0) {
                readable["Image Width"] = exifvalue::decimal(width);
                readable["Image Height"] = exifvalue::decimal(height);
            }
        } else if (p.Type == fourcc("irot")) {
            uint8_t v = 0;
            if (w.u8(p, 0, v)) turn.rotateAnticlockwise(v & 3), transformed = true;
        } else if (p.Type == fourcc("imir")) {
            uint8_t v = 0;
            if (w.u8(p, 0, v)) turn.mirror(v & 1), transformed = true;
        }
    }
    // The transforms are what a viewer applies, so they stand over an EXIF orientation.
    if (transformed) readable["Orientation"] = exifvalue::orientationName(exifvalue::decimal(turn.orientation()));
}

}  // namespace

void Transform::rotateAnticlockwise(unsigned quarterTurns) { clockwise_ = (clockwise_ + 4 - quarterTurns % 4) % 4; }

void Transform::mirror(unsigned axis) {
    // A left-right mirror after a turn is the opposite turn after the mirror;
    // a top-bottom mirror is a left-right one and a half turn.
    clockwise_ = (4 - clockwise_ + (axis == 1 ? 2 : 0)) % 4;
    flipped_ = !flipped_;
}

uint16_t Transform::orientation() const {
    // EXIF 2.32 §4.6.4, Orientation, by its clockwise turn and mirror.
    static const uint16_t plain[4] = {1, 6, 3, 8};
    static const uint16_t mirrored[4] = {2, 7, 4, 5};
    return flipped_ ? mirrored[clockwise_] : plain[clockwise_];
}

HeifFacts readHeif(Walker& w, const Box& meta, Info& readable) {
    HeifFacts facts;
    Meta m;
    Box b;
    // The ItemLocationBox may come before the item infos, so every child is read first.
    for (Boxes kids(w, meta, fullBoxHeader); kids.next(b);) {
        switch (b.Type) {
        case fourcc("pitm"): readPitm(w, b, m); break;
        case fourcc("iinf"): readIinf(w, b, m); break;
        case fourcc("iloc"): readIloc(w, b, m); break;
        case fourcc("idat"):
            m.HasIdat = true;
            m.Idat = b;
            break;
        case fourcc("iprp"):
            m.HasIprp = true;
            m.Iprp = b;
            break;
        default: break;
        }
    }
    // References name items by number, so they are read once the primary is known.
    Box iref;
    if (m.HasPrimary && child(w, meta, fourcc("iref"), iref, fullBoxHeader)) readIref(w, iref, m);

    facts.Found = m.HasPrimary;
    for (const Item& item : m.Items)
        if (m.HasPrimary && item.Id == m.Primary) facts.PrimaryType = item.Type;

    // The Exif item of the primary image: the one whose reference names it,
    // else the first, for writers that leave the reference out.
    const Item* exif = nullptr;
    const Item* xmp = nullptr;
    for (const Item& item : m.Items) {
        const bool describes =
            std::find(m.DescribesPrimary.begin(), m.DescribesPrimary.end(), item.Id) != m.DescribesPrimary.end();
        if (item.Type == itemExif && (!exif || describes)) exif = &item;
        if (item.Xmp && (!xmp || describes)) xmp = &item;
    }
    std::vector<uint8_t> data;
    if (exif && itemBytes(w, m, exif->Id, maxMetadataItemBytes, data)) readExifItem(data, readable);
    if (xmp && itemBytes(w, m, xmp->Id, maxMetadataItemBytes, data)) {
        const std::string_view packet(reinterpret_cast<const char*>(data.data()), data.size());
        parseXMP(packet, readable);
    }
    if (m.HasIprp && m.HasPrimary) readProperties(w, m, readable);
    return facts;
}

}  // namespace bmff
