#pragma once
#include <cstddef>
#include <span>
#include <string_view>

#include "extractors/xml/xmlprops.h"

// Every element of a document, for formats whose fields lie deeper than the
// root's children (OpenDocument's meta.xml, an EPUB package document).
class XmlElementVisitor {
public:
    virtual ~XmlElementVisitor() = default;
    // depth is 1 for the root. Names are local names; the namespace is its URI.
    virtual void start(size_t depth, std::string_view ns, std::string_view name,
                       std::span<const XmlAttribute> attributes) = 0;
    // text is the element's own character data when no element was nested in
    // it, entities resolved, else empty.
    virtual void end(size_t depth, std::string_view ns, std::string_view name, std::string_view text) = 0;
};

// Walks the document with the rules of decodeXmlFields: UTF-8 only, no
// declared entities, nesting counted, and a quiet stop at the first
// malformation (what was reported before it stands).
void walkXmlElements(std::string_view xml, XmlElementVisitor& visitor);
