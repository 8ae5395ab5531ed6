/*
 * Runs a document through expat and reports each element's start and end to a caller's visitor,
 * with namespace and local name split apart. One Walk is the state the handlers share: onStart
 * empties the text buffer, onText fills it, and onEnd hands it over. The views given to the
 * visitor point into expat's strings or that buffer, so they hold only during the call.
 */
#include "extractors/xml/xmlwalk.h"
#include "extractors/xml/expatfeed.h"

#include <expat.h>

#include <string>
#include <vector>

namespace {

constexpr char namespaceSeparator = '\x01';

struct Walk {
    XML_Parser Parser = nullptr;
    XmlElementVisitor* Visitor = nullptr;
    size_t Depth = 0;
    std::string Text;
    // Whether the open element has had no child so far. In <a>x<b>y</b>z</a>, b ends with "y"; its
    // start cleared "x" and its end turns Leaf off, so "z" is not kept and a ends with empty text.
    bool Leaf = false;
};

// Cuts at the last separator; a name in no namespace has none and gets an empty ns.
void split(const XML_Char* full, std::string_view& ns, std::string_view& local) {
    const std::string_view name(full);
    const size_t sep = name.rfind(namespaceSeparator);
    ns = sep == std::string_view::npos ? std::string_view() : name.substr(0, sep);
    local = sep == std::string_view::npos ? name : name.substr(sep + 1);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& w = *static_cast<Walk*>(data);
    ++w.Depth;
    w.Text.clear();
    w.Leaf = true;
    std::string_view ns, local;
    split(name, ns, local);
    std::vector<XmlAttribute> attributes;
    for (size_t i = 0; atts != nullptr && atts[i] != nullptr && atts[i + 1] != nullptr; i += 2) {
        std::string_view ans, alocal;
        split(atts[i], ans, alocal);
        // The attribute's namespace is dropped, so attributes that differ only in namespace reach
        // the visitor under one name.
        attributes.push_back({alocal, atts[i + 1]});
    }
    w.Visitor->start(w.Depth, ns, local, attributes);
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& w = *static_cast<Walk*>(data);
    std::string_view ns, local;
    split(name, ns, local);
    w.Visitor->end(w.Depth, ns, local, w.Leaf ? std::string_view(w.Text) : std::string_view());
    w.Leaf = false;
    w.Text.clear();
    // Lowered only after the visitor's call, so end reports the same depth as the matching start.
    --w.Depth;
}

void XMLCALL onText(void* data, const XML_Char* s, int len) {
    auto& w = *static_cast<Walk*>(data);
    if (w.Leaf && len > 0) w.Text.append(s, static_cast<size_t>(len));
}

bool isUtf8Name(std::string_view e) {
    if (e.size() != 5) return false;
    for (size_t i = 0; i < 5; ++i) {
        const char c = e[i] >= 'A' && e[i] <= 'Z' ? static_cast<char>(e[i] - 'A' + 'a') : e[i];
        if (c != "utf-8"[i]) return false;
    }
    return true;
}

// As in decodeXmlFields: another declared encoding would be misread, and
// declared entities are never expanded.
void XMLCALL onXmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
    if (encoding != nullptr && !isUtf8Name(encoding)) XML_StopParser(static_cast<Walk*>(data)->Parser, XML_FALSE);
}

void XMLCALL onEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                          const XML_Char*, const XML_Char*) {
    XML_StopParser(static_cast<Walk*>(data)->Parser, XML_FALSE);
}

void XMLCALL onSkippedEntity(void* data, const XML_Char*, int) {
    XML_StopParser(static_cast<Walk*>(data)->Parser, XML_FALSE);
}

}  // namespace

void walkXmlElements(std::string_view xml, XmlElementVisitor& visitor) {
    const XML_Parser parser = XML_ParserCreateNS("UTF-8", namespaceSeparator);
    if (parser == nullptr) return;
    Walk w;
    w.Parser = parser;
    w.Visitor = &visitor;
    XML_SetUserData(parser, &w);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetXmlDeclHandler(parser, onXmlDecl);
    XML_SetEntityDeclHandler(parser, onEntityDecl);
    XML_SetSkippedEntityHandler(parser, onSkippedEntity);
    feedExpat(parser, xml);
    XML_ParserFree(parser);
}
