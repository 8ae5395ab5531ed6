/*
 * Reduces a run to one summary and renders it as JSON or as plain text. The stream feeds each
 * record into a RunSummary as it arrives and writes nothing until finish(), which renders the
 * result with summaryJson, writes it and flushes. summaryText lays out the same RunSummaryResult
 * for reading. Both walk the groups in index order, with revealGroupNames, Groups and OtherValues
 * sharing that index.
 */
#include "reports/summaryreport.h"

#include "analysis/session.h"
#include "reports/jsonstring.h"

namespace {

// name goes out unescaped, so it must be text that needs no JSON escaping. The path is written
// losslessly, while ill-formed bytes in value and key are replaced.
void appendDate(std::string& out, const char* name, const RevealedDate& d) {
    out += '"';
    out += name;
    out += "\": {\"value\": ";
    appendJsonString(out, d.Value);
    out += ", \"key\": ";
    appendJsonString(out, d.Key);
    out += ", \"path\": ";
    appendJsonLossless(out, d.Path);
    out += '}';
}

class SummaryStream : public ReportStream {
public:
    explicit SummaryStream(Sink& out) : out_(out) {}
    void prepare(const Meta&, std::string&) const override {}
    bool addPrepared(const Meta& m, std::string_view) override {
        summary_.add(m);
        return true;
    }
    // prepare() leaves its output empty and addPrepared() reads m itself, so a caller must keep
    // the record alive until its turn comes.
    bool readsRecords() const override { return true; }
    bool finish() override { return out_.write(summaryJson(summary_.result())) && out_.flush(); }

private:
    Sink& out_;
    RunSummary summary_;
};

std::string filesText(uint64_t n) { return groupThousands(n) + (n == 1 ? " file" : " files"); }

}  // namespace

std::string summaryJson(const RunSummaryResult& s) {
    std::string out = "{\"files\": " + std::to_string(s.Files) + ", \"groups\": {";
    for (size_t g = 0; g < revealGroupCount; ++g) {
        if (g) out += ", ";
        out += '"';
        out += revealGroupNames[g];
        out += "\": [";
        bool firstValue = true;
        for (const RevealedValue& v : s.Groups[g]) {
            if (!firstValue) out += ", ";
            firstValue = false;
            out += "{\"value\": ";
            appendJsonString(out, v.Value);
            out += ", \"keys\": [";
            for (size_t k = 0; k < v.Keys.size(); ++k) {
                if (k) out += ", ";
                appendJsonString(out, v.Keys[k]);
            }
            out += "], \"files\": " + std::to_string(v.Files) + '}';
        }
        out += ']';
    }
    out += '}';
    // Only where a group was bounded, so that an ordinary summary keeps its form.
    bool anyOthers = false;
    // The first non-zero count opens the object and later ones add a comma: counts 0, 5, 0, 2 give
    // one object with two members, 5 and 2. With all counts zero nothing is written, and the
    // closing brace below is skipped too.
    for (size_t g = 0; g < revealGroupCount; ++g) {
        if (s.OtherValues[g] == 0) continue;
        out += anyOthers ? ", \"" : ", \"other values\": {\"";
        anyOthers = true;
        out += revealGroupNames[g];
        out += "\": " + std::to_string(s.OtherValues[g]);
    }
    if (anyOthers) out += '}';
    out += ", \"dates\": {";
    if (s.Earliest) appendDate(out, "earliest", *s.Earliest);
    // The comma depends on both dates, so a single date or none still leaves valid JSON.
    if (s.Earliest && s.Latest) out += ", ";
    if (s.Latest) appendDate(out, "latest", *s.Latest);
    out += "}}\n";
    return out;
}

std::unique_ptr<ReportStream> summaryReportStream(Sink& out) { return std::make_unique<SummaryStream>(out); }

// Values, keys and paths are copied as they are, without the escaping of the JSON form. A value
// line reads "  Ann  (2 files; Artist, Author)", and a group with no values shows "(none)".
std::string summaryText(const RunSummaryResult& s) {
    std::string out = "Files: " + groupThousands(s.Files) + "\r\n";
    for (size_t g = 0; g < revealGroupCount; ++g) {
        out += "\r\n";
        out += revealGroupNames[g];
        out += "\r\n";
        if (s.Groups[g].empty()) out += "  (none)\r\n";
        for (const RevealedValue& v : s.Groups[g]) {
            out += "  " + v.Value + "  (" + filesText(v.Files) + "; ";
            for (size_t k = 0; k < v.Keys.size(); ++k) out += (k ? ", " : "") + v.Keys[k];
            out += ")\r\n";
        }
        if (s.OtherValues[g] != 0) out += "  other values: " + groupThousands(s.OtherValues[g]) + "\r\n";
    }
    out += "\r\nDates\r\n";
    if (!s.Earliest) out += "  (none)\r\n";
    if (s.Earliest)
        out += "  Earliest: " + s.Earliest->Value + "  (" + s.Earliest->Key + ", " + s.Earliest->Path + ")\r\n";
    if (s.Latest) out += "  Latest: " + s.Latest->Value + "  (" + s.Latest->Key + ", " + s.Latest->Path + ")\r\n";
    return out;
}
