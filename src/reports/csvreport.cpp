/*
 * Writes the fixed eight-column CSV report and holds the quoting rule that the column tables share
 * through csvField. CsvStream turns a record into a line in prepare and hands it to BufferedSink,
 * which passes bytes on in blocks. A failed write therefore shows only when a block goes out, and
 * finish must be called to send the last, partly filled one.
 */
#include "reports/writers.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "analysis/format.h"
#include "platform/text.h"

namespace {

// Collects output in 4096-byte pieces, as the report's buffer does.
class BufferedSink {
public:
    explicit BufferedSink(Sink& out) : out_(out) {}
    // Copies as much as fits, drains when the buffer is full and goes on, so a text longer than
    // the buffer is passed on in several blocks.
    void write(std::string_view s) {
        size_t done = 0;
        while (done < s.size()) {
            const size_t n = std::min(s.size() - done, sizeof buf_ - used_);
            std::memcpy(buf_ + used_, s.data() + done, n);
            used_ += n;
            done += n;
            if (used_ == sizeof buf_) drain();
        }
    }
    bool ok() const { return ok_; }
    bool flush() {
        drain();
        return ok_ && out_.flush();
    }

private:
    void drain() {
        // The count is reset even after a failure. Otherwise a full buffer would leave no room,
        // and the loop in write would never end.
        if (used_ > 0 && ok_) ok_ = out_.write(buf_, used_);
        used_ = 0;
    }
    Sink& out_;
    char buf_[4096];
    size_t used_ = 0;
    bool ok_ = true;
};

bool needsQuotes(std::string_view f) {
    // A plain loop: find_first_of searched the four characters once per byte.
    for (const char c : f)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    // A field that starts with white space is quoted too, since some readers trim unquoted fields.
    char32_t cp;
    if (platform::decodeUtf8(f, 0, cp) != 0 && platform::isUnicodeSpace(cp)) return true;
    return f == "\\.";
}

// Appends one field as csvField returns it, without a string of its own.
void appendCsvField(std::string& out, std::string_view field) {
    if (field.empty() || !needsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        // A quote inside the field is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string csvField(const std::string& field) {
    std::string out;
    appendCsvField(out, field);
    return out;
}

namespace {

class CsvStream final : public ReportStream {
public:
    // The title line goes into the buffer only, so a sink that can't be written isn't noticed yet.
    CsvStream(Sink& out, Reading reading) : buf_(out), reading_(reading) {
        buf_.write("File Name,Path,Size,Modified,Type,MIME,Metadata Summary,Status\n");
    }
    void prepare(const Meta& m, std::string& out) const override {
        for (const std::string* f : {&m.Name, &m.Path, &m.Size, &m.Modified, &m.Type, &m.MIME}) {
            appendCsvField(out, *f);
            out += ',';
        }
        // The Status column stays "Error" for whoever filters on it; the
        // summary of such a record has nothing else to say.
        std::string summary;
        if (reading_ == Reading::Decoded && !m.Error.empty()) {
            summary += "Error=";
            summary += m.Error;
        } else if (reading_ == Reading::Decoded) {
            appendReadableSummaryMeta(summary, m.Decoded);
        } else {
            appendSummaryMeta(summary, infoOf(m, reading_));
        }
        appendCsvField(out, summary);
        out += ',';
        appendCsvField(out, m.Status);
        out += '\n';
    }
    // True means no block has failed so far, not that this line has reached the sink.
    bool addPrepared(const Meta&, std::string_view prepared) override {
        buf_.write(prepared);
        return buf_.ok();
    }
    bool finish() override { return buf_.flush(); }

private:
    BufferedSink buf_;
    const Reading reading_;
};

}  // namespace

std::unique_ptr<ReportStream> csvReportStream(Sink& out, Reading reading) {
    return std::make_unique<CsvStream>(out, reading);
}

bool writeCsvReport(const std::vector<Meta>& records, Sink& out, Reading reading) {
    const auto stream = csvReportStream(out, reading);
    // The loop doesn't look at the result of add; a failed write stays recorded in the buffer and
    // comes out of finish.
    for (const Meta& m : records) stream->add(m);
    return stream->finish();
}
