/*
 * Checks that one pass over an Office file's property parts gives two results: a narrow exact
 * reading and a wider readable one that repeats it and adds more. The first test feeds core,
 * application and custom properties together and compares both maps in full, first from the parser
 * and then through analyzeFile. The second varies only the total editing time to pin down which
 * values are turned into a duration.
 */
#include <gtest/gtest.h>

#include "analysis/analyze.h"
#include "extractors/extractors.h"
#include "support/office_fixtures.h"

using namespace fixtures;

TEST(OfficeReadable, ExtrasJoinTheReadableReadingOnly) {
    const Bytes docx = zipOf({
        {"docProps/core.xml",
         corePropsXml("<dc:title>T</dc:title><cp:keywords>a, b</cp:keywords><cp:revision>4</cp:revision>"
                      "<dc:language>en-GB</dc:language>"
                      "<cp:category>Reports</cp:category><cp:contentStatus>Draft</cp:contentStatus>")},
        {"docProps/app.xml", appPropsXml("<Template>Normal.dotm</Template><TotalTime>125</TotalTime>"
                                         "<Company>Engines Ltd</Company><Manager>Grace</Manager>"
                                         "<HyperlinkBase>http://x/</HyperlinkBase><Slides>9</Slides><Notes>2</Notes>"
                                         "<HiddenSlides>1</HiddenSlides><Lines>40</Lines><Paragraphs>12</Paragraphs>"
                                         "<Pages>3</Pages>")},
        {"docProps/custom.xml",
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
         "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"Project\"><vt:lpwstr>Apollo"
         "</vt:lpwstr></property><property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"3\" "
         "name=\"Done\"><vt:bool>true</vt:bool></property><property pid=\"4\" name=\"Count\"><vt:i4>42</vt:i4>"
         "</property></Properties>"},
    });
    // Of all the properties above, only these two belong to the exact reading. An extra that
    // leaked into it would fail the comparison.
    const Info exact{{"Title", "T"}, {"Pages", "3"}};
    Info info, decoded;
    MemoryReader r(docx);
    parseOffice(r, info, decoded);
    EXPECT_EQ(info, exact);
    // Custom properties get the prefix Custom and keep their text whatever their type, so the
    // boolean shows as true and the integer as 42. TotalTime counts minutes: 125 is 2 hours and 5
    // minutes, hence 2:05:00.
    EXPECT_EQ(decoded, (Info{
                           {"Title", "T"},
                           {"Pages", "3"},
                           {"Keywords", "a, b"},
                           {"Revision", "4"},
                           {"Language", "en-GB"},
                           {"Category", "Reports"},
                           {"Content Status", "Draft"},
                           {"Template", "Normal.dotm"},
                           {"Editing Time", "2:05:00"},
                           {"Company", "Engines Ltd"},
                           {"Manager", "Grace"},
                           {"Hyperlink Base", "http://x/"},
                           {"Slides", "9"},
                           {"Notes", "2"},
                           {"Hidden Slides", "1"},
                           {"Lines", "40"},
                           {"Paragraphs", "12"},
                           {"Custom Project", "Apollo"},
                           {"Custom Done", "true"},
                           {"Custom Count", "42"},
                       }));
    TempDir d;
    // Written to disk because analyzeFile takes a path; both maps must arrive there unchanged.
    writeFile(d.path("a.docx"), docx);
    const Meta m = analyzeFile(d.path("a.docx"));
    EXPECT_EQ(m.Info, exact);
    EXPECT_EQ(m.Decoded, decoded);
}

TEST(OfficeReadable, EditingTimeIsWholeMinutes) {
    // Seconds are always 00 in these results because the source has no finer unit: 61 minutes give
    // 1:01:00. A negative value, a fraction and a number too large for 64 bits produce no field.
    for (const auto& [total, shown] : std::initializer_list<std::pair<const char*, const char*>>{
             {"0", "0:00:00"}, {"61", "1:01:00"}, {"-5", ""}, {"1.5", ""}, {"99999999999999999999", ""}}) {
        // Fresh maps for each value, so that a field from the previous round cannot pass for this
        // one.
        Info info, decoded;
        const Bytes docx =
            zipOf({{"docProps/app.xml", appPropsXml(std::string("<TotalTime>") + total + "</TotalTime>")}});
        MemoryReader r(docx);
        parseOffice(r, info, decoded);
        EXPECT_EQ(decoded.count("Editing Time") ? decoded.at("Editing Time") : "", shown) << total;
    }
}
