#include "extractors/xml/xmlprops.h"
#include "extractors/xml/expatfeed.h"

#include <cstddef>
#include <expat.h>
#include <vector>

namespace {

// Expat joins a namespace and a local name with this character; it cannot
// occur in a namespace name, since XML forbids it in any text.
constexpr char namespaceSeparator = '\x01';

// Depth of the root element's direct children (the root is at depth 1).
constexpr size_t childDepth = 2;

struct Decoder {
    XML_Parser parser = nullptr;
    std::span<const XmlField> fields;
    size_t depth = 0;               // counted, so nesting costs no stack
    std::string* target = nullptr;  // field of the open child, if it is one we want
    std::string text;
    const XmlChildVisitor* visitor = nullptr;
    size_t visitDepth = childDepth;  // the depth whose elements visitor sees
};

std::string_view localName(const XML_Char* name) {
    const std::string_view full(name);
    const size_t sep = full.rfind(namespaceSeparator);
    return sep == std::string_view::npos ? full : full.substr(sep + 1);
}

bool isUtf8Name(const XML_Char* encoding) {
    const std::string_view e(encoding);
    if (e.size() != 5) return false;
    const char* expected = "utf-8";
    for (size_t i = 0; i < 5; ++i) {
        const char c = e[i] >= 'A' && e[i] <= 'Z' ? static_cast<char>(e[i] - 'A' + 'a') : e[i];
        if (c != expected[i]) return false;
    }
    return true;
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& d = *static_cast<Decoder*>(data);
    ++d.depth;
    const std::string_view local = localName(name);
    if (d.visitor != nullptr && d.depth == d.visitDepth) {
        std::vector<XmlAttribute> attributes;
        for (size_t i = 0; atts != nullptr && atts[i] != nullptr && atts[i + 1] != nullptr; i += 2)
            attributes.push_back({localName(atts[i]), atts[i + 1]});
        (*d.visitor)(local, attributes);
    }
    if (d.depth != childDepth) return;
    d.target = nullptr;
    d.text.clear();
    for (const XmlField& f : d.fields)
        if (f.Name == local) d.target = f.Text;
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    auto& d = *static_cast<Decoder*>(data);
    if (d.depth == childDepth && d.target != nullptr) {
        *d.target = d.text;
        d.target = nullptr;
    }
    --d.depth;
}

// Only the child's own text counts: text of elements nested in it does not.
void XMLCALL onText(void* data, const XML_Char* s, int len) {
    auto& d = *static_cast<Decoder*>(data);
    if (d.depth == childDepth && d.target != nullptr && len > 0) d.text.append(s, static_cast<size_t>(len));
}

// The parser is told the document is UTF-8 whatever it declares; a document
// declaring another encoding would be misread, so it is not decoded at all.
void XMLCALL onXmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
    auto& d = *static_cast<Decoder*>(data);
    if (encoding != nullptr && !isUtf8Name(encoding)) XML_StopParser(d.parser, XML_FALSE);
}

// Declared entities are never expanded (no entity bombs, nothing fetched from
// outside); the document ends here instead.
void XMLCALL onEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                          const XML_Char*, const XML_Char*) {
    XML_StopParser(static_cast<Decoder*>(data)->parser, XML_FALSE);
}

// A reference to an entity declared nowhere we read (only possible beside an
// external document type) cannot be resolved: treat it like a malformation.
void XMLCALL onSkippedEntity(void* data, const XML_Char*, int) {
    XML_StopParser(static_cast<Decoder*>(data)->parser, XML_FALSE);
}

void parseXml(std::string_view xml, Decoder& d) {
    const XML_Parser parser = XML_ParserCreateNS("UTF-8", namespaceSeparator);
    if (parser == nullptr) return;
    d.parser = parser;
    XML_SetUserData(parser, &d);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetXmlDeclHandler(parser, onXmlDecl);
    XML_SetEntityDeclHandler(parser, onEntityDecl);
    XML_SetSkippedEntityHandler(parser, onSkippedEntity);
    feedExpat(parser, xml);
    XML_ParserFree(parser);
}

}  // namespace

void decodeXmlFields(std::string_view xml, std::span<const XmlField> fields) {
    Decoder d;
    d.fields = fields;
    parseXml(xml, d);
}

void visitXmlChildren(std::string_view xml, const XmlChildVisitor& visit) {
    Decoder d;
    d.visitor = &visit;
    parseXml(xml, d);
}

void visitXmlRoot(std::string_view xml, const XmlChildVisitor& visit) {
    Decoder d;
    d.visitor = &visit;
    d.visitDepth = 1;
    parseXml(xml, d);
}
