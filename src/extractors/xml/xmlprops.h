#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>

// One text field filled from an element named Name.
struct XmlField {
    std::string_view Name;
    std::string* Text;
};

// Decodes a UTF-8 XML document into text fields: each direct child element of
// the root (the first element) whose local name equals a field's name sets
// that field to the element's own character data, entities resolved, not
// trimmed; a later element replaces an earlier one. Decoding stops quietly at
// the first malformation; fields whose elements ended before it keep their
// text. A document declaring an encoding other than UTF-8, or declaring
// entities, fills nothing beyond that point.
void decodeXmlFields(std::string_view xml, std::span<const XmlField> fields);

// One attribute of an element: its local name and its value, entities resolved.
struct XmlAttribute {
    std::string_view Name;
    std::string_view Value;
};
using XmlChildVisitor = std::function<void(std::string_view localName, std::span<const XmlAttribute> attributes)>;

// Calls visit for each direct child element of the root, in document order,
// with the same safety and stopping rules as decodeXmlFields.
void visitXmlChildren(std::string_view xml, const XmlChildVisitor& visit);
// Calls visit once, for the root element, with the same rules.
void visitXmlRoot(std::string_view xml, const XmlChildVisitor& visit);
