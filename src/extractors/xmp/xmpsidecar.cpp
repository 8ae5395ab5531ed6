#include "extractors/xmp/xmpsidecar.h"

#include <string>
#include <string_view>
#include <vector>

#include "extractors/source/bytesource.h"
#include "extractors/xmp/xmp.h"

namespace {

// A sidecar holds one packet; a larger file is read this far.
constexpr uint64_t sidecarReadLimit = 8 << 20;
// The root or the packet wrapper comes after at most an XML declaration and a comment or two.
constexpr size_t lookFor = 1024;

bool holdsPacketStart(std::string_view text) {
    return text.find("<?xpacket begin") != std::string_view::npos ||
           text.find("<x:xmpmeta") != std::string_view::npos || text.find("<x:xapmeta") != std::string_view::npos;
}

}  // namespace

bool recognisesXmpSidecar(Reader& r, ByteView head) {
    const std::string_view start(reinterpret_cast<const char*>(head.Data), head.Size);
    // UTF-8 text beginning with markup, a byte-order mark or white space allowed.
    const size_t first = start.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first == std::string_view::npos || start[first] != '<') return false;
    uint8_t buf[lookFor];
    const size_t n = r.readAt(0, buf, sizeof buf);
    return holdsPacketStart(std::string_view(reinterpret_cast<const char*>(buf), n));
}

void parseXmpSidecar(Reader& r, Info& readable) {
    ByteSource src(r, sidecarReadLimit);
    readable["Format"] = "XMP sidecar";
    const std::vector<uint8_t> bytes = src.prefix(0, static_cast<size_t>(src.size()));
    parseXMP(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), readable);
}
