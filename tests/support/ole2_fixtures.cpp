/*
 * Builds OLE2 compound files in memory, along with the property set and Word streams that go into
 * them. The prop helpers encode single values, section packs them behind an offset table, and
 * propertySetStream puts one or two sections behind a stream header. buildCfb plans the sector
 * layout, fills the FAT, mini FAT and directory, and returns pieces at file offsets.
 * CfbImage::bytes joins those pieces, while SparseReader serves reads straight from them and keeps
 * only a reference, so the image has to outlive the reader.
 */
#include "support/ole2_fixtures.h"

#include <algorithm>
#include <cstring>

#include "extractors/ole2/propset.h"

namespace fixtures {

namespace {

// These stand in a FAT entry where the next sector's number would be. freeSect doubles as the
// directory's mark for no sibling or child.
constexpr uint32_t freeSect = 0xFFFFFFFF, endOfChain = 0xFFFFFFFE, fatSect = 0xFFFFFFFD, difSect = 0xFFFFFFFC;

// Rounds up, so a started sector counts as a whole one: 513 bytes in 512-byte sectors give 2, and
// 0 bytes give 0.
uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

void setU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Gaps between pieces stay zero. The copy checks no bounds, so each piece has to end within Size.
Bytes CfbImage::bytes() const {
    Bytes out(Size, 0);
    for (const auto& [off, piece] : Pieces) std::copy(piece.begin(), piece.end(), out.begin() + off);
    return out;
}

// Looks up each of the four bytes by itself, so a value that straddles two pieces is still written
// in full.
void CfbImage::patch32(uint64_t off, uint32_t v) {
    for (auto& [at, piece] : Pieces)
        for (uint64_t i = 0; i < 4; ++i)
            if (off + i >= at && off + i < at + piece.size()) piece[off + i - at] = static_cast<uint8_t>(v >> (8 * i));
}

// Short reads happen only at the end of the image, and a read at or past Size returns 0. The
// buffer is zeroed first because bytes outside the pieces count as zeros.
size_t SparseReader::readAt(uint64_t off, uint8_t* out, size_t len) {
    if (off >= image_.Size) return 0;
    len = static_cast<size_t>(std::min<uint64_t>(len, image_.Size - off));
    std::memset(out, 0, len);
    for (const auto& [at, piece] : image_.Pieces) {
        // The overlap of piece and request. For a 512-byte piece at 512 and a read of 100 bytes at
        // 1000, from is 1000 and to is 1024, so 24 bytes are copied.
        const uint64_t from = std::max(at, off), to = std::min(at + piece.size(), off + len);
        if (from < to) std::memcpy(out + (from - off), piece.data() + (from - at), to - from);
    }
    fetched_ += len;
    return len;
}

// The parts follow one another without gaps: free sectors, directory, mini FAT, mini stream,
// regular streams, FAT, DIFAT. Each can thus be described by a first sector and a count.
CfbImage buildCfb(const std::vector<CfbStream>& streams, const CfbOptions& options) {
    CfbImage img;
    const uint64_t S = options.Version == 4 ? 4096 : 512, E = S / 4;
    img.SectorSize = S;
    // The limit has to equal the mini stream cutoff written into the header below, or readers
    // would look for a stream in the wrong table.
    const auto isMini = [](const CfbStream& s) { return s.ZeroBytes == 0 && s.Data.size() < 4096; };

    uint64_t miniSectors = 0, regularSectors = 0;
    for (const CfbStream& s : streams) {
        if (isMini(s))
            miniSectors += ceilDiv(s.Data.size(), 64);
        else
            regularSectors += ceilDiv(s.ZeroBytes ? s.ZeroBytes : s.Data.size(), S);
    }
    // One entry of 128 bytes per stream, plus the root entry.
    const uint64_t dirSectors = ceilDiv((streams.size() + 1) * 128, S);
    const uint64_t miniFatSectors = ceilDiv(miniSectors * 4, S);
    const uint64_t miniStreamSectors = ceilDiv(miniSectors * 64, S);
    const uint64_t data = options.LeadingFreeSectors + dirSectors + miniFatSectors + miniStreamSectors + regularSectors;
    // The FAT also describes its own sectors and those of the DIFAT, so both counts are raised
    // until they agree. With E = 128, 127 data sectors need 1 FAT sector, but 128 need 2, as the
    // first FAT sector is itself the 129th.
    uint64_t fat = 1, difat = 0;
    for (;;) {
        const uint64_t f = ceilDiv(data + fat + difat, E);
        const uint64_t d = f > 109 ? ceilDiv(f - 109, E - 1) : 0;
        if (f == fat && d == difat) break;
        fat = f;
        difat = d;
    }
    const uint64_t dirAt = options.LeadingFreeSectors, miniFatAt = dirAt + dirSectors,
                   miniStreamAt = miniFatAt + miniFatSectors, regularAt = miniStreamAt + miniStreamSectors,
                   fatAt = regularAt + regularSectors, difatAt = fatAt + fat, total = difatAt + difat;
    // The header fills the room of one sector before sector 0, hence the extra one here and in
    // sectorOffset.
    img.Size = (total + 1) * S;
    img.FatAt = img.sectorOffset(static_cast<uint32_t>(fatAt));
    img.DirectoryStart = static_cast<uint32_t>(dirAt);

    // A fill of 0xFF makes each table entry freeSect until a chain claims it, which covers the
    // leading free sectors and the unused tail.
    Bytes fatBytes(fat * S, 0xFF), miniFat(miniFatSectors * S, 0xFF), miniStream(miniStreamSectors * S, 0);
    // Links n consecutive sectors: first 5 and n 3 write 5 to 6, 6 to 7 and 7 to endOfChain. With
    // n = 0 nothing is written.
    const auto chain = [&](Bytes& table, uint64_t first, uint64_t n) {
        for (uint64_t i = 0; i < n; ++i)
            setU32(table, static_cast<size_t>(4 * (first + i)),
                   i + 1 < n ? static_cast<uint32_t>(first + i + 1) : endOfChain);
    };
    chain(fatBytes, dirAt, dirSectors);
    chain(fatBytes, miniFatAt, miniFatSectors);
    chain(fatBytes, miniStreamAt, miniStreamSectors);
    // FAT and DIFAT sectors are marked by kind rather than chained; the DIFAT lists the FAT
    // sectors and links its own.
    for (uint64_t i = 0; i < fat; ++i) setU32(fatBytes, static_cast<size_t>(4 * (fatAt + i)), fatSect);
    for (uint64_t i = 0; i < difat; ++i) setU32(fatBytes, static_cast<size_t>(4 * (difatAt + i)), difSect);

    Bytes dir(dirSectors * S, 0);
    // Fills one 128-byte directory entry. The left sibling is always freeSect, since the tree only
    // runs to the right.
    const auto entry = [&](size_t i, const std::string& name, uint8_t type, uint32_t right, uint32_t child,
                           uint32_t start, uint64_t size) {
        const size_t at = i * 128;
        for (size_t c = 0; c < name.size() && c < 31; ++c) dir[at + 2 * c] = static_cast<uint8_t>(name[c]);
        // The name's length in bytes of UTF-16 with its terminator, so "1Table" gives 2 * (6 + 1)
        // = 14. Names are cut at 31 characters to leave room for it.
        dir[at + 64] = static_cast<uint8_t>(2 * (std::min<size_t>(name.size(), 31) + 1));
        dir[at + 66] = type;
        dir[at + 67] = 1;
        setU32(dir, at + 68, freeSect);
        setU32(dir, at + 72, right);
        setU32(dir, at + 76, child);
        setU32(dir, at + 116, start);
        setU32(dir, at + 120, static_cast<uint32_t>(size));
        setU32(dir, at + 124, static_cast<uint32_t>(size >> 32));
    };
    uint64_t nextMini = 0, nextRegular = regularAt;
    for (size_t i = 0; i < streams.size(); ++i) {
        const CfbStream& s = streams[i];
        // Stream i sits in entry i + 1 because the root is entry 0, so its right sibling is entry
        // i + 2.
        const uint32_t right = i + 1 < streams.size() ? static_cast<uint32_t>(i + 2) : freeSect;
        uint32_t start = endOfChain;
        uint64_t size = s.ZeroBytes ? s.ZeroBytes : s.Data.size();
        if (isMini(s)) {
            const uint64_t n = ceilDiv(s.Data.size(), 64);
            // An empty stream owns no mini sector and keeps endOfChain as its start.
            if (n) start = static_cast<uint32_t>(nextMini);
            chain(miniFat, nextMini, n);
            std::copy(s.Data.begin(), s.Data.end(), miniStream.begin() + nextMini * 64);
            nextMini += n;
        } else {
            const uint64_t n = ceilDiv(size, S);
            start = static_cast<uint32_t>(nextRegular);
            chain(fatBytes, nextRegular, n);
            // A ZeroBytes stream gets its FAT chain but no piece, which is what keeps a huge one
            // cheap.
            if (!s.ZeroBytes) img.Pieces.push_back({img.sectorOffset(start), bytesOf(s.Data)});
            nextRegular += n;
        }
        // For a mini stream this is a mini sector number, which sectorOffset can't turn into a
        // file offset.
        img.StreamStart.push_back(start);
        entry(i + 1, s.Name, 2, right, freeSect, start, size);
    }
    Bytes root(128);
    // The root entry locates the mini stream, so it needs the final miniSectors count. Its child
    // is entry 1, the head of the sibling chain.
    entry(0, "Root Entry", 5, freeSect, streams.empty() ? freeSect : 1,
          miniStreamSectors ? static_cast<uint32_t>(miniStreamAt) : endOfChain, miniSectors * 64);
    std::copy(options.RootClsid.begin(), options.RootClsid.end(), dir.begin() + 80);

    // §2.2 header; its DIFAT array, then DIFAT sectors for the FAT sectors past 109.
    Bytes h(S == 4096 ? 4096 : 512, 0);
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(sig, sig + 8, h.begin());
    h[24] = 0x3E;
    h[26] = static_cast<uint8_t>(options.Version);
    h[28] = 0xFE;
    h[29] = 0xFF;
    // Sizes are given as powers of two: 9 for 512 and 12 for 4096, and below 6 for the 64-byte
    // mini sectors.
    h[30] = S == 4096 ? 12 : 9;
    h[32] = 6;
    // Version 3 leaves the count of directory sectors at zero.
    if (S == 4096) setU32(h, 40, static_cast<uint32_t>(dirSectors));
    setU32(h, 44, static_cast<uint32_t>(fat));
    setU32(h, 48, static_cast<uint32_t>(dirAt));
    setU32(h, 56, 4096);
    setU32(h, 60, miniFatSectors ? static_cast<uint32_t>(miniFatAt) : endOfChain);
    setU32(h, 64, static_cast<uint32_t>(miniFatSectors));
    setU32(h, 68, difat ? static_cast<uint32_t>(difatAt) : endOfChain);
    setU32(h, 72, static_cast<uint32_t>(difat));
    for (size_t i = 0; i < 109; ++i) setU32(h, 76 + 4 * i, i < fat ? static_cast<uint32_t>(fatAt + i) : freeSect);
    Bytes difatBytes(difat * S, 0xFF);
    for (uint64_t i = 109; i < fat; ++i) {
        // A DIFAT sector holds E - 1 FAT sector numbers, its last slot being the link to the next
        // one. With E = 128, FAT sector 236 gives k = 1 and j = 0, the first slot of the second
        // DIFAT sector.
        const uint64_t k = (i - 109) / (E - 1), j = (i - 109) % (E - 1);
        setU32(difatBytes, static_cast<size_t>(k * S + 4 * j), static_cast<uint32_t>(fatAt + i));
    }
    for (uint64_t k = 0; k < difat; ++k)
        setU32(difatBytes, static_cast<size_t>(k * S + S - 4),
               k + 1 < difat ? static_cast<uint32_t>(difatAt + k + 1) : endOfChain);

    img.Pieces.push_back({0, h});
    img.Pieces.push_back({img.sectorOffset(static_cast<uint32_t>(dirAt)), dir});
    if (miniFatSectors) img.Pieces.push_back({img.sectorOffset(static_cast<uint32_t>(miniFatAt)), miniFat});
    if (miniStreamSectors) img.Pieces.push_back({img.sectorOffset(static_cast<uint32_t>(miniStreamAt)), miniStream});
    img.Pieces.push_back({img.FatAt, fatBytes});
    if (difat) img.Pieces.push_back({img.sectorOffset(static_cast<uint32_t>(difatAt)), difatBytes});
    return img;
}

namespace {

// Writes the low bytes of v in little-endian order. Callers pass 4 for 16-bit values too, which
// adds the zero padding.
OleProperty prop(uint32_t id, uint16_t type, uint64_t v, size_t bytes) {
    OleProperty p{id, type, {}};
    for (size_t i = 0; i < bytes; ++i) p.Value.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return p;
}

}  // namespace

// The cast to uint16_t keeps a negative value's sign out of the padding: -1 becomes FF FF 00 00.
OleProperty propI2(uint32_t id, int16_t v) { return prop(id, 0x0002, static_cast<uint16_t>(v), 4); }
OleProperty propI4(uint32_t id, int32_t v) { return prop(id, 0x0003, static_cast<uint32_t>(v), 4); }
OleProperty propBool(uint32_t id, bool v) { return prop(id, 0x000B, v ? 0xFFFF : 0, 4); }
OleProperty propFiletime(uint32_t id, uint64_t t) { return prop(id, 0x0040, t, 8); }

// The count includes the NUL but not the padding: "Ada Lovelace" is counted as 13, and 4 + 13
// bytes are padded to 20.
OleProperty propLpstr(uint32_t id, const std::string& bytes) {
    OleProperty p{id, 0x001E, {}};
    putU32le(p.Value, static_cast<uint32_t>(bytes.size() + 1));
    append(p.Value, bytes);
    p.Value.push_back(0);
    while (p.Value.size() % 4) p.Value.push_back(0);
    return p;
}

// Counts UTF-16 units, not bytes, with the terminator included.
OleProperty propLpwstr(uint32_t id, const std::u16string& text) {
    OleProperty p{id, 0x001F, {}};
    putU32le(p.Value, static_cast<uint32_t>(text.size() + 1));
    for (const char16_t c : text) putU16le(p.Value, c);
    putU16le(p.Value, 0);
    while (p.Value.size() % 4) p.Value.push_back(0);
    return p;
}

OleProperty propDictionary(const std::vector<std::pair<uint32_t, std::string>>& names, bool wide) {
    // The count's low half stands where a value's type does, its high half in the padding.
    OleProperty p{0, static_cast<uint16_t>(names.size()), {}};
    for (const auto& [id, name] : names) {
        putU32le(p.Value, id);
        // A wide name arrives as bytes, two per character: 14 bytes give a count of 14 / 2 + 1 =
        // 8.
        putU32le(p.Value, static_cast<uint32_t>(wide ? name.size() / 2 + 1 : name.size() + 1));
        append(p.Value, name);
        p.Value.push_back(0);
        if (wide) {
            p.Value.push_back(0);
            while (p.Value.size() % 4) p.Value.push_back(0);
        }
    }
    return p;
}

namespace {

// Lays out size, property count, a table of id and offset pairs, then the values. Offsets count
// from the start of the section: with two properties the table ends at 24, and after an 8-byte
// propI2 the second value lies at 32.
Bytes section(const std::vector<OleProperty>& props) {
    Bytes body;
    std::vector<uint32_t> offsets;
    const uint32_t tableEnd = static_cast<uint32_t>(8 + 8 * props.size());
    for (const OleProperty& p : props) {
        offsets.push_back(tableEnd + static_cast<uint32_t>(body.size()));
        putU16le(body, p.Type);
        putU16le(body, 0);
        append(body, p.Value);
    }
    Bytes s;
    putU32le(s, tableEnd + static_cast<uint32_t>(body.size()));
    putU32le(s, static_cast<uint32_t>(props.size()));
    for (size_t i = 0; i < props.size(); ++i) {
        putU32le(s, props[i].Id);
        putU32le(s, offsets[i]);
    }
    append(s, body);
    return s;
}

}  // namespace

Bytes propertySetStream(const std::array<uint8_t, 16>& fmtid, const std::vector<OleProperty>& props,
                        const std::array<uint8_t, 16>& secondFmtid, const std::vector<OleProperty>& secondProps) {
    const bool two = !secondProps.empty();
    Bytes out;
    putU16le(out, 0xFFFE);
    putU16le(out, 0);
    putU32le(out, 0x00020006);
    out.resize(24, 0);
    putU32le(out, two ? 2 : 1);
    const Bytes first = section(props), second = two ? section(secondProps) : Bytes{};
    // The header takes 28 bytes and each section's FMTID and offset 20 more, giving 48 or 68.
    // These offsets count from the start of the stream.
    const uint32_t firstAt = two ? 68 : 48;
    out.insert(out.end(), fmtid.begin(), fmtid.end());
    putU32le(out, firstAt);
    if (two) {
        out.insert(out.end(), secondFmtid.begin(), secondFmtid.end());
        putU32le(out, firstAt + static_cast<uint32_t>(first.size()));
    }
    append(out, first);
    append(out, second);
    return out;
}

std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Each array follows its own count: 14 values of 2 bytes, 22 of 4 bytes, then 93 pairs of offset
// and length. Pair 31 is the document properties and lands at byte 154 + 31 * 8 = 402.
std::string wordFibOf(uint16_t flags, uint32_t dopAt, uint32_t dopBytes, uint16_t nFib) {
    Bytes b;
    putU16le(b, 0xA5EC);
    putU16le(b, nFib);
    b.resize(10, 0);
    putU16le(b, flags);
    b.resize(32, 0);
    putU16le(b, 14);
    b.resize(b.size() + 28, 0);
    putU16le(b, 22);
    b.resize(b.size() + 88, 0);
    putU16le(b, 93);
    for (uint32_t i = 0; i < 93; ++i) {
        putU32le(b, i == 31 ? dopAt : 0);
        putU32le(b, i == 31 ? dopBytes : 0);
    }
    return textOf(b);
}

// The resizes place the counts: words at 38, characters at 42, pages at 46, paragraphs at 48 and
// lines at 56.
std::string dopOf(uint32_t words, uint32_t characters, uint16_t pages, uint32_t paragraphs, uint32_t lines) {
    Bytes b(38, 0);
    putU32le(b, words);
    putU32le(b, characters);
    putU16le(b, pages);
    putU32le(b, paragraphs);
    b.resize(56, 0);
    putU32le(b, lines);
    b.resize(500, 0);
    return textOf(b);
}

Bytes buildDoc(uint16_t version) {
    // 2023-07-01 09:30:00 UTC and 2023-10-02 17:05:00 UTC as FILETIMEs.
    constexpr uint64_t created = 133326774000000000ull, modified = 133407399000000000ull;
    // Property 10 is a duration in a FILETIME's 100-nanosecond units, here 45 minutes.
    const Bytes summary = propertySetStream(
        summaryInformationId,
        {propI2(1, 1252), propLpstr(2, "Quarterly Report"), propLpstr(3, "Finance"), propLpstr(4, "Ada Lovelace"),
         propLpstr(5, "figures; quarter"), propLpstr(6, "Figures for the third quarter"), propLpstr(7, "Normal.dotm"),
         propLpstr(8, "Charles Babbage"), propLpstr(9, "7"), propFiletime(10, 45ull * 60 * 10000000),
         propFiletime(11, 0), propFiletime(12, created), propFiletime(13, modified), propI4(14, 3), propI4(15, 512),
         propI4(16, 2918), propLpstr(18, "Microsoft Office Word"), propI4(19, 0)});
    const Bytes docSummary =
        propertySetStream(documentSummaryInformationId,
                          {propI2(1, 1252), propLpstr(2, "Reports"), propI4(5, 40), propI4(6, 12), propBool(16, false),
                           propLpstr(14, "Grace Hopper"), propLpstr(15, "Analytical Engines Ltd")});
    Bytes fib(512, 0);
    fib[0] = 0xEC;
    fib[1] = 0xA5;
    CfbOptions options;
    options.Version = version;
    options.RootClsid = {0x06, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    // At 8704 bytes WordDocument passes the 4096-byte cutoff and gets regular sectors, while the
    // short table stream goes into the mini stream. The literal "\x05" is split from "Document"
    // because D is a hex digit and would be read as part of the escape.
    return buildCfb({{"WordDocument", textOf(fib) + std::string(8192, 'w')},
                     {"\x05SummaryInformation", textOf(summary)},
                     {"\x05"
                      "DocumentSummaryInformation",
                      textOf(docSummary)},
                     {"1Table", std::string(300, 't')}},
                    options)
        .bytes();
}

}  // namespace fixtures
