/*
 * Checks the report writers against exact expected text, and the sinks they write to against
 * faults. Hand-made records go through the text, CSV and JSON writers into a StringSink, or into a
 * sink that refuses writes after a set number of bytes. The whole-report functions are also
 * compared with a stream that is fed one record at a time. The BackgroundSink tests follow the
 * order write or take, then finish with a last step, then wait; the result, the target's text and
 * the failure reason are read after wait has returned.
 */
#include <gtest/gtest.h>

#include <cerrno>
#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/file.h"
#include "reports/backgroundsink.h"
#include "reports/jsonreport.h"
#include "reports/writers.h"

namespace {

// Fills the fixed fields with the same values each time, so tests differ in name, path and info.
// The info goes into the exact record; Decoded stays empty.
Meta record(const std::string& name, const std::string& path, Info info) {
    Meta m;
    m.Name = name, m.Path = path, m.Type = "JPEG image", m.MIME = "image/jpeg";
    m.Size = "1.12 KB", m.Modified = "2024-01-02 03:04:05", m.Info = std::move(info), m.Status = "OK";
    return m;
}

// Leaves type, MIME, size and time empty, which is why the expected reports show bare labels or
// adjacent commas for such a record.
Meta errorRecord(const std::string& name, const std::string& path) {
    Meta m;
    m.Name = name, m.Path = path, m.Status = "Error";
    return m;
}

std::string textOf(const std::vector<Meta>& records) {
    StringSink out;
    EXPECT_TRUE(writeTextReport(records, out));
    return out.Text;
}

std::string csvOf(const std::vector<Meta>& records) {
    StringSink out;
    EXPECT_TRUE(writeCsvReport(records, out));
    return out.Text;
}

const std::string separator(40, '-');

// Accepts the first failingAfter bytes, then fails every write.
class FailingSink final : public Sink {
public:
    explicit FailingSink(size_t failingAfter) : left_(failingAfter) {}
    bool write(const char*, size_t len) override {
        // A write that does not fit is refused whole and uses up none of the allowance.
        if (len > left_) return false;
        left_ -= len;
        return true;
    }

private:
    size_t left_;
};

}  // namespace

TEST(TextReport, HeaderLinesSortedInfoAndSeparator) {
    const std::string got = textOf({
        record("a.jpg", "/d/a.jpg",
               {{"Title", "T"}, {"Album", "Al"}, {"Artist", "Ar"}, {"apple", "x"}, {"Zebra", "multi\nline"}}),
        errorRecord("gone.txt", "/d/gone.txt"),
        record("e.bin", "/d/e.bin", {{"File Signature", ""}}),
    });
    // The info lines sort by byte value, so capitals come before small letters: Zebra stands ahead
    // of apple. A line break inside a value is written as it is, and an empty value still gets its
    // line.
    const std::string want =
        "FILE: a.jpg\nPATH: /d/a.jpg\nTYPE: JPEG image\nMIME: image/jpeg\nSIZE: 1.12 KB\n"
        "MODIFIED: 2024-01-02 03:04:05\nSTATUS: OK\n"
        "Album: Al\nArtist: Ar\nTitle: T\nZebra: multi\nline\napple: x\n" +
        separator + "\n" + "FILE: gone.txt\nPATH: /d/gone.txt\nTYPE: \nMIME: \nSIZE: \nMODIFIED: \nSTATUS: Error\n" +
        separator + "\n" +
        "FILE: e.bin\nPATH: /d/e.bin\nTYPE: JPEG image\nMIME: image/jpeg\nSIZE: 1.12 KB\n"
        "MODIFIED: 2024-01-02 03:04:05\nSTATUS: OK\nFile Signature: \n" +
        separator + "\n";
    EXPECT_EQ(got, want);
}

TEST(TextReport, ValuesKeepEveryByteAndNothingForNoRecords) {
    EXPECT_EQ(textOf({}), "");
    // The explicit lengths keep the text from ending at the NUL: 8 bytes for the value, and 18 for
    // the whole line, which is 9 for the label, 8 for the value and 1 for the line break.
    const std::string got = textOf({record("n", "/n", {{"Comment", std::string("eng\0text", 8)}})});
    EXPECT_NE(got.find(std::string("Comment: eng\0text\n", 18)), std::string::npos);
}

TEST(CsvReport, HeaderRowsAndQuoting) {
    Meta noExt = errorRecord("README", "/d/README");
    noExt.Type = " file";
    const std::string got = csvOf({
        record("a,b.jpg", "/d/a,b.jpg", {{"Title", "say \"hi\", then"}, {"Artist", "x"}}),
        errorRecord("gone.txt", "/d/gone.txt"),
        noExt,
    });
    // The summary joins its pairs with "; " and puts Title before Artist, unlike the sorted text
    // report. It is quoted as one field, with inner quotes doubled. A record without metadata gets
    // a fixed phrase there instead of an empty field.
    const std::string want =
        "File Name,Path,Size,Modified,Type,MIME,Metadata Summary,Status\n"
        "\"a,b.jpg\",\"/d/a,b.jpg\",1.12 KB,2024-01-02 03:04:05,JPEG image,image/jpeg,"
        "\"Title=say \"\"hi\"\", then; Artist=x\",OK\n"
        "gone.txt,/d/gone.txt,,,,,Basic file metadata only,Error\n"
        "README,/d/README,,,\" file\",,Basic file metadata only,Error\n";
    EXPECT_EQ(got, want);
}

TEST(CsvField, QuotingRules) {
    // Quotes are needed for a comma, a quote, a line break or white space in front, including
    // Unicode spaces in valid UTF-8. Trailing space needs none, and a backslash with a dot needs
    // them just when it is the entire field.
    const struct {
        std::string In, Out;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"text/html; charset=utf-8", "text/html; charset=utf-8"},
        {"Title=A; Artist=B", "Title=A; Artist=B"},
        {"a\nb", "\"a\nb\""},
        {"a\rb", "\"a\rb\""},
        {"q\"q", "\"q\"\"q\""},
        {" lead", "\" lead\""},
        {"\tlead", "\"\tlead\""},
        {"\xC2\xA0lead", "\"\xC2\xA0lead\""},    // U+00A0
        {"\xC2\x85lead", "\"\xC2\x85lead\""},    // U+0085
        {"\xE3\x80\x80x", "\"\xE3\x80\x80x\""},  // U+3000
        {"\xA0lead", "\xA0lead"},                // not a valid character: bare
        {"trail ", "trail "},
        {"\\.", "\"\\.\""},
        {"\\.x", "\\.x"},
        {".\\", ".\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(csvField(c.In), c.Out) << c.In;
}

TEST(CsvReport, LargeReportCrossesTheBufferIntact) {
    std::vector<Meta> many;
    for (int i = 0; i < 500; ++i) many.push_back(record("f" + std::to_string(i), "/d/f" + std::to_string(i), {}));
    const std::string got = csvOf(many);
    // A row takes about 90 bytes, so 500 of them come to some 45000, far beyond the 12288 asked
    // for here.
    EXPECT_GT(got.size(), 3 * 4096u);
    EXPECT_TRUE(got.ends_with(
        "\nf499,/d/f499,1.12 KB,2024-01-02 03:04:05,JPEG image,image/jpeg,Basic file metadata only,OK\n"));
    size_t rows = 0;
    for (char c : got) rows += c == '\n';
    // One header and 500 records; no value here holds a line break, so a lost or doubled row
    // changes the count.
    EXPECT_EQ(rows, 501u);
}

TEST(Reports, AFailedWriteIsReportedAsFailure) {
    std::vector<Meta> many;
    for (int i = 0; i < 100; ++i) many.push_back(record("f", "/d/f", {}));
    // The first two sinks run out in the middle of 100 records. The third cannot even hold the
    // header, but a single record is small enough to stay buffered until the end, so the result of
    // the last flush has to count as well.
    FailingSink textOut(1000), csvOut(1000), csvTiny(10);
    EXPECT_FALSE(writeTextReport(many, textOut));
    EXPECT_FALSE(writeCsvReport(many, csvOut));
    EXPECT_FALSE(writeCsvReport({record("f", "/d/f", {})}, csvTiny));  // fails only at the final flush
}

TEST(Reports, OnlyTheReadableReadingNamesTheReasonOfAnError) {
    Meta failed = errorRecord("a.txt", "/d/a.txt");
    failed.Error = "access denied";
    // The default reading must give the same bytes whether or not the record has a reason.
    EXPECT_EQ(textOf({failed}), textOf({errorRecord("a.txt", "/d/a.txt")}));
    EXPECT_EQ(csvOf({failed}), csvOf({errorRecord("a.txt", "/d/a.txt")}));
    StringSink text, csv;
    ASSERT_TRUE(writeTextReport({failed}, text, Reading::Decoded));
    ASSERT_TRUE(writeCsvReport({failed}, csv, Reading::Decoded));
    EXPECT_EQ(text.Text,
              "FILE: a.txt\nPATH: /d/a.txt\nTYPE: \nMIME: \nSIZE: \nMODIFIED: \nSTATUS: Error\n"
              "ERROR: access denied\n" +
                  separator + "\n");
    // In the decoded CSV the reason takes the place of the summary.
    EXPECT_TRUE(csv.Text.ends_with("\na.txt,/d/a.txt,,,,,Error=access denied,Error\n")) << csv.Text;
}

TEST(Reports, AStreamFedRecordByRecordWritesTheWholeReport) {
    std::vector<Meta> many;
    // Title lengths run from 0 to 89, so record ends fall at varying offsets in whatever buffer
    // lies between.
    for (int i = 0; i < 3000; ++i)
        many.push_back(
            record("f" + std::to_string(i), "/d/f" + std::to_string(i), {{"Title", std::string(i % 90, 't')}}));
    for (const Reading reading : {Reading::Raw, Reading::Decoded}) {
        StringSink whole, streamed;
        ASSERT_TRUE(writeTextReport(many, whole, reading));
        const auto stream = textReportStream(streamed, reading);
        for (const Meta& m : many) ASSERT_TRUE(stream->add(m));
        ASSERT_TRUE(stream->finish());
        EXPECT_EQ(streamed.Text, whole.Text);
    }
    // A stream that failed stays failed: nothing after the fault is written.
    FailingSink out(70000);
    const auto stream = textReportStream(out);
    size_t accepted = 0;
    for (const Meta& m : many) accepted += stream->add(m);
    EXPECT_LT(accepted, many.size());
    EXPECT_FALSE(stream->finish());
}

TEST(JsonReport, TimesOutsideTheYearsZeroTo9999HaveNoDate) {
    Meta m = record("a", "/d/a", {});
    // Near the ends of the 64-bit range, and the first day of the year 10000.
    for (const platform::UnixTime t : {INT64_C(67768036191676799), INT64_C(-67768040609740800),
                                       INT64_C(253402300800) + 86400, INT64_MAX, INT64_MIN}) {
        m.ModifiedAt = t;
        EXPECT_NE(jsonRecord(m).find("\"modified\":null,"), std::string::npos) << t;
    }
    // One second past the signed 32-bit range. The instant is 19 January 2038 in UTC, and checking
    // no further than the month keeps the test independent of the time zone.
    m.ModifiedAt = INT64_C(2147483648);
    EXPECT_NE(jsonRecord(m).find("\"modified\":\"2038-01-"), std::string::npos) << jsonRecord(m);
}

TEST(JsonReport, AnErrorRecordCarriesItsReason) {
    Meta m = errorRecord("a", "/d/a");
    // Without a reason the key is left out altogether. The search is for the lower-case key in
    // quotes, so the status value "Error" does not match it.
    EXPECT_EQ(jsonRecord(m).find("\"error\""), std::string::npos);
    m.Error = "no such file";
    EXPECT_NE(jsonRecord(m).find(",\"status\":\"Error\",\"error\":\"no such file\","), std::string::npos)
        << jsonRecord(m);
}

TEST(BackgroundSink, PassesEveryByteOnInOrderThenRunsTheLastStep) {
    StringSink out;
    BackgroundSink pieces(out);
    const std::string line(1000, 'x');
    // Flushed lines are held: nobody reads the target before the end.
    ASSERT_TRUE(pieces.write(line) && pieces.flush());
    std::string want = line;
    for (int i = 0; i < 200; ++i) {
        // Whole pieces handed over as buffers, between small writes.
        std::string chunk =
            i % 50 == 0 ? std::string(70 * 1000, static_cast<char>('a' + i % 26)) : std::to_string(i) + "\n";
        // Appended before the hand-over, so the expected text does not depend on what take leaves
        // in chunk.
        want += chunk;
        // Odd steps use take and even ones write, so the order must hold across both ways in.
        ASSERT_TRUE(i % 2 ? pieces.take(chunk) : pieces.write(chunk)) << i;
    }
    std::string seenByLast;
    // The last step must find the target complete, so it copies the text as it stands at that
    // moment. It captures locals by reference, which have to live until wait returns.
    pieces.finish([&] {
        seenByLast = out.Text;
        return true;
    });
    EXPECT_TRUE(pieces.wait());
    EXPECT_EQ(out.Text, want);
    EXPECT_EQ(seenByLast, want);
}

// Sets the system's error for this thread, as a failed write or sync would.
void failWith(int posixError, unsigned long windowsError) {
#ifdef _WIN32
    (void)posixError;
    SetLastError(windowsError);
#else
    (void)windowsError;
    errno = posixError;
#endif
}

// Fails every write, as a full disk does, once it holds limit bytes.
class FullDisk final : public Sink {
public:
    explicit FullDisk(size_t limit) : left_(limit) {}
    bool write(const char*, size_t len) override {
        if (len > left_) {
            // The error is set and turned into text at once, on the thread that runs this write,
            // before another call can change it.
            failWith(ENOSPC, 112);  // ERROR_DISK_FULL
            Reason = platform::lastErrorText();
            return false;
        }
        left_ -= len;
        return true;
    }
    std::string Reason;  // as the failing thread's error said it

private:
    size_t left_;
};

TEST(BackgroundSink, AFailedWriteStopsTheRestAndTellsItsOwnReason) {
    FullDisk full(100 * 1000);
    BackgroundSink pieces(full);
    bool lastRan = false;
    for (int i = 0; i < 10 && pieces.write(std::string(64 * 1024, 'y')); ++i) {
    }
    // Gives the test's own thread a different error from the sink's, so that a reason taken from
    // the wrong thread would show up below.
    failWith(0, 0);
    const std::string mine = platform::lastErrorText();
    pieces.finish([&] { return lastRan = true; });
    EXPECT_FALSE(pieces.wait());
    EXPECT_FALSE(lastRan);
    // Asked on the thread that failed, not of this thread's error.
    EXPECT_EQ(pieces.failure(), full.Reason);
    EXPECT_NE(pieces.failure(), mine);
    // The failure is lasting: the sink still refuses data after wait.
    EXPECT_FALSE(pieces.write("more"));

    // A failing last step (the commit) fails the whole.
    StringSink out;
    BackgroundSink committing(out);
    ASSERT_TRUE(committing.write("abc"));
    std::string commitReason;
    committing.finish([&] {
        failWith(EIO, 29);  // ERROR_WRITE_FAULT
        commitReason = platform::lastErrorText();
        return false;
    });
    EXPECT_FALSE(committing.wait());
    EXPECT_EQ(committing.failure(), commitReason);
    EXPECT_NE(commitReason, mine);
    // The bytes had already reached the target; it is the result of the last step alone that makes
    // wait return false.
    EXPECT_EQ(out.Text, "abc");
}
