/*
 * Registers seeds for the archive and the XML target. The XML seeds are bare documents, while the
 * archive seeds carry property parts inside a zip, stored or deflated.
 */
#include "seeds.h"
#include "support/office_fixtures.h"

static SeedSet zipSeeds("zip", [] {
    using namespace fixtures;
    // The image part is stored, because 30000 equal bytes would deflate to almost nothing and
    // leave the parts behind it within the first 16 KiB.
    return Seeds{
        {"docx", buildDocx()},
        {"stored_parts", rawZipOf({rawStored("docProps/core.xml", corePropsXml("<dc:title>T</dc:title>")),
                                   rawStored("docProps/app.xml", appPropsXml("<Pages>3</Pages>"))})},
        {"properties_behind_large_part",
         rawZipOf(
             {rawStored("word/media/image1.png", std::string(30000, 'p')),
              rawDeflated("docProps/core.xml", corePropsXml("<dc:title>" + std::string(8000, 't') + "</dc:title>")),
              rawStored("docProps/app.xml", appPropsXml("<Pages>3</Pages>"))})},
    };
});

static SeedSet xmlSeeds("xml", [] {
    using namespace fixtures;
    // Besides plain values these reach an escaped ampersand, a CDATA section and an entity
    // declared in the document itself.
    return Seeds{
        {"core", bytesOf(corePropsXml("<dc:title>a &amp; b</dc:title><dc:creator><![CDATA[x]]></dc:creator>"))},
        {"long_title", bytesOf(corePropsXml("<dc:title>" + std::string(20000, 'T') + "</dc:title>"))},
        {"app", bytesOf(appPropsXml("<Pages>3</Pages><Words>10</Words><Characters>50</Characters>"))},
        {"doctype", bytesOf("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"x\">]><r><title>&e;</title></r>")},
    };
});
