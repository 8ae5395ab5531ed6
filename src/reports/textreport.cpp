#include <string_view>

#include "reports/writers.h"

namespace {

class TextStream final : public ReportStream {
public:
    TextStream(Sink& out, Reading reading) : out_(out), reading_(reading) {}
    bool add(const Meta& m) override {
        if (!ok_) return false;
        // Values are appended with their length: a NUL inside one is kept.
        line("FILE: ", m.Name);
        line("PATH: ", m.Path);
        line("TYPE: ", m.Type);
        line("MIME: ", m.MIME);
        line("SIZE: ", m.Size);
        line("MODIFIED: ", m.Modified);
        line("STATUS: ", m.Status);
        if (reading_ == Reading::Decoded && !m.Error.empty()) line("ERROR: ", m.Error);
        for (const auto& [key, value] : infoOf(m, reading_)) {
            text_ += key;
            line(": ", value);
        }
        text_ += separator;
        if (text_.size() >= piece) drain();
        return ok_;
    }
    bool finish() override {
        drain();
        return ok_ && out_.flush();
    }

private:
    // Straight into the piece: a concatenation would build a string per line.
    void line(std::string_view label, const std::string& value) {
        text_ += label;
        text_ += value;
        text_ += '\n';
    }
    void drain() {
        if (ok_ && !text_.empty()) ok_ = out_.write(text_);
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
