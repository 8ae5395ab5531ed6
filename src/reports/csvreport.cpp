#include "reports/writers.h"

#include <algorithm>
#include <cstring>

#include "analysis/format.h"
#include "platform/text.h"

namespace {

// Collects output in 4096-byte pieces, as the report's buffer does.
class BufferedSink {
public:
    explicit BufferedSink(Sink& out) : out_(out) {}
    void write(const std::string& s) {
        size_t done = 0;
        while (done < s.size()) {
            const size_t n = std::min(s.size() - done, sizeof buf_ - used_);
            std::memcpy(buf_ + used_, s.data() + done, n);
            used_ += n;
            done += n;
            if (used_ == sizeof buf_) drain();
        }
    }
    bool flush() {
        drain();
        return ok_ && out_.flush();
    }

private:
    void drain() {
        if (used_ > 0 && ok_) ok_ = out_.write(buf_, used_);
        used_ = 0;
    }
    Sink& out_;
    char buf_[4096];
    size_t used_ = 0;
    bool ok_ = true;
};

bool needsQuotes(const std::string& f) {
    if (f.find_first_of(",\"\r\n") != std::string::npos) return true;
    char32_t cp;
    if (platform::decodeUtf8(f, 0, cp) != 0 && platform::isUnicodeSpace(cp)) return true;
    return f == "\\.";
}

}  // namespace

std::string csvField(const std::string& field) {
    if (field.empty() || !needsQuotes(field)) return field;
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

bool writeCsvReport(const std::vector<Meta>& records, Sink& out, Reading reading) {
    BufferedSink buf(out);
    buf.write("File Name,Path,Size,Modified,Type,MIME,Metadata Summary,Status\n");
    std::string row;
    for (const Meta& m : records) {
        row.clear();
        for (const std::string* f : {&m.Name, &m.Path, &m.Size, &m.Modified, &m.Type, &m.MIME}) {
            row += csvField(*f);
            row += ',';
        }
        row += csvField(summaryMeta(infoOf(m, reading)));
        row += ',';
        row += csvField(m.Status);
        row += '\n';
        buf.write(row);
    }
    return buf.flush();
}
