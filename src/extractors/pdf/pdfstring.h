#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// PDF string syntax (PDF 1.7 §7.3.4) and text strings (§7.9.2), for the
// decoded reading.

// The literal string whose "(" is data[open]: its bytes with the escapes
// resolved, up to the ")" that balances it. False when the data ends first.
bool pdfLiteralString(std::string_view data, size_t open, std::string& bytes);

// The hexadecimal string whose "<" is data[open]. False when it is none: a
// "<<", a character that is neither a hex digit nor white space, or no ">".
bool pdfHexString(std::string_view data, size_t open, std::string& bytes);

// A text string's bytes as UTF-8: UTF-16BE behind FE FF, UTF-8 behind EF BB BF
// (PDF 2.0), otherwise PDFDocEncoding.
std::string pdfText(std::string_view bytes);

// A date "D:YYYYMMDDHHmmSSOHH'mm'" as "YYYY-MM-DD HH:MM:SS +HH:MM". Every
// field after the year may be missing: the date shows as far as it is given,
// a missing minute or second behind an hour as 00, and the offset only when
// there is one behind the hour (Z as +00:00). False when text is no such date
// (anything left over that these fields do not take).
bool pdfDate(std::string_view text, std::string& out);
