/*
 * Builds EPUB and OpenDocument packages, which are ZIP files whose container part leads to the
 * package document with the metadata.
 */
#include "seeds.h"
#include "support/package_fixtures.h"

static SeedSet epubSeeds("epub", [] {
    using namespace fixtures;
    // In epub2 the cover meta names id "i", which the manifest maps to c.png, so those strings
    // must change together. big.bin is stored, not deflated, because 30000 equal bytes would
    // shrink to almost nothing and leave the package document near the start.
    return Seeds{
        {"epub3", buildEpub()},
        {"odt", buildOdt()},
        {"epub2",
         packageOf("application/epub+zip",
                   {rawDeflated("META-INF/container.xml", epubContainerXml("c.opf")),
                    rawDeflated("c.opf", opfXml("2.0",
                                                "<dc:creator opf:role=\"aut\">A</dc:creator><meta name=\"cover\" "
                                                "content=\"i\"/>",
                                                "<item id=\"i\" href=\"c.png\"/>")),
                    rawStored("c.png", std::string("\x89PNG\r\n\x1A\n", 8))})},
        {"package_behind_large_part",
         packageOf("application/epub+zip", {rawStored("big.bin", std::string(30000, 'b')),
                                            rawDeflated("META-INF/container.xml", epubContainerXml("c.opf")),
                                            rawDeflated("c.opf", opfXml("3.0", "<dc:title>T</dc:title>", ""))})},
    };
});
