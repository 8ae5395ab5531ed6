#include <gtest/gtest.h>

#include <chrono>

#include "extractors/office/office.h"
#include "extractors/xml/xmlprops.h"

namespace {

// The defaulted equality compares both strings, so a row that expects only a title also proves
// that the creator stayed empty.
struct TitleCreator {
    std::string Title, Creator;
    bool operator==(const TitleCreator&) const = default;
};

// GoogleTest finds this through argument-dependent lookup and prints both fields when a comparison
// fails, instead of raw bytes. It has to stay in the same namespace as the type.
std::ostream& operator<<(std::ostream& os, const TitleCreator& t) {
    return os << "{title \"" << t.Title << "\", creator \"" << t.Creator << "\"}";
}

// The field table holds pointers into t, so t must exist before the table and outlive the call.
// Any result of decodeXmlFields itself is ignored: the tests judge only what reached the strings,
// even for malformed input.
TitleCreator decode(std::string_view xml) {
    TitleCreator t;
    const XmlField fields[] = {{"title", &t.Title}, {"creator", &t.Creator}};
    decodeXmlFields(xml, fields);
    return t;
}

}  // namespace

// Depth decides what counts. In "<title>a<b>x<title>y</title></b>c</title>" the text at the outer
// title's own level is "a" and "c", giving "ac"; the inner title is too deep to be a field and
// doesn't replace it. A repeated field is replaced, not appended to, so "one" followed by an empty
// title ends as "".
TEST(XmlFields, ElementsAndText) {
    const struct {
        const char* Name;
        std::string Xml;
        TitleCreator Expected;
    } cases[] = {
        {"root of any name", "<anything><title>T</title><creator>C</creator></anything>", {"T", "C"}},
        {"the root itself is no field", "<title>T</title>", {}},
        {"deeper elements are skipped", "<r><x><title>T</title></x><y><z><creator>C</creator></z></y></r>", {}},
        {"names compared exactly", "<r><Title>T</Title><titles>T</titles><creator2>C</creator2></r>", {}},
        {"attributes ignored", "<r><title lang=\"en\" creator=\"x\">T</title></r>", {"T", ""}},
        {"text of nested elements excluded", "<r><title>a<b>x<title>y</title></b>c</title></r>", {"ac", ""}},
        {"comments and instructions between text", "<r><title>a<!-- x -->b<?pi z?>c</title></r>", {"abc", ""}},
        {"the later element replaces the earlier",
         "<r><title>one</title><creator>C</creator><title>two</title></r>",
         {"two", "C"}},
        {"a later empty element too", "<r><title>one</title><title/></r>", {}},
        {"predefined entities and character references",
         "<r><title>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#xE9;&#x1F600;</title></r>",
         {"<>&'\"AB\xC3\xA9\xF0\x9F\x98\x80", ""}},
        {"CDATA as text", "<r><title>a<![CDATA[<b>&amp;]]>c</title></r>", {"a<b>&amp;c", ""}},
        {"line ends normalised, a carriage return reference kept",
         "<r><title>a\r\nb\rc\nd&#13;</title></r>",
         {"a\nb\nc\nd\r", ""}},
        {"white space kept", "<r><title> \t T \n</title></r>", {" \t T \n", ""}},
        {"prefixes and namespaces play no part",
         "<a:r xmlns:a=\"urn:a\" xmlns=\"urn:d\"><title>T</title><b:creator xmlns:b=\"urn:b\">C</b:creator></a:r>",
         {"T", "C"}},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF<r><title>T</title></r>", {"T", ""}},
        {"UTF-8 declared, any letter case",
         "<?xml version=\"1.0\" encoding=\"uTf-8\"?><r><title>T</title></r>",
         {"T", ""}},
        {"document type without entities", "<!DOCTYPE r [<!ELEMENT r ANY>]><r><title>T</title></r>", {"T", ""}},
    };
    // The row's name is streamed into the failure message, and EXPECT lets the remaining rows run.
    for (const auto& c : cases) EXPECT_EQ(decode(c.Xml), c.Expected) << c.Name;
}

// A field is kept only once its end tag has been read. With "<creator>C</creator><title>T<x y>"
// the creator is complete and stays, while the title, still open at the bad tag, gives nothing,
// not even its "T". Faults in the prolog, such as an entity declaration or a refused encoding,
// come before any field and leave both empty.
TEST(XmlFields, StopsAtTheFirstFault) {
    const struct {
        const char* Name;
        // A std::string rather than a C string, because the UTF-16 row contains zero bytes and
        // passes its length of 16 explicitly; a plain literal would end at the first zero.
        std::string Xml;
        TitleCreator Expected;
    } cases[] = {
        {"malformed tag", "<r><title>T</title><x<><creator>C</creator></r>", {"T", ""}},
        {"element open at the fault", "<r><creator>C</creator><title>T<x y></title></r>", {"", "C"}},
        {"mismatched end tag", "<r><title>T</title><creator>C</title></r>", {"T", ""}},
        {"document cut short", "<r><title>T</title><creator>C", {"T", ""}},
        {"junk after the root", "<r><title>T</title></r><creator>C</creator>", {"T", ""}},
        {"invalid UTF-8", "<r><title>T</title><creator>\xC3\x28</creator></r>", {"T", ""}},
        {"overlong UTF-8", "<r><title>T</title><creator>\xC0\xAF</creator></r>", {"T", ""}},
        {"UTF-8 of a surrogate", "<r><title>T</title><creator>\xED\xA0\x80</creator></r>", {"T", ""}},
        {"undeclared entity", "<r><title>T</title><creator>&nbsp;</creator></r>", {"T", ""}},
        {"undeclared entity beside an external document type",
         "<!DOCTYPE r SYSTEM \"r.dtd\"><r><title>T</title><creator>&e;</creator></r>",
         {"T", ""}},
        {"unbound prefix", "<r><title>T</title><q:creator>C</q:creator></r>", {"T", ""}},
        {"encoding other than UTF-8", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><title>T</title></r>", {}},
        {"UTF-16 declared", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><title>T</title></r>", {}},
        {"UTF-8 written without the hyphen", "<?xml version=\"1.0\" encoding=\"UTF8\"?><r><title>T</title></r>", {}},
        {"UTF-16 bytes", std::string("\xFF\xFE<\0r\0>\0<\0/\0r\0>\0", 16), {}},
        {"internal entity declared", "<!DOCTYPE r [<!ENTITY e \"x\">]><r><title>T</title></r>", {}},
        {"parameter entity declared", "<!DOCTYPE r [<!ENTITY % p \"x\">]><r><title>T</title></r>", {}},
        {"external entity declared",
         "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><r><title>&e;</title></r>",
         {}},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.Xml), c.Expected) << c.Name;
}

TEST(XmlFields, HostileNestingAndEntitiesCostLittle) {
    // Nesting is counted, not recursed: a deep tree inside a child leaves the
    // next child's text intact.
    constexpr int depth = 200000;
    // The deep tree sits inside x, a child that is no field, so the title after it is reached only
    // if the depth count returns exactly to the root's level after 200,000 closing tags.
    std::string deep = "<r><x>";
    for (int i = 0; i < depth; ++i) deep += "<a>";
    for (int i = 0; i < depth; ++i) deep += "</a>";
    deep += "</x><title>T</title></r>";
    EXPECT_EQ(decode(deep), (TitleCreator{"T", ""}));

    // Exponential entity expansion ends at the first declaration.
    std::string laughs = "<!DOCTYPE r [<!ENTITY l0 \"ha\">";
    // Each level refers four times to the one before, so l29 would expand to 4^29, about 2.9 *
    // 10^17, copies of "ha".
    for (int i = 1; i < 30; ++i) {
        const std::string prev = "&l" + std::to_string(i - 1) + ";";
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + prev + prev + prev + prev + "\">";
    }
    laughs += "]><r><title>&l29;</title></r>";
    // The title follows the document type, so stopping at a declaration leaves it empty. A decoder
    // that did expand the entities would exhaust time or memory here rather than merely fail the
    // comparison.
    EXPECT_EQ(decode(laughs), TitleCreator{});
}

// Values are numbered in document order, so a swapped pair of bindings shows up as two wrong
// numbers. The wrongly cased names come last on purpose: as later elements replace earlier ones, a
// case-insensitive match would overwrite 2, 9 and 5 with "x".
TEST(XmlFields, OfficePropsTakeTheirElementNames) {
    const OfficeProps p = decodeOfficeProps(
        "<r><title>1</title><creator>2</creator><subject>3</subject><description>4</description>"
        "<lastModifiedBy>5</lastModifiedBy><created>6</created><modified>7</modified>"
        "<Application>8</Application><Pages>9</Pages><Words>10</Words><Characters>11</Characters>"
        "<Creator>x</Creator><pages>x</pages><lastmodifiedby>x</lastmodifiedby></r>");
    // Must list the members in the order of the elements above, since position i is compared with
    // i + 1. A new property needs an element, an entry here and a higher loop bound.
    const std::string got[] = {p.Title,    p.Creator,     p.Subject, p.Description, p.LastModifiedBy, p.Created,
                               p.Modified, p.Application, p.Pages,   p.Words,       p.Characters};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(got[i], std::to_string(i + 1));
}
