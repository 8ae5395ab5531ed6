/*
 * Exercises the result table, which joins queued files with their analysed records and shows them
 * through columns, a sort, a filter and a selection. The Table helper calls setFiles to make the
 * rows and then attach to give them their records; tests repeat either call to imitate added files
 * or a new run. Rows are followed by Id, since their positions change with sort and filter.
 * Further tests cover the cells built from several keys, the saved column list and the export of
 * the shown rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/resulttable.h"
#include "reports/columns.h"

namespace {

Meta record(const std::string& path, uint64_t size, Info decoded = {}) {
    Meta m;
    m.Path = path;
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path becomes the
    // name.
    m.Name = path.substr(path.rfind('/') + 1);
    m.Type = "JPG";
    m.MIME = "image/jpeg";
    m.SizeBytes = size;
    m.Size = std::to_string(size) + " B";  // as text "10 B" sorts before "9 B"
    m.ModifiedAt = 1700000000;
    m.Modified = "2023-11-14 22:13:20";
    m.Status = "Complete";
    m.Decoded = std::move(decoded);
    return m;
}

std::vector<QueuedFileFacts> filesOf(const std::vector<Meta>& records) {
    std::vector<QueuedFileFacts> files;
    // Takes path, size and time from the records, so the queued files and the analysed ones agree.
    for (const Meta& m : records) files.push_back({m.Path, m.SizeBytes, m.ModifiedAt});
    return files;
}

// The table's rows over records, all analysed.
struct Table {
    // Declared before the table and so destroyed after it. Tests edit these records in place and
    // attach them again.
    std::vector<Meta> Records;
    ResultTable T;
    explicit Table(std::vector<Meta> records) : Records(std::move(records)) {
        // Reads the member, since the parameter of nearly the same name has been moved from by
        // now.
        T.setFiles(filesOf(Records));
        T.attach(Records);
    }
    // Gives the column's index, and appends the column first if the table does not show it yet. A
    // second call with the same column therefore returns the same index.
    int columnOf(const Column& c) {
        std::vector<Column> cols = T.columns();
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i] == c) return static_cast<int>(i);
        cols.push_back(c);
        T.setColumns(cols);
        return static_cast<int>(cols.size() - 1);
    }
    // The File Name column, top to bottom.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // Follows the record pointer without a check, so it may be used only while every shown row
        // has a record. With a pending row, read cell instead.
        for (size_t r = 0; r < T.shownCount(); ++r) out.push_back(T.recordOf(T.shownRow(r))->Name);
        return out;
    }
    uint64_t idOf(const std::string& name) const {
        // Searches all rows, also those filtered out. The slash in front makes the whole file name
        // match, so "a.jpg" does not find "ba.jpg". 0 means that no row matched.
        for (const TableRow& r : T.rows())
            if (r.File.Path.ends_with("/" + name)) return r.Id;
        return 0;
    }
};

Column key(const std::string& k) { return {Column::Fact::Key, k}; }

using Names = std::vector<std::string>;

}  // namespace

TEST(TableSort, EmptyLastBothWaysAndStable) {
    const std::vector<std::optional<double>> n = {3.0, std::nullopt, 1.0, 3.0, std::nullopt, 2.0};
    // The values 1, 2, 3, 3 stand at 2, 5, 0, 3, and the two empty ones follow as 1, 4. Descending
    // gives 0, 3, 5, 2: the equal threes keep their source order instead of swapping, and the
    // empty ones stay at the end.
    EXPECT_EQ(orderByNumber(n, false), (std::vector<size_t>{2, 5, 0, 3, 1, 4}));
    EXPECT_EQ(orderByNumber(n, true), (std::vector<size_t>{0, 3, 5, 2, 1, 4}));
    const std::vector<std::string> t = {"beta", "", "Alpha", "BETA", "alpha", ""};
    // Case is ignored, so Alpha and alpha tie, as do beta and BETA, and each pair stays in source
    // order.
    EXPECT_EQ(orderByText(t, false), (std::vector<size_t>{2, 4, 0, 3, 1, 5}));
    EXPECT_EQ(orderByText(t, true), (std::vector<size_t>{0, 3, 2, 4, 1, 5}));
    // Non-ASCII letters fold too: "Émile" and "émile" are equal, and stay in order.
    EXPECT_EQ(orderByText({"\xC3\xA9mile", "Zed", "\xC3\x89mile"}, false), (std::vector<size_t>{1, 0, 2}));
}

// Each kind compared as what it is, not as its text.
TEST(TableSort, TypedColumns) {
    // The values are picked so that text order would be wrong. The durations are 65, 12.5 and 3600
    // seconds, though as text "0:01:05" comes first. The track "10/12" counts as 10 and belongs
    // between 9 and 11, while as text "9" would come last.
    Table t({record("/p/a.jpg", 10,
                    {{"Duration", "0:01:05"},
                     {"DateTime Original", "2021:03:04 10:00:00"},
                     {"Track", "10/12"},
                     {"Camera Model", "nikon"}}),
             record("/p/b.jpg", 9,
                    {{"Duration", "12.50 s"},
                     {"DateTime Original", "2019:12:31 23:59:59"},
                     {"Track", "9"},
                     {"Camera Model", "Canon"}}),
             record("/p/c.jpg", 1000000, {{"Duration", "1:00:00"}, {"Track", "11"}}),
             record("/p/d.jpg", 0, {{"DateTime Original", "2021:03:04 09:59:59"}, {"Duration", "bad"}})});
    struct Case {
        Column C;
        Names Ascending;
    };
    const Case cases[] = {
        {{Column::Fact::Size, {}}, {"d.jpg", "b.jpg", "a.jpg", "c.jpg"}},
        {key("Duration"), {"b.jpg", "a.jpg", "c.jpg", "d.jpg"}},  // "bad" has no duration: last
        {key("Date Taken"), {"b.jpg", "d.jpg", "a.jpg", "c.jpg"}},
        {key("Track"), {"b.jpg", "a.jpg", "c.jpg", "d.jpg"}},
        {key("Camera"), {"b.jpg", "a.jpg", "c.jpg", "d.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(columnTitle(c.C));
        const int col = t.columnOf(c.C);
        t.T.setSort({col, false});
        EXPECT_EQ(t.names(), c.Ascending);
        // A click on the column that is already sorted ascending turns it to descending.
        t.T.setSort(t.T.sort().clicked(col));
        EXPECT_TRUE(t.T.sort().Descending);
        // Reversed, except that the rows without a value stay last.
        Names down = t.names();
        Names expect = c.Ascending;
        // The number of rows that have a value: all 4 have a size, 3 a duration, track or date,
        // and 2 a camera. A new case needs its own count here if it differs from 3.
        const size_t known = c.C.Is == Column::Fact::Size ? 4
                                                          : (c.C.Key == "Date Taken" ? 3
                                                             : c.C.Key == "Camera"   ? 2
                                                                                     : 3);
        // Reverses just the rows with a value. For Camera, b a c d becomes a b c d. This works
        // because no two values in a column are equal; ties would keep their source order.
        std::reverse(expect.begin(), expect.begin() + static_cast<long>(known));
        EXPECT_EQ(down, expect);
    }
}

TEST(ResultTable, FilterKeepsSortAndSelectionFollowsRows) {
    Table t({record("/p/apple.jpg", 3), record("/p/banana.jpg", 1), record("/p/apricot.jpg", 2),
             record("/p/cherry.jpg", 4)});
    t.T.select({t.idOf("apricot.jpg")});
    t.T.setSort({2, false});  // Size
    EXPECT_EQ(t.names(), (Names{"banana.jpg", "apricot.jpg", "apple.jpg", "cherry.jpg"}));
    // Positions count the shown rows from the top. By size apricot is second, hence 1, and it
    // moves to 0 once the filter hides banana.
    EXPECT_EQ(t.T.selectedPositions(), (std::vector<size_t>{1}));
    t.T.setFilter("AP");
    EXPECT_EQ(t.names(), (Names{"apricot.jpg", "apple.jpg"}));
    EXPECT_EQ(t.T.selectedPositions(), (std::vector<size_t>{0}));
    // Filtered out, still selected: it shows again with the filter gone.
    t.T.setFilter("cherry");
    // The selected row is hidden, so none is reported, but the selection itself is kept.
    EXPECT_EQ(t.T.selectedRow(), nullptr);
    t.T.setFilter("");
    EXPECT_EQ(t.T.selectedPositions(), (std::vector<size_t>{1}));
    // The filter searches the visible cells too, here the Status column.
    t.T.setFilter("complete");
    EXPECT_EQ(t.T.shownCount(), 4u);
}

// The sort's keys are kept between sorts; new records, another reading or
// new rows are sorted by their own values, never by the kept ones.
TEST(ResultTable, KeptSortKeysFollowChangedRecordsAndRows) {
    Table t({record("/p/a.jpg", 1, {{"Artist", "Cy"}}), record("/p/b.jpg", 2, {{"Artist", "ann"}}),
             record("/p/c.jpg", 3, {{"Artist", "Bo"}})});
    const int artist = t.columnOf(key("Artist"));
    t.T.setSort({artist, false});
    // Ignoring case the order is ann, Bo, Cy. By byte value ann would come last.
    EXPECT_EQ(t.names(), (Names{"b.jpg", "c.jpg", "a.jpg"}));
    t.T.setSort({artist, true});
    EXPECT_EQ(t.names(), (Names{"a.jpg", "c.jpg", "b.jpg"}));
    // Every path contains this text, so no row is hidden, but the shown rows are worked out again
    // under the same sort.
    t.T.setFilter("/p/");
    EXPECT_EQ(t.names(), (Names{"a.jpg", "c.jpg", "b.jpg"}));
    // A new run's records: a's artist is now first.
    t.Records[0].Decoded["Artist"] = "Al";
    t.T.attach(t.Records);
    // Still descending: Bo, ann, Al. With the old key Cy, a.jpg would have stayed on top.
    EXPECT_EQ(t.names(), (Names{"c.jpg", "b.jpg", "a.jpg"}));
    // A new row whose record comes later sorts last until it has a value.
    std::vector<QueuedFileFacts> files = filesOf(t.Records);
    files.push_back({"/p/d.jpg", 4, std::nullopt});
    t.T.setFiles(files);
    ASSERT_EQ(t.T.shownCount(), 4u);
    // Read through cell, because names() would follow a null record for the new row.
    EXPECT_EQ(t.T.cell(3, 0), "d.jpg");
    t.Records.push_back(record("/p/d.jpg", 4, {{"Artist", "Zoe"}}));
    t.T.attach(t.Records);
    EXPECT_EQ(t.names(), (Names{"d.jpg", "c.jpg", "b.jpg", "a.jpg"}));
    // Removed rows leave the order with their keys.
    t.T.remove({t.idOf("c.jpg")});
    EXPECT_EQ(t.names(), (Names{"d.jpg", "b.jpg", "a.jpg"}));
}

// A table large enough that its keys and search texts are made in slices on
// several threads: every row gets its own.
TEST(ResultTable, ALargeTableSortsAndFiltersEveryRowByItsOwnValues) {
    std::vector<Meta> records;
    constexpr size_t n = 45000;
    for (size_t i = 0; i < n; ++i) {
        // Track numbers descending as the rows go, every 7th without one.
        Info d;
        // Row i has size i and track n - i, so sorting by track ascending must show falling sizes.
        // Row 44999 has track 1 and comes first; row 0 is a multiple of 7 and has no track.
        if (i % 7) d["Track"] = std::to_string(n - i);
        d["Artist"] = i % 3 ? "Band " + std::to_string(i % 3) : "Solo";
        records.push_back(record("/p/" + std::to_string(i) + ".mp3", i, d));
    }
    Table t(std::move(records));
    t.T.setSort({t.columnOf(key("Track")), false});
    ASSERT_EQ(t.T.shownCount(), n);
    size_t withTrack = 0;
    for (size_t i = 0; i < n; ++i) withTrack += i % 7 ? 1 : 0;
    // Compares each row with the next among those that have a track, 38571 of them. The bound r +
    // 1 keeps the first row without one out of the comparison.
    for (size_t r = 0; r + 1 < withTrack; ++r) ASSERT_GT(t.T.shownRow(r).File.Size, t.T.shownRow(r + 1).File.Size) << r;
    EXPECT_EQ(*t.T.shownRow(withTrack).File.Size, 0u);  // the first without a track, in source order
    // The filter searches visible cells, so Artist has to be a column before "solo" can match.
    t.columnOf(key("Artist"));
    t.T.setFilter("solo");
    // Multiples of 3 below n, rounded up because row 0 counts: 15000 for 45000.
    EXPECT_EQ(t.T.shownCount(), (n + 2) / 3);
    for (size_t r = 0; r < t.T.shownCount(); ++r) ASSERT_EQ(*t.T.shownRow(r).File.Size % 3, 0u) << r;
}

TEST(ResultTable, RemoveSelectsTheNextRow) {
    Table t({record("/p/a.jpg", 1), record("/p/b.jpg", 2), record("/p/c.jpg", 3), record("/p/d.jpg", 4)});
    t.T.setSort({2, true});  // d c b a
    const uint64_t c = t.idOf("c.jpg"), b = t.idOf("b.jpg");
    t.T.select({c, b});
    // The paths come back in source order, b before c, although the ids were passed and the rows
    // shown the other way round.
    EXPECT_EQ(t.T.remove({c, b}), (Names{"/p/b.jpg", "/p/c.jpg"}));
    EXPECT_EQ(t.names(), (Names{"d.jpg", "a.jpg"}));
    ASSERT_NE(t.T.selectedRow(), nullptr);
    // Below the removed pair in the shown order d c b a lies a, so the next row is the next one on
    // screen, not in the source.
    EXPECT_EQ(t.T.selectedRow()->File.Path, "/p/a.jpg");
    // At the end, the row before takes the selection.
    t.T.remove({t.idOf("a.jpg")});
    ASSERT_NE(t.T.selectedRow(), nullptr);
    EXPECT_EQ(t.T.selectedRow()->File.Path, "/p/d.jpg");
    t.T.remove({t.idOf("d.jpg")});
    EXPECT_EQ(t.T.selectedRow(), nullptr);
    EXPECT_EQ(t.T.shownCount(), 0u);
}

// Adding files keeps the rows and records there are; new files are pending
// until analysed, and the selection stays on its row.
TEST(ResultTable, NewRowsKeepRecordsAndIdentity) {
    Table t({record("/p/a.jpg", 1), record("/p/b.jpg", 2)});
    const uint64_t a = t.idOf("a.jpg");
    t.T.select({a});
    std::vector<QueuedFileFacts> files = filesOf(t.Records);
    // Put in front, so a.jpg moves from position 0 to 1. Its Id, record and selection must move
    // with it.
    files.insert(files.begin(), {"/p/0.jpg", 5, std::nullopt});
    t.T.setFiles(files);
    ASSERT_EQ(t.T.rowCount(), 3u);
    EXPECT_EQ(t.T.recordOf(t.T.rows()[0]), nullptr);
    EXPECT_EQ(t.T.rows()[1].Id, a);
    ASSERT_NE(t.T.recordOf(t.T.rows()[1]), nullptr);
    EXPECT_EQ(t.T.recordOf(t.T.rows()[1])->Status, "Complete");
    EXPECT_EQ(t.T.selectedPositions(), (std::vector<size_t>{1}));
    EXPECT_EQ(t.T.cell(0, 0), "0.jpg");
    // With no record yet, the size text is made from the queued file's own facts.
    EXPECT_EQ(t.T.cell(0, 2), "5 B");
    EXPECT_EQ(t.T.cell(0, 6), "Not analyzed");
    EXPECT_EQ(t.T.cell(0, 7), "Pending");
    // A run that ends without reaching it leaves it not analysed.
    t.T.runEnded();
    EXPECT_EQ(t.T.cell(0, 7), "Not analyzed");
    // The end of a run changes the rows still waiting, not those that already have a record.
    EXPECT_EQ(t.T.cell(1, 7), "Complete");
    // A removed file leaves the selection.
    files.erase(files.begin() + 1);
    t.T.setFiles(files);
    // Unlike remove, setFiles does not pass the selection on to a neighbour.
    EXPECT_TRUE(t.T.selected().empty());
}

// The columns made of several keys read as a user names them.
TEST(Columns, CombinedCells) {
    // The make is left out when the model already begins with its first word, as in NIKON
    // CORPORATION with NIKON Z 6, and put in front otherwise, as in SONY ILCE-7M3. DateTime
    // Original wins over Create Date. Dimensions needs both width and height, and one alone gives
    // an empty cell.
    const struct {
        Info Decoded;
        const char* Column;
        std::string Cell;
    } cases[] = {
        {{{"Camera Make", "Canon"}, {"Camera Model", "Canon EOS 5D"}}, "Camera", "Canon EOS 5D"},
        {{{"Camera Make", "NIKON CORPORATION"}, {"Camera Model", "NIKON Z 6"}}, "Camera", "NIKON Z 6"},
        {{{"Camera Make", "SONY"}, {"Camera Model", "ILCE-7M3"}}, "Camera", "SONY ILCE-7M3"},
        {{{"Camera Make", "Apple"}}, "Camera", "Apple"},
        {{{"Camera Model", "X-T4"}}, "Camera", "X-T4"},
        {{{"Create Date", "2020:01:02 03:04:05"}}, "Date Taken", "2020:01:02 03:04:05"},
        {{{"Create Date", "2020:01:02 03:04:05"}, {"DateTime Original", "2019:01:01 00:00:00"}},
         "Date Taken",
         "2019:01:01 00:00:00"},
        {{{"Image Width", "30"}, {"Image Height", "20"}}, "Dimensions", "30 \xC3\x97 20"},
        {{{"Image Width", "30"}}, "Dimensions", ""},
    };
    for (const auto& c : cases) {
        const Meta m = record("/p/x.jpg", 1, c.Decoded);
        EXPECT_EQ(cellOf(m, key(c.Column), Reading::Decoded), c.Cell) << c.Column << " " << c.Cell;
    }
}

TEST(Columns, SettingsTextAndChooser) {
    const std::vector<Column> cols = {
        {Column::Fact::Name, {}}, key("Artist"), {Column::Fact::Size, {}}, key("Date Taken")};
    EXPECT_EQ(columnsFromText(columnsToText(cols)), cols);
    // Damaged lines and repeats are skipped; nothing left means the defaults.
    EXPECT_EQ(columnsFromText("fact:size\nfact:nosuch\nkey:\ngarbage\nkey:Artist\nfact:size\n"),
              (std::vector<Column>{{Column::Fact::Size, {}}, key("Artist")}));
    // Text without one usable line gives an empty list, which setColumns below turns into the
    // default columns.
    EXPECT_TRUE(columnsFromText("\x01\x02").empty());
    ResultTable t;
    t.setColumns({});
    EXPECT_EQ(t.columns(), defaultColumns());
    // The sort stays on its column when the columns move.
    t.setColumns(cols);
    t.setSort({1, true});
    t.setColumns({key("Artist"), {Column::Fact::Name, {}}});
    // Artist moved from index 1 to 0, and the sort went with it, still descending.
    EXPECT_EQ(t.sort(), (TableSort{0, true}));
    t.setColumns({{Column::Fact::Name, {}}});
    // The sorted column is gone, so -1 stands for no sort column.
    EXPECT_EQ(t.sort().Column, -1);

    std::vector<Meta> records = {record("/p/a.jpg", 1, {{"Zeta", "1"}, {"Artist", "x"}, {"Image Width", "4"}}),
                                 record("/p/b.jpg", 1, {{"Image Height", "3"}, {"Camera Model", "Q"}})};
    const std::vector<std::string> seen = keysSeen(records);
    // The combined columns come first, then the plain keys in alphabetical order. Dimensions is
    // offered although width and height come from different records; Date Taken is not, because no
    // record here has a date key.
    EXPECT_EQ(chooserKeys(seen), (std::vector<std::string>{"Camera", "Dimensions", "Artist", "Camera Model",
                                                           "Image Height", "Image Width", "Zeta"}));
    // A name that matches a column title, whatever its case, gives that fact column; another name
    // becomes a key column.
    EXPECT_EQ(columnNamed("mime type"), (Column{Column::Fact::MIME, {}}));
    EXPECT_EQ(columnNamed("Camera Model"), key("Camera Model"));
}

TEST(ResultTable, ExportsTheViewAsShown) {
    Table t({record("/p/b.jpg", 2048,
                    {{"Artist", "J\xC3\xB6rg M\xC3\xBCller"},
                     {"Title", "=HYPERLINK(\"x\")"},
                     {"DateTime Original", "2021:03:04 10:00:00"},
                     {"Duration", "12.50 s"}}),
             record("/p/a,1.jpg", 1, {{"Artist", "Ann\tLee"}, {"Duration", "0:03:25"}}), record("/p/skip.jpg", 5)});
    t.T.setColumns({{Column::Fact::Name, {}},
                    {Column::Fact::Size, {}},
                    key("Artist"),
                    key("Title"),
                    key("Date Taken"),
                    key("Duration")});
    // Largest first, so b.jpg leads the export. The filter matches all three files, and it is the
    // row test that removes skip.jpg.
    t.T.setSort({1, true});
    t.T.setFilter(".jpg");
    t.T.setRowTest([](const TableRow& r) { return !r.File.Path.ends_with("skip.jpg"); });
    StringSink csv;
    ASSERT_TRUE(t.T.exportView(csv, ResultTable::Export::Csv));
    // CSV starts with a byte order mark and ends its lines with CR LF. A cell that begins with =
    // gets an apostrophe in front, sizes are plain byte counts, and dates and durations are
    // rewritten: 12.50 s becomes 0:00:12.50.
    EXPECT_EQ(csv.Text,
              "\xEF\xBB\xBF"
              "File Name,Size,Artist,Title,Date Taken,Duration\r\n"
              "b.jpg,2048,J\xC3\xB6rg M\xC3\xBCller,\"'=HYPERLINK(\"\"x\"\")\",2021-03-04 10:00:00,0:00:12.50\r\n"
              "\"a,1.jpg\",1,Ann\tLee,,,0:03:25\r\n");
    StringSink tsv;
    ASSERT_TRUE(t.T.exportView(tsv, ResultTable::Export::Tsv));
    // TSV has no byte order mark, no quoting and no apostrophe. The tab inside Ann's name becomes
    // a space, since it would otherwise start a new column.
    EXPECT_EQ(tsv.Text,
              "File Name\tSize\tArtist\tTitle\tDate Taken\tDuration\n"
              "b.jpg\t2048\tJ\xC3\xB6rg M\xC3\xBCller\t=HYPERLINK(\"x\")\t2021-03-04 10:00:00\t0:00:12.50\n"
              "a,1.jpg\t1\tAnn Lee\t\t\t0:03:25\n");
    StringSink json;
    ASSERT_TRUE(t.T.exportView(json, ResultTable::Export::JsonLines));
    const std::string lines = json.Text;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
    // Offset 1 is just after the opening brace, so the path is the first member, and b.jpg is the
    // first line as in the view.
    EXPECT_EQ(lines.find("\"path\":\"/p/b.jpg\""), 1u);

    EXPECT_EQ(ResultTable::exportFormatOf("photos.JSONL"), ResultTable::Export::JsonLines);
    EXPECT_EQ(ResultTable::exportFormatOf("a.tsv"), ResultTable::Export::Tsv);
    EXPECT_EQ(ResultTable::exportFormatOf("a.CSV"), ResultTable::Export::Csv);
    // The format comes from the extension in any case; a bare "csv" has no dot and so gives none.
    EXPECT_EQ(ResultTable::exportFormatOf("csv"), std::nullopt);
    EXPECT_EQ(ResultTable::exportFormatOf("a.txt"), std::nullopt);
}
