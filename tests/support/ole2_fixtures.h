#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "extractors/source/reader.h"
#include "support/fixtures.h"

namespace fixtures {

// A stream of a compound file: its bytes, or (ZeroBytes) that many zero
// bytes that are never stored, for files larger than memory should hold.
struct CfbStream {
    std::string Name;  // ASCII, "\x05SummaryInformation" included
    std::string Data;
    uint64_t ZeroBytes = 0;
};

struct CfbOptions {
    uint16_t Version = 3;  // 3: 512-byte sectors, 4: 4096-byte sectors
    std::array<uint8_t, 16> RootClsid{};
    // Free sectors before the directory, so that what follows lies where
    // only FAT sectors listed in DIFAT sectors describe it.
    uint64_t LeadingFreeSectors = 0;
};

// A compound file as pieces at offsets (the rest zero), with where its parts
// lie so that tests can damage them.
struct CfbImage {
    uint64_t Size = 0;
    uint64_t SectorSize = 512;
    std::vector<std::pair<uint64_t, Bytes>> Pieces;
    uint64_t FatAt = 0;                 // the FAT's first sector; its sectors are contiguous
    std::vector<uint32_t> StreamStart;  // each stream's first (mini) sector, in order
    uint32_t DirectoryStart = 0;
    Bytes bytes() const;
    // Overwrites 4 bytes at off, little-endian, wherever they lie.
    void patch32(uint64_t off, uint32_t v);
    uint64_t sectorOffset(uint32_t sector) const { return (uint64_t{sector} + 1) * SectorSize; }
};

// Streams under the root, in a degenerate tree (each the right sibling of the
// one before); those under 4096 bytes go into the mini stream.
CfbImage buildCfb(const std::vector<CfbStream>& streams, const CfbOptions& options = {});

// Reads an image without making it whole.
class SparseReader final : public Reader {
public:
    explicit SparseReader(const CfbImage& image) : image_(image) {}
    uint64_t size() const override { return image_.Size; }
    size_t readAt(uint64_t off, uint8_t* out, size_t len) override;

private:
    const CfbImage& image_;
};

// Property set streams ([MS-OLEPS]): one property as its type and value bytes.
struct OleProperty {
    uint32_t Id;
    uint16_t Type;
    Bytes Value;
};
OleProperty propI2(uint32_t id, int16_t v);
OleProperty propI4(uint32_t id, int32_t v);
OleProperty propBool(uint32_t id, bool v);
OleProperty propLpstr(uint32_t id, const std::string& bytes);  // the terminating NUL is added
OleProperty propLpwstr(uint32_t id, const std::u16string& text);
OleProperty propFiletime(uint32_t id, uint64_t fileTime);
// Property 0, the dictionary of a user-defined section: names as bytes in the
// section's code page (the terminating NUL is added), or with wide set as
// UTF-16LE given by the caller, counted in characters and padded to 4 bytes.
OleProperty propDictionary(const std::vector<std::pair<uint32_t, std::string>>& names, bool wide = false);
// A stream of one section, or two where second is not empty.
Bytes propertySetStream(const std::array<uint8_t, 16>& fmtid, const std::vector<OleProperty>& props,
                        const std::array<uint8_t, 16>& secondFmtid = {},
                        const std::vector<OleProperty>& secondProps = {});
std::string textOf(const Bytes& b);

// A Word 97 FIB whose fcDop and lcbDop locate the document properties in
// the table stream its flags (fWhichTblStm 0x0200) name.
std::string wordFibOf(uint16_t flags, uint32_t dopAt, uint32_t dopBytes, uint16_t nFib = 0x00C1);
// DopBase with its counts of words, characters, pages, paragraphs and lines.
std::string dopOf(uint32_t words, uint32_t characters, uint16_t pages, uint32_t paragraphs, uint32_t lines);

// A Word 97 document with both property sets, as Word writes its fields.
Bytes buildDoc(uint16_t version = 3);

}  // namespace fixtures
