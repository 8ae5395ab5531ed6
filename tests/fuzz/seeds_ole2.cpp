/*
 * Makes compound files (Word, Excel and bare streams) for one target and the property sets found
 * inside such files for another. The first set wraps a property set as a named stream; the second
 * passes the bare bytes, so the property parser is reached without a container around it.
 */
#include "extractors/ole2/propset.h"
#include "seeds.h"
#include "support/ole2_fixtures.h"

static SeedSet ole2Seeds("ole2", [] {
    using namespace fixtures;
    // Version 4 files have sectors of 4096 bytes instead of 512.
    CfbOptions v4;
    v4.Version = 4;
    // Property 1 is the code page that the title, property 2, is encoded in.
    const CfbStream summary{"\x05SummaryInformation",
                            textOf(propertySetStream(summaryInformationId, {propI2(1, 1252), propLpstr(2, "T")}))};
    // Streams below 4096 bytes belong in the mini stream, so the 3000 bytes of "a" land there,
    // while the 30000 and 20000 byte streams take ordinary sectors.
    return Seeds{
        {"doc_v3", buildDoc(3)},
        {"doc_v4", buildDoc(4)},
        {"excel", buildCfb({{"Workbook", std::string("\x09\x08\x04\x00\x00\x00\x10\x00\x2F\x00\x00\x00", 12)}, summary})
                      .bytes()},
        {"properties_behind_large_stream",
         buildCfb({{"WordDocument", std::string(30000, '\0')}, {"pad", std::string(20000, 'p')}, summary}).bytes()},
        {"word_counts", buildCfb({{"WordDocument", wordFibOf(0x0200, 100, 500)},
                                  {"1Table", std::string(100, 't') + dopOf(35, 170, 2, 5, 6)}})
                            .bytes()},
        {"mini_stream_v4", buildCfb({{"a", std::string(3000, 'a')}, summary}, v4).bytes()},
    };
});

static SeedSet propsetSeeds("propset", [] {
    using namespace fixtures;
    // Under code page 1252 a title byte \xE9 is é. Code page 1200 is UTF-16, so "h\0" with its
    // explicit length 2 is one letter. The dictionary names ids 2 and 3, which gives n = "v" and m
    // = 5.
    return Seeds{
        {"summary", bytesOf(textOf(propertySetStream(summaryInformationId,
                                                     {propI2(1, 1252), propLpstr(2, "T\xE9"), propLpwstr(4, u"A"),
                                                      propFiletime(12, 133326774000000000ull), propI4(14, 3)})))},
        {"two_sections", bytesOf(textOf(propertySetStream(
                             documentSummaryInformationId, {propBool(16, true), propLpstr(15, "C")},
                             summaryInformationId, {propI2(1, 1200), propLpstr(2, std::string("h\0", 2))})))},
        {"user_defined",
         bytesOf(textOf(propertySetStream(
             documentSummaryInformationId, {propLpstr(2, "C")}, userDefinedPropertiesId,
             {propI2(1, 1200), propDictionary({{2, std::string("n\0", 2)}, {3, std::string("m\0", 2)}}, true),
              propLpwstr(2, u"v"), propI4(3, 5)})))},
    };
});
