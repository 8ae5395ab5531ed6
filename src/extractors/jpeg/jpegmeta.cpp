#include "extractors/jpeg/jpegmeta.h"

#include <cstring>

#include "extractors/source/bytes.h"

#include "extractors/exif/tiffwalk.h"
#include "extractors/iptc/iptc.h"
#include "extractors/xmp/xmp.h"

namespace {

constexpr uint8_t markerAPP1 = 0xE1;
constexpr uint8_t markerAPP13 = 0xED;

// XMP Part 3 §1.1.3.1: the namespace URIs that open the two kinds of APP1
// segment, NUL included; an extended chunk then has a 32-character GUID (the
// packet's MD5 in hex), the full length and this chunk's offset.
constexpr std::string_view xmpId("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view extendedId("http://ns.adobe.com/xmp/extension/\0", 35);
constexpr size_t guidSize = 32;
constexpr size_t extendedHeader = guidSize + 4 + 4;
// Photoshop File Formats, JPEG: APP13 holds "Photoshop 3.0\0" and image resources.
constexpr std::string_view photoshopId("Photoshop 3.0\0", 14);

// Extended packets may be large; all chunks of one file may hold this much.
constexpr uint64_t maxExtendedBytes = 8 << 20;

bool startsWith(ByteSource& src, const JpegSegment& s, std::string_view id) {
    if (s.Length < id.size()) return false;
    uint8_t head[64];
    return src.read(s.Payload, head, id.size()) && std::memcmp(head, id.data(), id.size()) == 0;
}

bool payload(ByteSource& src, const JpegSegment& s, size_t skip, std::string& out) {
    std::vector<uint8_t> bytes;
    if (!src.bytes(s.Payload + skip, static_cast<size_t>(s.Length - skip), bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

bool JpegSideMetadata::offer(ByteSource& src, const JpegSegment& s) {
    if (s.Marker == markerAPP1 && startsWith(src, s, xmpId)) {
        if (!haveXmp_) haveXmp_ = payload(src, s, xmpId.size(), xmp_);
        return true;
    }
    if (s.Marker == markerAPP1 && startsWith(src, s, extendedId)) {
        std::string chunk;
        if (s.Length < extendedId.size() + extendedHeader || !payload(src, s, extendedId.size(), chunk)) return true;
        if (extendedBytes_ + chunk.size() > maxExtendedBytes) return true;
        extendedBytes_ += chunk.size();
        const uint8_t* h = reinterpret_cast<const uint8_t*>(chunk.data()) + guidSize;
        const uint32_t offset = u32be(h + 4);
        extended_[chunk.substr(0, guidSize)][offset] = chunk.substr(extendedHeader);
        return true;
    }
    if (s.Marker == markerAPP13 && startsWith(src, s, photoshopId)) {
        // A long resource run may continue in the next APP13 segment.
        std::vector<uint8_t> bytes;
        if (photoshop_.size() < maxExtendedBytes &&
            src.bytes(s.Payload + photoshopId.size(), static_cast<size_t>(s.Length - photoshopId.size()), bytes))
            photoshop_.insert(photoshop_.end(), bytes.begin(), bytes.end());
        return true;
    }
    return false;
}

void JpegSideMetadata::apply(Info& readable) const {
    ByteView iim;
    if (findImageResource(ByteView{photoshop_.data(), photoshop_.size()}, resourceIptc, iim)) parseIPTC(iim, readable);
    if (haveXmp_) {
        parseXMP(xmp_, readable);
        // §1.1.3.1: the standard packet names its extension by GUID
        // (xmpNote:HasExtendedXMP); chunks are joined in offset order while they follow on.
        for (const auto& [guid, chunks] : extended_) {
            if (xmp_.find(guid) == std::string::npos) continue;
            std::string full;
            for (const auto& [offset, data] : chunks) {
                if (offset != full.size()) break;
                full += data;
            }
            parseXMP(full, readable);
            break;
        }
    }
    settleXPTags(readable);
}
