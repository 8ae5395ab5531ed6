#include <gtest/gtest.h>

#include <chrono>

#include "extractors/xmp/xmp.h"
#include "support/xmp_fixtures.h"

using namespace fixtures;

namespace {

Info read(const std::string& packet, Info readable = {}) {
    parseXMP(packet, readable);
    return readable;
}

}  // namespace

TEST(XmpPacket, PhotoManagerPacket) {
    EXPECT_EQ(read(photoXmp()), (Info{
                                    {"Artist", "Ann Lee; Bo Kim"},
                                    {"City", "Lyon"},
                                    {"Copyright", "CC BY 4.0"},
                                    {"Country", "France"},
                                    {"Create Date", "2023:06:01 21:14:05+02:00"},
                                    {"Description", "Over the Rh\xC3\xB4ne"},
                                    {"Keywords", "bridge; river; night"},
                                    {"Rating", "4"},
                                    {"Software", "darktable 4.6"},
                                    {"Title", "Bridge"},
                                }));
}

TEST(XmpPacket, PropertyForms) {
    const struct {
        const char* Name;
        std::string Attributes, Properties;
        Info Expected;
    } cases[] = {
        {"attribute", "xmp:Rating=\"5\"", "", {{"Rating", "5"}}},
        {"element", "", "<xmp:Rating>5</xmp:Rating>", {{"Rating", "5"}}},
        {"element text trimmed", "", "<xmp:Rating>\n  3 \n</xmp:Rating>", {{"Rating", "3"}}},
        {"rdf:resource", "", "<xmp:Rating rdf:resource=\"2\"/>", {{"Rating", "2"}}},
        {"Alt without x-default gives its first",
         "",
         "<dc:title><rdf:Alt><rdf:li xml:lang=\"de\">A</rdf:li><rdf:li xml:lang=\"en\">B</rdf:li></rdf:Alt></dc:title>",
         {{"Title", "A"}}},
        {"Seq joined",
         "",
         "<dc:creator><rdf:Seq><rdf:li>A</rdf:li><rdf:li> B </rdf:li></rdf:Seq></dc:creator>",
         {{"Artist", "A; B"}}},
        {"empty items skipped",
         "",
         "<dc:subject><rdf:Bag><rdf:li/><rdf:li>k</rdf:li></rdf:Bag></dc:subject>",
         {{"Keywords", "k"}}},
        {"struct values give nothing",
         "",
         "<Iptc4xmpCore:Location rdf:parseType=\"Resource\"><dc:title>x</dc:title></Iptc4xmpCore:Location>",
         {}},
        {"unmapped and nested properties ignored",
         "xmp:Label=\"Red\"",
         "<xmp:Thing><rdf:Description><xmp:Rating>1</xmp:Rating></rdf:Description></xmp:Thing>",
         {}},
        {"dates in EXIF's form",
         "photoshop:DateCreated=\"2020-02-03\"",
         "<exif:DateTimeOriginal>2020-02-03T04:05:06.5Z</exif:DateTimeOriginal>",
         {{"Date Created", "2020:02:03"}, {"DateTime Original", "2020:02:03 04:05:06.5Z"}}},
        {"orientation by name",
         "tiff:Orientation=\"6\" tiff:Make=\"Canon\"",
         "",
         {{"Orientation", "Rotate 90 CW"}, {"Camera Make", "Canon"}}},
        {"location and hierarchy",
         "Iptc4xmpCore:Location=\"Old Town\"",
         "<lr:hierarchicalSubject><rdf:Bag><rdf:li>Places|Lyon</rdf:li></rdf:Bag></lr:hierarchicalSubject>",
         {{"Location", "Old Town"}, {"Hierarchical Subject", "Places|Lyon"}}},
        {"GPS in degrees and minutes",
         "exif:GPSLatitude=\"48,51.4933N\" exif:GPSLongitude=\"2,17.67W\"",
         "",
         {{"GPS Position", "48.858222, -2.294500"}}},
        {"GPS in degrees, minutes, seconds",
         "exif:GPSLatitude=\"33,52,8S\" exif:GPSLongitude=\"151,12,30E\"",
         "",
         {{"GPS Position", "-33.868889, 151.208333"}}},
        {"GPS half given", "exif:GPSLatitude=\"48,51.4933N\"", "", {}},
        {"GPS malformed", "exif:GPSLatitude=\"48;51N\" exif:GPSLongitude=\"2,17.67Q\"", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(read(xmpPacket(c.Attributes, c.Properties)), c.Expected) << c.Name;
}

TEST(XmpPacket, NativeValuesStand) {
    const std::string packet = xmpPacket("xmp:Rating=\"4\" tiff:Make=\"Canon\" dc:rights=\"XMP rights\"");
    const Info readable{{"Rating", ""}, {"Camera Make", "Canon"}, {"Copyright", "EXIF rights"}};
    EXPECT_EQ(
        read(packet, readable),
        (Info{
            {"Rating", "4"}, {"Camera Make", "Canon"}, {"Copyright", "EXIF rights"}, {"XMP Copyright", "XMP rights"}}));
}

TEST(XmpPacket, EncodingsAndMalformations) {
    // UTF-16LE with its byte-order mark: expat decodes it, values come out as UTF-8.
    const std::string utf8 = xmpPacket("dc:rights=\"\xC3\xA9t\xC3\xA9\"");
    std::string utf16 = "\xFF\xFE";
    for (size_t i = 0; i < utf8.size();) {
        // The fixture is ASCII but for two-byte sequences of U+00E9.
        if (static_cast<unsigned char>(utf8[i]) == 0xC3) {
            utf16 += '\xE9', utf16 += '\0', i += 2;
        } else {
            utf16 += utf8[i], utf16 += '\0', ++i;
        }
    }
    utf16.erase(2, utf8.find("<x:xmpmeta") * 2);  // no xpacket instruction, whose begin="" holds a UTF-8 BOM
    EXPECT_EQ(read(utf16), (Info{{"Copyright", "\xC3\xA9t\xC3\xA9"}}));

    // Properties that ended before a malformation stay.
    std::string cut = xmpPacket("", "<xmp:Rating>2</xmp:Rating><dc:title>x</dc:ti");
    EXPECT_EQ(read(cut), (Info{{"Rating", "2"}}));
    EXPECT_EQ(read(""), Info{});
    EXPECT_EQ(read("not xml at all"), Info{});
    EXPECT_EQ(read("<rdf:Description xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                   "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"/>"),
              Info{})
        << "outside rdf:RDF nothing counts";
}

TEST(XmpHostile, EntityBombCostsNothing) {
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE x [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    for (char c = 'b'; c <= 'k'; ++c) {
        bomb += std::string("<!ENTITY ") + c + " \"";
        for (int i = 0; i < 10; ++i) bomb += std::string("&") + char(c - 1) + ";";
        bomb += "\">\n";
    }
    bomb += "]>\n" + xmpPacket("dc:rights=\"&k;\"").substr(xmpPacket("").find("<x:xmpmeta"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read(bomb), Info{});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(XmpHostile, DeepNestingHugeValuesAndManyItems) {
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<xmp:Thing>";
    for (int i = 0; i < 200000; ++i) deep += "</xmp:Thing>";
    EXPECT_EQ(read(xmpPacket("", deep + "<xmp:Rating>1</xmp:Rating>")), (Info{{"Rating", "1"}}));

    const Info huge = read(xmpPacket("dc:rights=\"" + std::string(4 << 20, 'r') + "\"",
                                     "<dc:description>" + std::string(4 << 20, 'd') + "</dc:description>"));
    EXPECT_EQ(huge.at("Copyright").size(), 64u << 10);
    EXPECT_EQ(huge.at("Description").size(), 64u << 10);

    std::string items = "<dc:subject><rdf:Bag>";
    for (int i = 0; i < 100000; ++i) items += "<rdf:li>k</rdf:li>";
    items += "</rdf:Bag></dc:subject>";
    EXPECT_EQ(read(xmpPacket("", items)).at("Keywords").size(), 1024u * 3 - 2);
}
