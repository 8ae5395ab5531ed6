#include "extractors/ico/ico.h"

#include <cstdint>
#include <string>

#include "extractors/source/bytesource.h"

namespace {

// ICONDIR: reserved (0), type (1 icon, 2 cursor), count; then count
// ICONDIRENTRY records of 16 bytes: width and height (0 means 256), colour
// count, reserved, planes or hot spot x, bit count or hot spot y, the
// image's size and its offset in the file.
constexpr uint64_t dirSize = 6;
constexpr uint64_t entrySize = 16;
constexpr uint16_t typeIcon = 1;
constexpr uint16_t typeCursor = 2;

struct Entry {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint16_t Bits = 0;
    uint32_t Size = 0;
    uint32_t Offset = 0;
};

bool entryAt(ByteSource& src, uint16_t index, Entry& e) {
    uint8_t b[entrySize];
    if (!src.read(dirSize + uint64_t{index} * entrySize, b, sizeof b)) return false;
    e.Width = b[0] == 0 ? 256 : b[0];
    e.Height = b[1] == 0 ? 256 : b[1];
    e.Bits = u16le(b + 6);
    e.Size = u32le(b + 8);
    e.Offset = u32le(b + 12);
    return true;
}

uint64_t area(const Entry& e) { return uint64_t{e.Width} * e.Height; }

// The entries in order until visit returns false or the table ends. The
// count is 16 bits, so the table is at most 1 MiB: walking it all is cheap.
template <typename Visit>
void walkEntries(ByteSource& src, Visit visit) {
    uint16_t count = 0;
    if (!src.u16le(4, count)) return;
    for (uint16_t i = 0; i < count; ++i) {
        Entry e;
        if (!entryAt(src, i, e) || !visit(e)) return;
    }
}

}  // namespace

bool recognisesICO(Reader&, ByteView head) {
    uint16_t reserved = 1, type = 0, count = 0;
    uint8_t entryReserved = 1;
    uint32_t offset = 0;
    // Six bytes of mostly zeros are a weak mark: the first entry must be
    // whole, its reserved byte zero and its image behind the table.
    if (!head.u16(0, false, reserved) || !head.u16(2, false, type) || !head.u16(4, false, count) ||
        !head.u8(dirSize + 3, entryReserved) || !head.u32(dirSize + 12, false, offset))
        return false;
    return reserved == 0 && (type == typeIcon || type == typeCursor) && count > 0 && entryReserved == 0 &&
           offset >= dirSize + uint64_t{count} * entrySize;
}

void parseICO(Reader& r, Info& readable) {
    ByteSource src(r, r.size());
    uint16_t type = 0, count = 0;
    if (!src.u16le(2, type) || !src.u16le(4, count)) return;
    readable["Format"] = type == typeCursor ? "Windows cursor" : "Windows icon";
    readable["Image Count"] = std::to_string(count);
    Entry largest;
    bool any = false;
    walkEntries(src, [&](const Entry& e) {
        if (!any || area(e) > area(largest) || (area(e) == area(largest) && e.Bits > largest.Bits)) largest = e;
        any = true;
        return true;
    });
    if (!any) return;
    readable["Image Width"] = std::to_string(largest.Width);
    readable["Image Height"] = std::to_string(largest.Height);
    if (type == typeIcon && largest.Bits != 0) readable["Bit Depth"] = std::to_string(largest.Bits);
}

bool icoPicture(Reader& r, EmbeddedPicture& out) {
    ByteSource src(r, r.size());
    Entry best;
    bool found = false;
    walkEntries(src, [&](const Entry& e) {
        uint8_t sig[8];
        const bool png = e.Size >= sizeof sig && e.Size <= maxPictureBytes && src.has(e.Offset, e.Size) &&
                         src.read(e.Offset, sig, sizeof sig) &&
                         pictureKind({reinterpret_cast<char*>(sig), sizeof sig}) == PictureKind::Png;
        if (png && (!found || area(e) > area(best))) {
            best = e;
            found = true;
        }
        return true;
    });
    std::vector<uint8_t> bytes;
    if (!found || !src.bytes(best.Offset, best.Size, bytes)) return false;
    out.Bytes.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}
