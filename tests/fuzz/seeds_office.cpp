#include "seeds.h"
#include "support/office_fixtures.h"

static SeedSet zipSeeds("zip", [] {
    using namespace fixtures;
    return Seeds{
        {"docx", buildDocx()},
        {"stored_parts", rawZipOf({rawStored("docProps/core.xml", corePropsXml("<dc:title>T</dc:title>")),
                                   rawStored("docProps/app.xml", appPropsXml("<Pages>3</Pages>"))})},
    };
});

static SeedSet xmlSeeds("xml", [] {
    using namespace fixtures;
    return Seeds{
        {"core", bytesOf(corePropsXml("<dc:title>a &amp; b</dc:title><dc:creator><![CDATA[x]]></dc:creator>"))},
        {"app", bytesOf(appPropsXml("<Pages>3</Pages><Words>10</Words><Characters>50</Characters>"))},
        {"doctype", bytesOf("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"x\">]><r><title>&e;</title></r>")},
    };
});
