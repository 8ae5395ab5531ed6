#include "reports/writers.h"

bool writeTextReport(const std::vector<Meta>& records, Sink& out, Reading reading) {
    static const std::string separator = std::string(40, '-') + "\n";
    // Records are gathered into pieces of some 64 KiB: one write per record
    // would cost a system call per file on a run over a large folder.
    constexpr size_t piece = 64 * 1024;
    std::string text;
    for (const Meta& m : records) {
        // Values are appended with their length: a NUL inside one is kept.
        text += "FILE: " + m.Name + "\n";
        text += "PATH: " + m.Path + "\n";
        text += "TYPE: " + m.Type + "\n";
        text += "MIME: " + m.MIME + "\n";
        text += "SIZE: " + m.Size + "\n";
        text += "MODIFIED: " + m.Modified + "\n";
        text += "STATUS: " + m.Status + "\n";
        for (const auto& [key, value] : infoOf(m, reading)) text += key + ": " + value + "\n";
        text += separator;
        if (text.size() >= piece) {
            if (!out.write(text)) return false;
            text.clear();
        }
    }
    if (!text.empty() && !out.write(text)) return false;
    return out.flush();
}
