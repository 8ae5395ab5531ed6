#include <string_view>

#include "reports/writers.h"

namespace {

class TextStream final : public ReportStream {
public:
    TextStream(Sink& out, Reading reading) : out_(out), reading_(reading) {}
    void prepare(const Meta& m, std::string& out) const override {
        // Values are appended with their length: a NUL inside one is kept.
        line(out, "FILE: ", m.Name);
        line(out, "PATH: ", m.Path);
        line(out, "TYPE: ", m.Type);
        line(out, "MIME: ", m.MIME);
        line(out, "SIZE: ", m.Size);
        line(out, "MODIFIED: ", m.Modified);
        line(out, "STATUS: ", m.Status);
        if (reading_ == Reading::Decoded && !m.Error.empty()) line(out, "ERROR: ", m.Error);
        for (const auto& [key, value] : infoOf(m, reading_)) {
            out += key;
            line(out, ": ", value);
        }
        out += separator;
    }
    bool addPrepared(const Meta&, std::string_view prepared) override {
        if (!ok_) return false;
        text_ += prepared;
        if (text_.size() >= piece) drain();
        return ok_;
    }
    bool finish() override {
        drain();
        return ok_ && out_.flush();
    }

private:
    // Straight into the piece: a concatenation would build a string per line.
    static void line(std::string& out, std::string_view label, const std::string& value) {
        out += label;
        out += value;
        out += '\n';
    }
    void drain() {
        if (ok_ && !text_.empty()) ok_ = out_.take(text_);
        text_.clear();
    }
    // Records are gathered into pieces of some 64 KiB: one write per record
    // would cost a system call per file on a run over a large folder.
    static constexpr size_t piece = 64 * 1024;
    inline static const std::string separator = std::string(40, '-') + "\n";
    Sink& out_;
    const Reading reading_;
    std::string text_;
    bool ok_ = true;
};

}  // namespace

std::unique_ptr<ReportStream> textReportStream(Sink& out, Reading reading) {
    return std::make_unique<TextStream>(out, reading);
}

bool writeTextReport(const std::vector<Meta>& records, Sink& out, Reading reading) {
    const auto stream = textReportStream(out, reading);
    for (const Meta& m : records)
        if (!stream->add(m)) return false;
    return stream->finish();
}
