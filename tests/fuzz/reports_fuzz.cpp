/*
 * Decodes the input into fault settings, a reading and a list of records, then runs both report
 * writers over those records twice. The first run goes to a StringSink, and the text it gathers is
 * split back into fields or lines and compared with values rebuilt from the records. The second
 * goes to a FailingSink, whose own flag must be the opposite of what the writer returned. The
 * settings are consumed before the records, so changing that order gives saved inputs another
 * meaning.
 */
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/format.h"
#include "reports/writers.h"

// The text and CSV reports, in either reading, over records decoded from the
// input: any bytes in any field, key or value, an error reason or none. Both writers report every failed write or
// flush, the CSV report reads back to the same rows and fields, and the text report to the same lines wherever no value
// holds a line break.
namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Both loops also stop once the input is used up, since the provider then yields only empty
// strings and lowest values; a short input therefore gives fewer records than count.
std::vector<Meta> decodeRecords(FuzzedDataProvider& in) {
    std::vector<Meta> records;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, 64);
    for (size_t r = 0; r < count && in.remaining_bytes() > 0; ++r) {
        Meta m;
        for (std::string* f : {&m.Path, &m.Name, &m.Type, &m.MIME, &m.Size, &m.Modified, &m.Status})
            *f = in.ConsumeRandomLengthString(256);
        const size_t keys = in.ConsumeIntegralInRange<size_t>(0, 16);
        for (size_t k = 0; k < keys && in.remaining_bytes() > 0; ++k) {
            // A key drawn twice in one record overwrites its earlier values, so a record can hold
            // fewer entries than keys.
            std::string key = in.ConsumeRandomLengthString(32);
            m.Info[key] = in.ConsumeRandomLengthString(4096);
            m.Decoded[key] = in.ConsumeBool() ? m.Info[key] : in.ConsumeRandomLengthString(4096);
        }
        if (in.ConsumeBool()) m.Error = in.ConsumeRandomLengthString(64);
        records.push_back(std::move(m));
    }
    return records;
}

// Collects what it is given, and fails the write numbered failAt (from 0) and
// every one after it, or only the flush.
class FailingSink final : public Sink {
public:
    FailingSink(long failAt, bool failFlush) : failAt_(failAt), failFlush_(failFlush) {}
    bool write(const char* data, size_t len) override {
        // The count rises only when failAt_ is not negative, so -1 never fails a write. With
        // failAt_ 2, writes 0 and 1 are kept and the third fails, as does each later one.
        if (failAt_ >= 0 && writes_++ >= failAt_) {
            failed_ = true;
            return false;
        }
        Text.append(data, len);
        return true;
    }
    bool flush() override {
        if (failFlush_) failed_ = true;
        return !failFlush_;
    }
    bool failed() const { return failed_; }
    std::string Text;

private:
    long failAt_;
    long writes_ = 0;
    bool failFlush_;
    bool failed_ = false;
};

// A small CSV reader: quoted fields with doubled quotes, rows ending in a line
// feed. False when the text is not well formed by those rules.
bool readCsv(const std::string& text, std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> row;
    std::string field;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) return false;
                if (text[i] == '"') {
                    // For example, "a""b",c and a line feed read back as one row of two fields,
                    // a"b and c.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\n') {
                // A quote or carriage return may stand only inside a quoted field; in a bare one
                // it makes the text malformed.
                if (text[i] == '"' || text[i] == '\r') return false;
                field += text[i++];
            }
        }
        if (i >= text.size()) return false;  // every row ends in a line feed
        row.push_back(std::move(field));
        field.clear();
        if (text[i++] == '\n') {
            rows.push_back(std::move(row));
            row.clear();
        }
    }
    // Text that ends right after a comma leaves a row without its line feed and is refused; empty
    // text passes with no rows.
    return row.empty();
}

void checkCsv(const std::vector<Meta>& records, const std::string& text, Reading reading) {
    std::vector<std::vector<std::string>> rows;
    if (!readCsv(text, rows)) fail("the CSV report does not read back");
    // The extra row is the header. This count also keeps rows[0] and rows[r + 1] in range, as
    // empty text gives no rows.
    if (rows.size() != records.size() + 1) fail("the CSV report has another number of rows than records");
    if (rows[0].size() != 8) fail("the CSV header has not 8 fields");
    for (size_t r = 0; r < records.size(); ++r) {
        const Meta& m = records[r];
        // Only the decoded reading puts the error in place of the summary; the raw one ignores it.
        const bool reason = reading == Reading::Decoded && !m.Error.empty();
        std::string summary;
        if (reason)
            summary = "Error=" + m.Error;
        else if (reading == Reading::Decoded)
            appendReadableSummaryMeta(summary, infoOf(m, reading));  // the signed GPS Position
        else
            summary = summaryMeta(infoOf(m, reading));
        const std::vector<std::string> want = {m.Name, m.Path, m.Size, m.Modified, m.Type, m.MIME, summary, m.Status};
        if (rows[r + 1] != want) fail("a CSV row reads back to other fields than its record's");
    }
}

bool hasLineBreak(const Meta& m, Reading reading) {
    for (const std::string* f : {&m.Path, &m.Name, &m.Type, &m.MIME, &m.Size, &m.Modified, &m.Status, &m.Error})
        if (f->find('\n') != std::string::npos) return true;
    for (const auto& [k, v] : infoOf(m, reading))
        if (k.find('\n') != std::string::npos || v.find('\n') != std::string::npos) return true;
    return false;
}

void checkText(const std::vector<Meta>& records, const std::string& text, Reading reading) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start != text.size()) fail("the text report does not end with a line feed");
    // One line break in any record drops the line comparison for the whole report, since the lines
    // after it no longer match up; the final line feed was checked before this.
    for (const Meta& m : records)
        if (hasLineBreak(m, reading)) return;
    size_t l = 0;
    auto expect = [&](const std::string& line) {
        if (l >= lines.size() || lines[l] != line) fail("a line of the text report is not its record's");
        ++l;
    };
    for (const Meta& m : records) {
        expect("FILE: " + m.Name);
        expect("PATH: " + m.Path);
        expect("TYPE: " + m.Type);
        expect("MIME: " + m.MIME);
        expect("SIZE: " + m.Size);
        expect("MODIFIED: " + m.Modified);
        expect("STATUS: " + m.Status);
        if (reading == Reading::Decoded && !m.Error.empty()) expect("ERROR: " + m.Error);
        for (const auto& [k, v] : infoOf(m, reading)) expect(k + ": " + v);
        expect(std::string(40, '-'));
    }
    // A record with no error and two info entries takes 7 + 2 + 1 = 10 lines; with no records the
    // report must be empty.
    if (l != lines.size()) fail("the text report has lines after its records");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const long failAt = in.ConsumeIntegralInRange<long>(-1, 8);
    const bool failFlush = in.ConsumeBool();
    const Reading reading = in.ConsumeBool() ? Reading::Decoded : Reading::Raw;
    const std::vector<Meta> records = decodeRecords(in);

    StringSink text;
    if (!writeTextReport(records, text, reading)) fail("the text report failed on a sink that cannot fail");
    checkText(records, text.Text, reading);
    StringSink csv;
    if (!writeCsvReport(records, csv, reading)) fail("the CSV report failed on a sink that cannot fail");
    checkCsv(records, csv.Text, reading);

    // A failure anywhere is reported, and only a failure is.
    FailingSink failingText(failAt, failFlush);
    // Equal values mean a mismatch: true with a failure hides it, and false without one invents
    // it. When failAt lies past the last write and the flush works, the writer must return true.
    if (writeTextReport(records, failingText, reading) == failingText.failed()) fail("the text report hid a failure");
    FailingSink failingCsv(failAt, failFlush);
    if (writeCsvReport(records, failingCsv, reading) == failingCsv.failed()) fail("the CSV report hid a failure");
    return 0;
}
