#pragma once
#include <cstdint>
#include <string>

#include "extractors/source/bytes.h"

// Coded EXIF values by the names exiftool gives them (EXIF 2.32 §4.6.5), and
// the texts that EXIF stores in encodings of their own; all for the readable
// reading. A code the standard does not define stays a number.
namespace exifvalue {

std::string exposureProgramName(uint32_t code);
std::string meteringModeName(uint32_t code);
std::string flashName(uint32_t code);
std::string whiteBalanceName(uint32_t code);

// ExposureBiasValue as exiftool prints it: "0", "+1", "-2/3", "+0.7".
std::string exposureBiasText(double ev);

// The Windows XP tags (0x9C9B..0x9C9F): UTF-16LE up to the first NUL unit, trimmed.
std::string xpText(ByteView v);

// UserComment (EXIF 2.32 §4.6.5, Table 9): an 8-byte character code, then
// the text: ASCII, UNICODE (UCS-2, in the block's byte order unless a
// byte-order mark says otherwise) or undefined (read as ASCII). JIS is not
// decoded. Trimmed of NULs and spaces.
std::string userCommentText(ByteView v, bool bigEndian);

}  // namespace exifvalue
