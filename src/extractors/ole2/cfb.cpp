// The compound file binary format ([MS-CFB]): a header, a file allocation
// table (FAT) of sector chains located through the DIFAT, a directory of
// 128-byte entries, and a mini stream with its own mini FAT for small streams.
#include "extractors/ole2/cfb.h"

#include <algorithm>

#include "extractors/source/bytes.h"
#include "extractors/text/textdecode.h"

namespace {

// §2.2: D0 CF 11 E0 A1 B1 1A E1.
constexpr uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint64_t headerBytes = 512;
constexpr uint64_t entryBytes = 128;
constexpr uint64_t miniSectorBytes = 64;
// An office document's directory has some dozens of entries and a mail
// message's some thousands; entries past this are not looked at.
constexpr uint64_t maxDirectoryEntries = 65536;
// The mini stream of a document is a few hundred KiB; a property set stored
// in it lies within the first 32 MiB of it.
constexpr uint64_t maxMiniStreamBytes = uint64_t{32} << 20;
constexpr uint32_t noStream = 0xFFFFFFFF;
// A read within a stream follows at most this many sectors to its start
// (32 MiB of 512-byte sectors).
constexpr uint64_t maxSkippedSectors = 65536;

}  // namespace

CompoundFile::CompoundFile(Reader& r) : src_(r, UINT64_MAX) {}

bool CompoundFile::open() {
    uint8_t h[headerBytes];
    if (!src_.read(0, h, sizeof h) || !std::equal(signature, signature + 8, h)) return false;
    // §2.2: the byte order mark FFFE, then version 3 with 512-byte sectors or
    // version 4 with 4096-byte sectors, and mini sectors of 64 bytes.
    const uint16_t major = u16le(h + 26), byteOrder = u16le(h + 28), shift = u16le(h + 30), miniShift = u16le(h + 32);
    if (byteOrder != 0xFFFE || miniShift != 6) return false;
    if (!(major == 3 && shift == 9) && !(major == 4 && shift == 12)) return false;
    version3_ = major == 3;
    shift_ = shift;
    sectorSize_ = uint64_t{1} << shift;
    fatSectors_ = u32le(h + 44);
    firstDirectory_ = u32le(h + 48);
    miniCutoff_ = u32le(h + 56);
    firstMiniFat_ = u32le(h + 60);
    miniFatSectors_ = u32le(h + 64);
    firstDifat_ = u32le(h + 68);
    difatSectors_ = u32le(h + 72);
    for (size_t i = 0; i < headerDifat_.size(); ++i) headerDifat_[i] = u32le(h + 76 + 4 * i);

    // §2.3: DIFAT sectors hold FAT sector numbers and, last, the next DIFAT sector.
    difat_.Start = firstDifat_;
    difat_.MaxLength = difatSectors_;
    directory_.Start = firstDirectory_;
    directory_.MaxLength = maxDirectoryEntries / (sectorSize_ / entryBytes);
    miniFat_.Start = firstMiniFat_;
    miniFat_.MaxLength = miniFatSectors_;

    uint32_t left = 0, right = 0, child = 0;
    if (!entryAt(0, root_, left, right, child) || root_.Type != 5) return false;
    rootChild_ = child;
    // §2.6.2: the root entry's stream is the mini stream.
    miniStream_.Start = root_.Start;
    miniStream_.MaxLength = (std::min(root_.Size, maxMiniStreamBytes) + sectorSize_ - 1) / sectorSize_;
    return true;
}

bool CompoundFile::fatSector(uint32_t index, uint32_t& sector) {
    if (index >= fatSectors_) return false;
    if (index < headerDifat_.size()) {
        sector = headerDifat_[index];
    } else {
        const uint64_t perDifat = entriesPerSector() - 1;
        const uint64_t rest = index - headerDifat_.size();
        uint32_t difat = 0;
        if (!chainAt(difat_, rest / perDifat, difat) ||
            !src_.u32le(sectorOffset(difat) + 4 * (rest % perDifat), sector))
            return false;
    }
    return sector <= maxRegularSector;
}

// §2.3: the FAT's entry for a sector is the next sector of its chain.
bool CompoundFile::nextSector(uint32_t sector, uint32_t& next) {
    const uint32_t index = sector / entriesPerSector();
    if (index != cachedFat_) {
        uint32_t fat = 0;
        fatBytes_.clear();
        cachedFat_ = endOfChain;
        if (!fatSector(index, fat) || !src_.bytes(sectorOffset(fat), static_cast<size_t>(sectorSize_), fatBytes_))
            return false;
        cachedFat_ = index;
    }
    next = u32le(fatBytes_.data() + 4 * (sector % entriesPerSector()));
    return true;
}

// §2.4: the mini FAT is a chain of regular sectors of 4-byte entries.
bool CompoundFile::nextMiniSector(uint32_t sector, uint32_t& next) {
    uint32_t at = 0;
    return chainAt(miniFat_, sector / entriesPerSector(), at) &&
           src_.u32le(sectorOffset(at) + 4 * uint64_t{sector % entriesPerSector()}, next);
}

bool CompoundFile::chainAt(Chain& chain, uint64_t index, uint32_t& sector) {
    if (index >= chain.MaxLength) return false;
    while (chain.Sectors.size() <= index) {
        uint32_t s = chain.Start;
        if (!chain.Sectors.empty()) {
            // The DIFAT links its sectors through their last entry, the rest through the FAT.
            if (&chain == &difat_) {
                if (!src_.u32le(sectorOffset(chain.Sectors.back()) + sectorSize_ - 4, s)) return false;
            } else if (!nextSector(chain.Sectors.back(), s)) {
                return false;
            }
        }
        // A loop, a free or special sector, or one past the file ends the chain.
        if (s > maxRegularSector || !src_.has(sectorOffset(s), 1) || !chain.Seen.insert(s).second) return false;
        chain.Sectors.push_back(s);
    }
    sector = chain.Sectors[index];
    return true;
}

bool CompoundFile::entryAt(uint32_t index, CfbEntry& e, uint32_t& left, uint32_t& right, uint32_t& child) {
    const uint64_t perSector = sectorSize_ / entryBytes;
    uint32_t sector = 0;
    uint8_t d[entryBytes];
    if (!chainAt(directory_, index / perSector, sector) ||
        !src_.read(sectorOffset(sector) + (index % perSector) * entryBytes, d, sizeof d))
        return false;
    // §2.6.1: the name's length counts its terminating NUL, in bytes.
    const uint16_t nameBytes = u16le(d + 64);
    const size_t length = nameBytes >= 2 && nameBytes <= 64 ? nameBytes - 2u : 0;
    e.Name = decode::utf16(std::string_view(reinterpret_cast<const char*>(d), length & ~size_t{1}), false);
    e.Type = d[66];
    left = u32le(d + 68);
    right = u32le(d + 72);
    child = u32le(d + 76);
    std::copy(d + 80, d + 96, e.Clsid.begin());
    e.Start = u32le(d + 116);
    // A version 3 file's size is 32 bits: older writers left the high half unset.
    e.Size = version3_ ? u32le(d + 120) : uint64_t{u32le(d + 120)} | uint64_t{u32le(d + 124)} << 32;
    return true;
}

std::vector<CfbEntry> CompoundFile::rootChildren() {
    std::vector<CfbEntry> out;
    std::unordered_set<uint32_t> seen;
    std::vector<uint32_t> stack;
    if (rootChild_ != noStream) stack.push_back(rootChild_);
    while (!stack.empty() && seen.size() < maxChildren) {
        const uint32_t index = stack.back();
        stack.pop_back();
        if (index > maxRegularSector || !seen.insert(index).second) continue;
        CfbEntry e;
        uint32_t left = 0, right = 0, child = 0;
        if (!entryAt(index, e, left, right, child)) continue;
        if (e.Type == 1 || e.Type == 2) out.push_back(std::move(e));
        if (left != noStream) stack.push_back(left);
        if (right != noStream) stack.push_back(right);
    }
    return out;
}

bool CompoundFile::readMini(uint64_t miniOffset, uint8_t* out, size_t len) {
    uint32_t sector = 0;
    return chainAt(miniStream_, miniOffset >> shift_, sector) &&
           src_.read(sectorOffset(sector) + (miniOffset & (sectorSize_ - 1)), out, len);
}

void CompoundFile::readStream(const CfbEntry& e, size_t limit, std::string& out, uint64_t from) {
    out.clear();
    if (e.Type != 2 || from >= e.Size) return;
    const uint64_t want = std::min<uint64_t>(e.Size - from, limit);
    const bool mini = e.Size < miniCutoff_;
    const uint64_t unit = mini ? miniSectorBytes : sectorSize_;
    const auto next = [&](uint32_t& s) { return mini ? nextMiniSector(s, s) : nextSector(s, s); };
    std::unordered_set<uint32_t> seen;
    uint32_t s = e.Start;
    // The sectors before from are followed, not read, and only so many: a
    // loop, a free sector or a place too far in ends the walk.
    if (from / unit > maxSkippedSectors) return;
    for (uint64_t skip = from / unit; skip > 0; --skip)
        if (s > maxRegularSector || !seen.insert(s).second || !next(s)) return;
    uint64_t within = from % unit;
    // The length bound: a chain is never followed past the sectors its size needs.
    for (uint64_t done = 0; done < want;) {
        if (s > maxRegularSector || !seen.insert(s).second) return;
        const size_t n = static_cast<size_t>(std::min(unit - within, want - done));
        const size_t at = out.size();
        out.resize(at + n);
        auto* p = reinterpret_cast<uint8_t*>(out.data() + at);
        if (!(mini ? readMini(uint64_t{s} * miniSectorBytes + within, p, n)
                   : src_.read(sectorOffset(s) + within, p, n))) {
            out.resize(at);
            return;
        }
        within = 0;
        done += n;
        if (done < want && !next(s)) return;
    }
}
