#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "extractors/source/bytesource.h"

// One directory entry of a compound file ([MS-CFB] §2.6.1).
struct CfbEntry {
    std::string Name;  // UTF-8
    uint8_t Type = 0;  // 1 storage, 2 stream, 5 root storage
    std::array<uint8_t, 16> Clsid{};
    uint32_t Start = 0;
    uint64_t Size = 0;
};

// A compound file ([MS-CFB]) read in place: only its header, the FAT and
// DIFAT sectors a lookup needs, the directory sectors it visits and the
// streams asked for are read, so a large document costs its directory and
// the few streams named, never its content. Every chain is walked with a
// visited set and a length bound; a sector past the file ends it.
class CompoundFile {
public:
    explicit CompoundFile(Reader& r);

    // Reads and checks the header (§2.2) and the root entry. False when the
    // file is no compound file of version 3 or 4.
    bool open();
    const CfbEntry& root() const { return root_; }
    // The root storage's direct children (its red-black tree, walked with an
    // explicit stack), at most maxChildren of them, in no promised order.
    std::vector<CfbEntry> rootChildren();
    // Up to limit bytes of the stream from offset from on, out of the mini
    // stream when it is smaller than the cutoff (§2.5), else out of regular
    // sectors. A chain cut short yields the bytes before the cut.
    void readStream(const CfbEntry& e, size_t limit, std::string& out, uint64_t from = 0);

    static constexpr size_t maxChildren = 4096;

private:
    static constexpr uint32_t maxRegularSector = 0xFFFFFFFA;
    static constexpr uint32_t endOfChain = 0xFFFFFFFE;

    // A chain of sectors found so far, extended on demand.
    struct Chain {
        uint32_t Start = 0;
        uint64_t MaxLength = 0;
        bool Mini = false;
        std::vector<uint32_t> Sectors;
        std::unordered_set<uint32_t> Seen;
    };

    uint64_t sectorOffset(uint32_t sector) const { return (uint64_t{sector} + 1) << shift_; }
    uint32_t entriesPerSector() const { return static_cast<uint32_t>(sectorSize_ / 4); }
    bool fatSector(uint32_t index, uint32_t& sector);
    bool nextSector(uint32_t sector, uint32_t& next);
    // The index-th sector of the chain that starts at cache's first element,
    // extending the cache as far as needed, never past maxLength sectors.
    bool chainAt(Chain& chain, uint64_t index, uint32_t& sector);
    bool entryAt(uint32_t index, CfbEntry& e, uint32_t& left, uint32_t& right, uint32_t& child);
    bool nextMiniSector(uint32_t sector, uint32_t& next);
    bool readMini(uint64_t miniOffset, uint8_t* out, size_t len);

    ByteSource src_;
    uint32_t shift_ = 9;
    uint64_t sectorSize_ = 512;
    uint32_t fatSectors_ = 0;
    uint32_t firstDirectory_ = 0;
    uint32_t miniCutoff_ = 4096;
    uint32_t firstMiniFat_ = 0;
    uint32_t miniFatSectors_ = 0;
    uint32_t firstDifat_ = 0;
    uint32_t difatSectors_ = 0;
    std::array<uint32_t, 109> headerDifat_{};
    bool version3_ = true;
    CfbEntry root_;
    uint32_t rootChild_ = 0xFFFFFFFF;
    Chain difat_, directory_, miniFat_, miniStream_;
    // The FAT sector read last: chains mostly run through one FAT sector.
    uint32_t cachedFat_ = endOfChain;
    std::vector<uint8_t> fatBytes_;
};
