/*
 * Hands five known page numbers to the decoders of textdecode and turns any other page's bytes
 * into one character each.
 */
#include "extractors/text/codepage.h"

#include "extractors/text/textdecode.h"

namespace decode {

std::string codePage(uint32_t page, std::string_view bytes) {
    switch (page) {
    case 65001: return utf8(bytes);
    case 1200: return utf16(bytes, false);
    case 1201: return utf16(bytes, true);
    case 1252: return windows1252(bytes);
    case 28591: return latin1(bytes);
    default: break;
    }
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 on is negative and would pass this test as ASCII
        // without the cast.
        if (static_cast<unsigned char>(c) < 0x80)
            out += c;
        else
            out += "\xEF\xBF\xBD";
    }
    return out;
}

}  // namespace decode
