#pragma once
#include <map>
#include <string>
#include <vector>

#include "extractors/info.h"
#include "extractors/jpeg/jpegsegments.h"
#include "extractors/source/bytesource.h"

// The metadata a JPEG keeps beside EXIF, for the readable reading: XMP in
// APP1 (XMP Part 3 §1.1.3: the standard packet and the chunks of an Extended
// XMP packet) and IPTC-IIM in APP13's Photoshop image resources. Segments are
// offered during the segment walk; apply() reads what was gathered once the
// EXIF fields are in, as those win.
class JpegSideMetadata {
public:
    // True when the segment was one of these (and was taken).
    bool offer(ByteSource& src, const JpegSegment& s);
    void apply(Info& readable) const;

private:
    std::string xmp_;
    bool haveXmp_ = false;
    // Extended XMP chunks by GUID and then by offset in the full packet.
    std::map<std::string, std::map<uint32_t, std::string>> extended_;
    uint64_t extendedBytes_ = 0;
    std::vector<uint8_t> photoshop_;
};
