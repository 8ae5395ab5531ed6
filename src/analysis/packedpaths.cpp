/*
 * Stores paths back to back in byte blocks and finds each through a 64-bit locator. Adding a path
 * writes its length, walked place and bytes, and the readers decode those fields in the same
 * order. Sorting rearranges locators alone, while dropping entries builds a new list. Lookups do
 * no bounds checks, so an index must be below size().
 */
#include "analysis/packedpaths.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Each entry: its length and its walked place (From * 2 + Regular) as
// variable-length integers, seven bits a byte, then its bytes.
constexpr size_t blockSize = size_t{1} << 20;

// Must agree with putVarint on the byte count, since push_back reserves room by it.
size_t varintSize(uint64_t v) {
    size_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
}

// The low seven bits go first, and the top bit marks that more bytes follow: 300 becomes AC 02.
void putVarint(std::vector<char>& out, uint64_t v) {
    for (; v >= 0x80; v >>= 7) out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    out.push_back(static_cast<char>(v));
}

// Leaves p just past the number, ready for the next field. Only a byte below 0x80 ends the loop,
// so p must stand where putVarint began.
uint64_t getVarint(const char*& p) {
    uint64_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (b < 0x80) return v;
    }
}

}  // namespace

PackedPaths::PackedPaths(const std::vector<std::string>& paths) {
    entries_.reserve(paths.size());
    for (const std::string& p : paths) push_back(p);
}

void PackedPaths::push_back(std::string_view path, WalkedPlace walked) {
    // From 20 with Regular set packs to 41; walked() undoes it with a shift and a mask.
    const uint64_t place = static_cast<uint64_t>(walked.From) << 1 | (walked.Regular ? 1 : 0);
    const size_t need = varintSize(path.size()) + varintSize(place) + path.size();
    // Block index and offset each have 32 bits of the locator to fit in.
    if (need > UINT32_MAX || blocks_.size() >= UINT32_MAX) throw std::length_error("path list too long");
    // A block is reserved once and never grows past it; a path longer than a
    // block gets one of its own.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < need) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(blockSize, need));
    }
    std::vector<char>& block = blocks_.back();
    const uint64_t at = block.size();
    putVarint(block, path.size());
    putVarint(block, place);
    block.insert(block.end(), path.begin(), path.end());
    entries_.push_back(static_cast<uint64_t>(blocks_.size() - 1) << 32 | at);
}

void PackedPaths::clear() {
    entries_.clear();
    blocks_.clear();
}

std::string_view PackedPaths::pathOf(uint64_t entry) const {
    const char* p = blocks_[entry >> 32].data() + (entry & UINT32_MAX);
    const uint64_t length = getVarint(p);
    // Read only to move p over the walked place to the first path byte.
    getVarint(p);
    return {p, static_cast<size_t>(length)};
}

std::string_view PackedPaths::operator[](size_t i) const { return pathOf(entries_[i]); }

WalkedPlace PackedPaths::walked(size_t i) const {
    const uint64_t e = entries_[i];
    const char* p = blocks_[e >> 32].data() + (e & UINT32_MAX);
    getVarint(p);
    const uint64_t place = getVarint(p);
    return {static_cast<uint32_t>(place >> 1), (place & 1) != 0};
}

void PackedPaths::keepOnly(const std::vector<bool>& keep) {
    PackedPaths kept;
    // Entries past the end of a shorter keep are dropped.
    for (size_t i = 0; i < size(); ++i)
        if (i < keep.size() && keep[i]) kept.push_back((*this)[i], walked(i));
    *this = std::move(kept);
}

bool PackedPaths::sortByBytes() {
    // string_view compares as unsigned bytes, as std::string does.
    const auto before = [this](uint64_t x, uint64_t y) { return pathOf(x) < pathOf(y); };
    // One pass costs far less than a sort that finds nothing to move.
    if (std::is_sorted(entries_.begin(), entries_.end(), before)) return false;
    // Equal paths may end up in either order, each still with its own walked place.
    std::sort(entries_.begin(), entries_.end(), before);
    return true;
}

std::vector<std::string> PackedPaths::strings() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
    return out;
}

std::vector<WalkedPlace> PackedPaths::walkedPlaces() const {
    std::vector<WalkedPlace> out;
    out.reserve(size());
    for (size_t i = 0; i < size(); ++i) out.push_back(walked(i));
    return out;
}
