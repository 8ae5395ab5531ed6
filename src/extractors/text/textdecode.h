#pragma once
#include <string>
#include <string_view>

// Text decoders for the decoded reading: each turns the bytes of one encoding
// into UTF-8 and never fails. A byte or sequence that the encoding does not
// define becomes U+FFFD.
namespace decode {

std::string latin1(std::string_view bytes);
// Windows code page 1252; its five unassigned bytes keep their C1 control
// code points, as browsers decode them.
std::string windows1252(std::string_view bytes);
// UTF-8 as given, each byte that does not begin a valid character replaced.
std::string utf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);
// Valid UTF-8 as is, anything else read as Windows-1252: what EXIF and RIFF
// INFO writers put in fields that say nothing of their encoding.
std::string utf8OrWindows1252(std::string_view bytes);
// UTF-16 code units in the given byte order; a lone surrogate and an odd
// last byte become U+FFFD. A byte-order mark is not looked at.
std::string utf16(std::string_view bytes, bool bigEndian);
// PDFDocEncoding (PDF 1.7 Annex D.2); undefined codes become U+FFFD.
std::string pdfDoc(std::string_view bytes);

}  // namespace decode
