/*
 * Checks how RunSummary folds the decoded tags of many files into lists of values per group and an
 * earliest and a latest date, and how summaryJson and summaryText print the result. record()
 * builds a Meta from a path and its tags, and summarize() adds such records in order to one
 * RunSummary and returns its result. The test of the cap on values drives RunSummary itself.
 * Groups are indexed by RevealGroup; where a test writes plain 0 and 1, these are People and
 * Software.
 */
#include "analysis/runsummary.h"

#include <gtest/gtest.h>

#include "reports/summaryreport.h"

namespace {

Meta record(const std::string& path, Info decoded) {
    Meta m;
    m.Path = path;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the
    // name.
    m.Name = path.substr(path.rfind('/') + 1);
    m.Decoded = std::move(decoded);
    // Copied from the member, since the parameter was moved from on the line before.
    m.Info = m.Decoded;
    return m;
}

// The order of the records matters: equal dates go to the record added first, and a full group
// keeps the values it met first.
RunSummaryResult summarize(const std::vector<Meta>& records) {
    RunSummary s;
    for (const Meta& m : records) s.add(m);
    return s.result();
}

// Makes strings of the literals so that they compare by content; the order given is part of what
// is compared.
std::vector<std::string> keys(std::initializer_list<const char*> k) { return {k.begin(), k.end()}; }

TEST(RunSummary, GroupsCountFilesOnceAndOrderByFilesThenValue) {
    // The blank Composer in b.mp3 and the empty Camera Make in d.jpg must add no value, and the
    // Title in f.pdf must not count as a person although it reads "Ann Lee".
    const auto r = summarize({
        record("/p/a.jpg", {{"Artist", " Ann Lee "},
                            {"Copyright", "Ann Lee"},
                            {"Camera Make", "Canon"},
                            {"Camera Model", "EOS 5D"},
                            {"Lens Model", "EF 50mm"},
                            {"Software", "GIMP"},
                            {"GPS Position", "51.504167, -0.127500"}}),
        record("/p/b.mp3", {{"Artist", "Bob"}, {"Album Artist", "Ann Lee"}, {"Composer", "  "}}),
        record("/p/c.docx", {{"Author", "ann lee"}, {"Last Modified By", "Bob"}, {"Application", "GIMP"}}),
        record("/p/d.jpg", {{"Camera Model", "iPhone 12"}, {"Camera Make", ""}}),
        record("/p/e.jpg", {{"Camera Make", "Nikon"}}),
        record("/p/f.pdf", {{"Creator", "Writer"}, {"Producer", "Writer"}, {"Title", "Ann Lee"}}),
        record("/p/g.bin", {}),
    });
    // g.bin has no tags at all and still counts as a file.
    EXPECT_EQ(r.Files, 7u);
    const auto& people = r.Groups[static_cast<size_t>(RevealGroup::People)];
    ASSERT_EQ(people.size(), 3u);
    // Trimmed, but compared exactly otherwise: "ann lee" stays a value of its own.
    EXPECT_EQ(people[0].Value, "Ann Lee");
    EXPECT_EQ(people[0].Files, 2u);
    // The keys of both files are merged and sorted: "Album Artist" leads although a.jpg came first
    // with "Artist".
    EXPECT_EQ(people[0].Keys, keys({"Album Artist", "Artist", "Copyright"}));
    // Bob is also in two files, b.mp3 and c.docx, so the value decides and puts him after "Ann
    // Lee".
    EXPECT_EQ(people[1].Value, "Bob");
    EXPECT_EQ(people[1].Files, 2u);
    EXPECT_EQ(people[1].Keys, keys({"Artist", "Last Modified By"}));
    EXPECT_EQ(people[2].Value, "ann lee");
    EXPECT_EQ(people[2].Files, 1u);

    const auto& software = r.Groups[static_cast<size_t>(RevealGroup::Software)];
    ASSERT_EQ(software.size(), 2u);
    EXPECT_EQ(software[0].Value, "GIMP");
    EXPECT_EQ(software[0].Keys, keys({"Application", "Software"}));
    EXPECT_EQ(software[1].Value, "Writer");
    // One file with the value under two keys: both keys are listed, the file is counted once.
    EXPECT_EQ(software[1].Files, 1u);
    EXPECT_EQ(software[1].Keys, keys({"Creator", "Producer"}));

    const auto& devices = r.Groups[static_cast<size_t>(RevealGroup::Devices)];
    ASSERT_EQ(devices.size(), 4u);
    // Make and model of one file join into one device, while the lens stays a value of its own.
    // All four devices have one file each, so they stand in byte order, which puts the lower-case
    // "iPhone 12" last.
    EXPECT_EQ(devices[0].Value, "Canon EOS 5D");
    EXPECT_EQ(devices[0].Keys, keys({"Camera Make", "Camera Model"}));
    EXPECT_EQ(devices[1].Value, "EF 50mm");
    EXPECT_EQ(devices[2].Value, "Nikon");
    EXPECT_EQ(devices[2].Keys, keys({"Camera Make"}));
    EXPECT_EQ(devices[3].Value, "iPhone 12");
    EXPECT_EQ(devices[3].Keys, keys({"Camera Model"}));

    const auto& places = r.Groups[static_cast<size_t>(RevealGroup::Places)];
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].Value, "51.504167, -0.127500");
    EXPECT_FALSE(r.Earliest);
    EXPECT_FALSE(r.Latest);
}

TEST(RunSummary, DatesParseInEachWrittenFormAndTiesGoToTheFirst) {
    // Date parts may be joined by colons or by hyphens but not by a mix of both. 29 February
    // passes in 2020 and fails in 2019, and a leap second of 60 is accepted.
    struct Case {
        const char* Text;
        bool Parses;
    } cases[] = {
        {"2019:07:04 12:00:00", true},
        {"2019-07-04 12:00:00 +02:00", true},
        {"2019-07-04T10:00:00Z", true},
        {"2019-07-04T10:00:00.25-05:30", true},
        {"2019-07-04", true},
        {"0000:00:00 00:00:00", false},
        {"2019-02-29", false},
        {"2020-02-29 23:59:60", true},
        {"2019-07", false},
        {"2019-07-04 25:00:00", false},
        {"2019-07-04 12:00:00 junk", false},
        {"yesterday", false},
        {"", false},
        {"2019:07-04", false},
    };
    for (const auto& c : cases) EXPECT_EQ(revealDateInstant(c.Text).has_value(), c.Parses) << c.Text;
    // 12:00 at +02:00 is 10:00 UTC, so two spellings of one moment must give equal instants.
    EXPECT_EQ(revealDateInstant("2019-07-04T10:00:00Z"), revealDateInstant("2019-07-04 12:00:00 +02:00"));
    // Order must hold far before 1970 as well.
    EXPECT_LT(*revealDateInstant("0001-01-01"), *revealDateInstant("0001-03-01"));

    // The dates of a.jpg and b.pdf without a zone name the same moment, so a.jpg wins as the first
    // added. "garbage" is passed over, and the 1900 date would be the earliest if its key counted.
    const auto r = summarize({
        record("/p/a.jpg", {{"DateTime Original", "2019:07:04 12:00:00"}, {"Date Modified", "garbage"}}),
        record("/p/b.pdf", {{"CreationDate", "2019-07-04 12:00:00"}, {"ModDate", "2024-01-01 00:00:00 +01:00"}}),
        record("/p/c.docx", {{"Created", "2023-12-31T23:30:00Z"}, {"Modified", " 2023-12-31T23:30:00Z "}}),
        record("/p/d.wav", {{"Date", "1900-01-01"}}),  // not a date key
    });
    // An ASSERT, because the lines below dereference both.
    ASSERT_TRUE(r.Earliest && r.Latest);
    EXPECT_EQ(r.Earliest->Path, "/p/a.jpg");
    EXPECT_EQ(r.Earliest->Key, "DateTime Original");
    // 2024-01-01 00:00 +01:00 is 2023-12-31 23:00 UTC, so the document's dates are later; of
    // its two equal ones the first in key order wins.
    EXPECT_EQ(r.Latest->Path, "/p/c.docx");
    EXPECT_EQ(r.Latest->Key, "Created");
    // The value is kept as the file wrote it, not rewritten into one date format.
    EXPECT_EQ(r.Latest->Value, "2023-12-31T23:30:00Z");
}

TEST(RunSummary, JsonHasEveryGroupAndEmptyDates) {
    RunSummaryResult empty;
    EXPECT_EQ(summaryJson(empty),
              "{\"files\": 0, \"groups\": {\"People\": [], \"Software\": [], \"Devices\": [], \"Places\": []}, "
              "\"dates\": {}}\n");

    const auto r = summarize({
        record("/p/\"q\".jpg", {{"Artist", "A\tB"}, {"DateTime Original", "2019:07:04 12:00:00"}}),
        record(std::string("/p/\xff.pdf"), {{"Creator", "W"}}),
    });
    // The only dated record is both earliest and latest. Just the dates carry a path, so the
    // quotes of the first path appear escaped and the \xff byte of the second does not appear.
    EXPECT_EQ(summaryJson(r),
              "{\"files\": 2, \"groups\": {\"People\": [{\"value\": \"A\\tB\", \"keys\": [\"Artist\"], \"files\": 1}], "
              "\"Software\": [{\"value\": \"W\", \"keys\": [\"Creator\"], \"files\": 1}], \"Devices\": [], "
              "\"Places\": []}, \"dates\": {\"earliest\": {\"value\": \"2019:07:04 12:00:00\", \"key\": "
              "\"DateTime Original\", \"path\": \"/p/\\\"q\\\".jpg\"}, \"latest\": {\"value\": \"2019:07:04 "
              "12:00:00\", \"key\": \"DateTime Original\", \"path\": \"/p/\\\"q\\\".jpg\"}}}\n");
    // The text form leaves the tab as it is, where the JSON escapes it, and ends its lines with CR
    // LF.
    EXPECT_NE(summaryText(r).find("  A\tB  (1 file; Artist)\r\n"), std::string::npos);
}

TEST(RunSummary, AValueIsKeptToAKibibyteCutOnACharacterBoundary) {
    // 500 KB authors, each different: the summary must not keep them whole.
    std::string longAuthor = "A" + std::string(1019, 'n') + "\xc3\xa9" + std::string(500000, 'z');
    const auto r = summarize({record("/p/a.docx", {{"Author", longAuthor}}),
                              record("/p/b.docx", {{"Author", longAuthor + "other tail"}}),
                              record("/p/c.docx", {{"Author", std::string(1024, 'k')}})});
    ASSERT_EQ(r.Groups[0].size(), 2u);
    // The two long ones share their first kibibyte and so count as one value.
    EXPECT_EQ(r.Groups[0][0].Files, 2u);
    // 1 + 1019 bytes, then the two bytes of the e-acute would pass 1021: cut before it.
    EXPECT_EQ(r.Groups[0][0].Value, "A" + std::string(1019, 'n') + "\u2026");
    // 1020 bytes kept and three for U+2026 in UTF-8 make 1023, one below the bound of 1024.
    EXPECT_LE(r.Groups[0][0].Value.size(), maxRevealedValueBytes);
    // At the bound exactly, a value is whole.
    EXPECT_EQ(r.Groups[0][1].Value, std::string(1024, 'k'));
    // Continuation bytes alone offer no character boundary to cut at, so nothing but the mark
    // remains.
    EXPECT_EQ(boundRevealedValue(std::string(3000, '\x80')), std::string(revealCutMark));
}

TEST(RunSummary, AGroupKeepsItsFirstValuesAndCountsTheRest) {
    RunSummary s;
    // Each record brings a new author but the same software, so People overflows by five while
    // Software stays at one value.
    for (size_t i = 0; i < maxRevealedValues + 5; ++i)
        s.add(record("/p/" + std::to_string(i), {{"Author", "author " + std::to_string(i)}, {"Software", "W"}}));
    // A value already kept still counts the files that hold it.
    s.add(record("/p/again", {{"Author", "author 0"}}));
    const auto r = s.result();
    EXPECT_EQ(r.Groups[0].size(), maxRevealedValues);
    // "author 0" leads because its second file puts it ahead of the others, which have one each.
    EXPECT_EQ(r.Groups[0][0].Value, "author 0");
    EXPECT_EQ(r.Groups[0][0].Files, 2u);
    EXPECT_EQ(r.OtherValues[0], 5u);
    EXPECT_EQ(r.OtherValues[1], 0u);
    const std::string json = summaryJson(r);
    // "other values" names just the groups that overflowed: Software, with 0, is left out.
    EXPECT_NE(json.find("]}, \"other values\": {\"People\": 5}, \"dates\": {}}\n"), std::string::npos)
        << json.substr(json.size() - 200);
    const std::string text = summaryText(r);
    EXPECT_NE(text.find("  other values: 5\r\n\r\nSoftware\r\n"), std::string::npos);
}

}  // namespace

// The keys the wider readers add: several creators in one XMP value, an
// EPUB's roles, a second source's differing value, the places and the dates.
TEST(RunSummary, WiderReadersPeoplePlacesAndDates) {
    const auto r = summarize({
        record("/p/a.jpg", {{"Artist", "Ann Lee; Bob"},
                            {"XMP Artist", "Carla"},
                            {"City", "Lyon"},
                            {"Country", "France"},
                            {"Serial Number", "0123"},
                            {"Create Date", "1999-05-01 10:00:00"}}),
        record("/p/b.epub", {{"Author", "Bob"}, {"Creator (ill)", "Dan"}, {"Creator", "Calibre"}}),
        record("/p/c.mkv", {{"Muxing Application", "libebml"}, {"Modify Date", "2031-01-01 00:00:00 +00:00"}}),
    });
    // Returns the values in the order of the result, so the comparisons below check the sorting
    // too.
    const auto values = [&r](RevealGroup g) {
        std::vector<std::string> v;
        for (const auto& t : r.Groups[static_cast<size_t>(g)]) v.push_back(t.Value);
        return v;
    };
    // "Ann Lee; Bob" is split at the semicolon, which gives Bob his second file and the first
    // place. "Creator (ill)" names a person, while plain "Creator" goes to Software.
    EXPECT_EQ(values(RevealGroup::People), keys({"Bob", "Ann Lee", "Carla", "Dan"}));
    EXPECT_EQ(r.Groups[static_cast<size_t>(RevealGroup::People)][0].Files, 2u);
    EXPECT_EQ(values(RevealGroup::Software), keys({"Calibre", "libebml"}));
    EXPECT_EQ(values(RevealGroup::Places), keys({"France", "Lyon"}));
    // The serial number stays text, so its leading zero survives.
    EXPECT_EQ(values(RevealGroup::Devices), keys({"0123"}));
    ASSERT_TRUE(r.Earliest && r.Latest);
    EXPECT_EQ(r.Earliest->Key, "Create Date");
    EXPECT_EQ(r.Latest->Path, "/p/c.mkv");
}
