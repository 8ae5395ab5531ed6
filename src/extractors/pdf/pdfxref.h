#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "extractors/source/bytesource.h"
#include "extractors/source/heavyfile.h"

// What a PDF's cross-reference sections tell the readable reading.
struct PdfStructure {
    bool TrailerFound = false;  // at least one trailer or cross-reference stream dictionary was read
    bool Encrypted = false;     // one of them has /Encrypt
    std::optional<uint64_t> PageCount;
    uint64_t ExtraBytes = 0;  // read from the file beyond the prefix
    // The catalog's /Metadata stream (§14.3.2), decoded: an XMP packet.
    std::string Metadata;
};

// Follows startxref at the file's end to the cross-reference sections (PDF 1.7
// §7.5.4 tables, §7.5.8 streams, /Prev and /XRefStm), then the trailer's /Root
// to the page tree's /Count and the catalog's /Metadata stream, through object
// streams (§7.5.7) where needed.
// prefix holds the file's first bytes, already read; only what lies beyond it
// is read through src, a few small pieces. What it holds is charged to permit
// on top of heldBefore.
PdfStructure readPdfStructure(ByteSource& src, std::string_view prefix, HeavyFilePermit& permit, uint64_t heldBefore);
