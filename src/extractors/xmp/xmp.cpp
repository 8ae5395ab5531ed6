/*
 * Reads the RDF/XML of an XMP packet with expat and adds the properties it maps to the readable
 * values, beside those already there. The handlers share one Packet: onStart picks a property by
 * its depth below rdf:RDF, onText gathers its text or items, and onEnd builds the value and passes
 * it to emit, which converts it and stores it through mergeSecondary. Coordinates are held back
 * until parsing is over, when position joins them. A value already present keeps its key, so
 * sources that should win must be read before parseXMP runs.
 */
#include "extractors/xmp/xmp.h"

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "extractors/exif/exifvalues.h"
#include "extractors/xml/expatfeed.h"

namespace {

// Expat joins a namespace and a local name with this character; XML forbids it in any text.
constexpr char separator = '\x01';

// XMP Part 1 §8.4 and the namespaces of Part 2 and of the IPTC Photo Metadata standard.
constexpr std::string_view nsRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// The xml prefix is bound to this name without a declaration, so expat reports xml:lang expanded
// with it.
constexpr std::string_view nsXml = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view nsDc = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view nsXmp = "http://ns.adobe.com/xap/1.0/";
constexpr std::string_view nsPhotoshop = "http://ns.adobe.com/photoshop/1.0/";
constexpr std::string_view nsExif = "http://ns.adobe.com/exif/1.0/";
constexpr std::string_view nsTiff = "http://ns.adobe.com/tiff/1.0/";
constexpr std::string_view nsIptcCore = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
constexpr std::string_view nsLightroom = "http://ns.adobe.com/lightroom/1.0/";

// What one packet may cost: a value's text, an array's items, the packet itself.
constexpr size_t maxValueBytes = 64 << 10;
constexpr size_t maxItems = 1024;
constexpr size_t maxPacketBytes = 16 << 20;

// Tells emit what to do with a value: Text is stored as it is, Date and Orientation are converted
// first, and the two coordinates wait for position.
enum class Kind { Text, Date, Orientation, Latitude, Longitude };

struct Mapping {
    std::string_view Namespace;
    std::string_view Name;
    const char* Key;
    Kind Form;
};

// The properties read, and the readable keys they fill (those EXIF and IPTC fill for the same meaning).
constexpr Mapping mappings[] = {
    {nsXmp, "Rating", "Rating", Kind::Text},
    {nsXmp, "CreatorTool", "Software", Kind::Text},
    {nsXmp, "CreateDate", "Create Date", Kind::Date},
    {nsXmp, "ModifyDate", "Modify Date", Kind::Date},
    {nsDc, "title", "Title", Kind::Text},
    {nsDc, "description", "Description", Kind::Text},
    {nsDc, "creator", "Artist", Kind::Text},
    {nsDc, "subject", "Keywords", Kind::Text},
    {nsDc, "rights", "Copyright", Kind::Text},
    {nsPhotoshop, "DateCreated", "Date Created", Kind::Date},
    {nsPhotoshop, "City", "City", Kind::Text},
    {nsPhotoshop, "State", "State", Kind::Text},
    {nsPhotoshop, "Country", "Country", Kind::Text},
    {nsExif, "DateTimeOriginal", "DateTime Original", Kind::Date},
    {nsExif, "GPSLatitude", "GPS Latitude", Kind::Latitude},
    {nsExif, "GPSLongitude", "GPS Longitude", Kind::Longitude},
    {nsTiff, "Make", "Camera Make", Kind::Text},
    {nsTiff, "Model", "Camera Model", Kind::Text},
    {nsTiff, "Orientation", "Orientation", Kind::Orientation},
    {nsIptcCore, "Location", "Location", Kind::Text},
    {nsLightroom, "hierarchicalSubject", "Hierarchical Subject", Kind::Text},
};

// Compares with expat's joined form (namespace, separator, local name) without building that
// string. The length test must come first: it keeps the index and the substr after it in range.
bool isName(std::string_view full, std::string_view ns, std::string_view local) {
    return full.size() == ns.size() + 1 + local.size() && full.substr(0, ns.size()) == ns &&
           full[ns.size()] == separator && full.substr(ns.size() + 1) == local;
}

// Matches by namespace name, so the prefixes a packet chooses do not matter. Null means the
// property is not one we read.
const Mapping* mappingOf(std::string_view name) {
    for (const Mapping& m : mappings)
        if (isName(name, m.Namespace, m.Name)) return &m;
    return nullptr;
}

std::string trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// XMP Part 1 §8.2.1.1 Date: ISO 8601 "YYYY-MM-DDThh:mm:ss.sTZD", shown as
// EXIF writes its dates ("YYYY:MM:DD hh:mm:ss" and the rest as given).
std::string exifStyleDate(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Both dashes must be in place before either is changed: "2024-05-01T10:20:30-05:00"
        // becomes "2024:05:01 10:20:30-05:00", with the zone's dash kept, while "2024-05" is too
        // short and stays as it is.
        const bool dateDash = (i == 4 || i == 7) && s[i] == '-' && s.size() >= 10 && s[4] == '-' && s[7] == '-';
        out += dateDash ? ':' : (i == 10 && s[i] == 'T' ? ' ' : s[i]);
    }
    return out;
}

// XMP Part 2 §2.3 (exif GPSCoordinate): "DDD,MM,SSk" or "DDD,MM.mmk", k one of N, S, E, W.
bool xmpCoordinate(const std::string& s, char positive, char negative, double& out) {
    if (s.size() < 2) return false;
    const char k = s.back();
    if (k != positive && k != negative) return false;
    const std::string body = s.substr(0, s.size() - 1);
    double part[3] = {0, 0, 0};
    size_t n = 0, at = 0;
    while (n < 3) {
        const size_t comma = body.find(',', at);
        const std::string piece = body.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // Only digits and points may reach strtod, so a sign, a space, an exponent or an empty
        // part (as in "48,N") refuses the whole coordinate.
        if (piece.empty() || piece.find_first_not_of("0123456789.") != std::string::npos) return false;
        part[n++] = std::strtod(piece.c_str(), nullptr);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // Degrees alone are refused; both accepted forms have at least minutes.
    if (n < 2) return false;
    // "48,51.5N" gives 48 + 51.5/60 = 48.858333, its seconds staying 0; "12,30,36W" gives 12 + 0.5
    // + 0.01 = 12.51, returned as -12.51.
    const double degrees = part[0] + part[1] / 60.0 + part[2] / 3600.0;
    out = k == negative ? -degrees : degrees;
    return true;
}

enum class Container { None, Alt, Seq, Bag };

struct Packet {
    XML_Parser Parser = nullptr;
    Info* Readable = nullptr;
    size_t Depth = 0;     // counted, so nesting costs no stack
    size_t RdfDepth = 0;  // depth of rdf:RDF, 0 outside it

    // The top-level property element open (at RdfDepth + 2), if it is one we map.
    const Mapping* Property = nullptr;
    std::string Text;
    Container Array = Container::None;
    std::vector<std::string> Items;
    bool InItem = false;
    bool ItemIsDefault = false;
    std::string Item;

    // Kept as text until the packet ends, since the two may come in either order or on different
    // nodes. A later value replaces an earlier one.
    std::string Latitude, Longitude;
};

// Expat may deliver one text in several pieces, so the limit is on the total: what goes past
// maxValueBytes is dropped. The size test also keeps the subtraction from wrapping.
void appendBounded(std::string& to, const char* s, size_t len) {
    if (to.size() < maxValueBytes) to.append(s, std::min(len, maxValueBytes - to.size()));
}

// Both ways of writing a property, as an attribute or as an element, end here. An empty value is
// dropped, so it cannot claim a key.
void emit(Packet& p, const Mapping& m, std::string value) {
    if (value.empty()) return;
    switch (m.Form) {
    case Kind::Latitude: p.Latitude = value; return;
    case Kind::Longitude: p.Longitude = value; return;
    case Kind::Date: value = exifStyleDate(value); break;
    case Kind::Orientation: value = exifvalue::orientationName(value); break;
    case Kind::Text: break;
    }
    mergeSecondary(*p.Readable, m.Key, std::move(value), "XMP ");
}

// RDF/XML (W3C RDF Syntax §2.5): property attributes on a node element stand for simple properties.
void nodeAttributes(Packet& p, const XML_Char** atts) {
    for (size_t i = 0; atts != nullptr && atts[i] != nullptr && atts[i + 1] != nullptr; i += 2)
        if (const Mapping* m = mappingOf(atts[i])) {
            std::string value;
            appendBounded(value, atts[i + 1], std::strlen(atts[i + 1]));
            emit(p, *m, trimmed(value));
        }
}

// The result points into expat's memory and holds only during the handler call. Null means the
// attribute is absent, which differs from an empty value.
const XML_Char* attribute(const XML_Char** atts, std::string_view ns, std::string_view local) {
    for (size_t i = 0; atts != nullptr && atts[i] != nullptr && atts[i + 1] != nullptr; i += 2)
        if (isName(atts[i], ns, local)) return atts[i + 1];
    return nullptr;
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& p = *static_cast<Packet*>(data);
    ++p.Depth;
    // Until rdf:RDF opens only the depth is counted, so it may lie under any number of wrapper
    // elements.
    if (p.RdfDepth == 0) {
        if (isName(name, nsRdf, "RDF")) p.RdfDepth = p.Depth;
        return;
    }
    // Level 1 is a node such as rdf:Description, 2 a property, 3 its container and 4 an item. With
    // rdf:RDF at depth 2, a dc:title at depth 4 is at level 2.
    const size_t level = p.Depth - p.RdfDepth;
    if (level == 1) {
        nodeAttributes(p, atts);
    } else if (level == 2) {
        // Null for an unmapped property, which makes the handlers pass over everything inside it.
        // The resets below are needed because onEnd leaves the last property's text, items and
        // container in place.
        p.Property = mappingOf(name);
        p.Text.clear();
        p.Items.clear();
        p.Array = Container::None;
        // §2.10: an empty property element may give its value as rdf:resource.
        if (p.Property != nullptr)
            if (const XML_Char* resource = attribute(atts, nsRdf, "resource")) p.Text = resource;
    } else if (level == 3 && p.Property != nullptr) {
        // Any other element at this level leaves Array at None, and the property then counts as
        // plain text.
        if (isName(name, nsRdf, "Alt")) p.Array = Container::Alt;
        if (isName(name, nsRdf, "Seq")) p.Array = Container::Seq;
        if (isName(name, nsRdf, "Bag")) p.Array = Container::Bag;
    } else if (level == 4 && p.Property != nullptr && p.Array != Container::None && isName(name, nsRdf, "li")) {
        p.InItem = true;
        p.Item.clear();
        const XML_Char* lang = attribute(atts, nsXml, "lang");
        p.ItemIsDefault = lang != nullptr && std::string_view(lang) == "x-default";
    }
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    auto& p = *static_cast<Packet*>(data);
    if (p.RdfDepth != 0) {
        const size_t level = p.Depth - p.RdfDepth;
        if (level == 0) {
            // Back to searching: a later rdf:RDF in the same packet is read too.
            p.RdfDepth = 0;
        } else if (level == 4 && p.InItem) {
            p.InItem = false;
            std::string item = trimmed(p.Item);
            // XMP Part 1 §8.2.2.4: the x-default item of an Alt comes first.
            if (!item.empty() && p.Items.size() < maxItems) {
                if (p.ItemIsDefault && p.Array == Container::Alt)
                    p.Items.insert(p.Items.begin(), std::move(item));
                else
                    p.Items.push_back(std::move(item));
            }
        } else if (level == 2 && p.Property != nullptr) {
            std::string value;
            // With items de "Berg" and x-default "Mountain", the default was put in front and the
            // value is "Mountain"; without a default the first item in the packet is used.
            if (p.Array == Container::Alt && !p.Items.empty()) {
                value = p.Items.front();
            } else if (p.Array != Container::None) {
                // A Seq or Bag of "sea" and "sun" gives "sea; sun". An Alt without items also
                // comes here and gives an empty value, which emit drops.
                for (const std::string& item : p.Items) {
                    if (!value.empty()) value += "; ";
                    value += item;
                }
            } else {
                value = trimmed(p.Text);
            }
            const Mapping& m = *p.Property;
            // m refers to the static table, so it outlives this reset.
            p.Property = nullptr;
            emit(p, m, std::move(value));
        }
    }
    // Lowered last, so the levels above match those onStart saw for the same element.
    --p.Depth;
}

void XMLCALL onText(void* data, const XML_Char* s, int len) {
    auto& p = *static_cast<Packet*>(data);
    if (p.RdfDepth == 0 || p.Property == nullptr || len <= 0) return;
    const size_t level = p.Depth - p.RdfDepth;
    // Text of elements nested in the property is left out, and so is the white space around a
    // container once that has opened.
    if (level == 2 && p.Array == Container::None) appendBounded(p.Text, s, static_cast<size_t>(len));
    if (level == 4 && p.InItem) appendBounded(p.Item, s, static_cast<size_t>(len));
}

// Declared entities are never expanded (no entity bombs, nothing fetched):
// the packet ends at the first declaration, and at a reference to an entity
// declared nowhere read.
void XMLCALL onEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                          const XML_Char*, const XML_Char*) {
    // Stopping makes XML_Parse report an error, which ends feedExpat. Properties already closed
    // keep their values.
    XML_StopParser(static_cast<Packet*>(data)->Parser, XML_FALSE);
}

void XMLCALL onSkippedEntity(void* data, const XML_Char*, int) {
    XML_StopParser(static_cast<Packet*>(data)->Parser, XML_FALSE);
}

void position(Packet& p) {
    double lat = 0, lon = 0;
    // A coordinate the packet did not give is still empty and fails here, so a position needs
    // both.
    if (!xmpCoordinate(p.Latitude, 'N', 'S', lat) || !xmpCoordinate(p.Longitude, 'E', 'W', lon)) return;
    // The parser does not check the range: "200,0N" is read as 200 and refused here.
    if (lat < -90 || lat > 90 || lon < -180 || lon > 180) return;
    auto text = [](double v) {
        std::string s = exifvalue::fixed(v, 6);
        // A value such as "0,0S" is negative zero, and tiny negative ones round to it; the sign is
        // dropped.
        return s == "-0.000000" ? s.substr(1) : s;
    };
    mergeSecondary(*p.Readable, "GPS Position", text(lat) + ", " + text(lon), "XMP ");
}

}  // namespace

// Fills a missing or empty key, ignores an equal value, and puts a different one under the
// prefixed key. With "Title" already "Sea", an XMP "Sun" goes to "XMP Title"; emplace then keeps
// that against any further value.
void mergeSecondary(Info& readable, const std::string& key, std::string value, const std::string& prefix) {
    if (value.empty()) return;
    auto it = readable.find(key);
    if (it == readable.end() || it->second.empty()) {
        readable[key] = std::move(value);
        return;
    }
    if (it->second != value) readable.emplace(prefix + key, std::move(value));
}

void parseXMP(std::string_view packet, Info& readable) {
    // When the cut falls inside the root element, expat fails at the end, but properties closed
    // before it have already been stored.
    if (packet.size() > maxPacketBytes) packet = packet.substr(0, maxPacketBytes);
    // The encoding is the packet's own (XMP Part 1 §7.3: UTF-8, UTF-16 or
    // UTF-32, told by its first bytes); expat hands every text over as UTF-8.
    const XML_Parser parser = XML_ParserCreateNS(nullptr, separator);
    if (parser == nullptr) return;
    Packet p;
    p.Parser = parser;
    p.Readable = &readable;
    XML_SetUserData(parser, &p);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetEntityDeclHandler(parser, onEntityDecl);
    XML_SetSkippedEntityHandler(parser, onSkippedEntity);
    feedExpat(parser, packet);
    XML_ParserFree(parser);
    // Runs after a packet that broke off too, with the coordinates read by then. Packet holds its
    // own copies, so the parser may already be freed.
    position(p);
}
