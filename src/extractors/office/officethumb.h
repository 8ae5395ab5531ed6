#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class ZipReader;

// The largest thumbnail handed on; Office writes a few KiB.
constexpr size_t maxOfficeThumbnailBytes = size_t{8} << 20;

// The part that the package relationships (the XML of "_rels/.rels") name as
// the package's thumbnail, as a ZIP entry name (no leading "/"); empty when
// none is named or its target is external.
std::string officeThumbnailPart(std::string_view packageRelsXml);

// The package's thumbnail: the part named by its relationships, else
// "docProps/thumbnail.jpeg". True with its bytes in out when it is a JPEG or
// PNG picture of at most maxBytes bytes; any other part (a WMF, say) is none.
bool readOfficeThumbnail(ZipReader& zip, std::string& out, size_t maxBytes = maxOfficeThumbnailBytes);
