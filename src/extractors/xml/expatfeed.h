#pragma once
#include <expat.h>

#include <algorithm>
#include <string_view>

// Hands a whole document to an expat parser, in pieces, as XML_Parse takes
// an int length; stops at the first error or where a handler stopped it.
inline void feedExpat(XML_Parser parser, std::string_view xml) {
    constexpr size_t piece = 1 << 20;
    while (true) {
        const size_t n = std::min(xml.size(), piece);
        const bool last = n == xml.size();
        if (XML_Parse(parser, xml.data(), static_cast<int>(n), last) != XML_STATUS_OK || last) return;
        xml.remove_prefix(n);
    }
}
