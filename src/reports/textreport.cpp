#include "reports/writers.h"

bool writeTextReport(const std::vector<Meta>& records, Sink& out) {
    static const std::string separator = std::string(40, '-') + "\n";
    std::string text;
    for (const Meta& m : records) {
        text.clear();
        // Values are appended with their length: a NUL inside one is kept.
        text += "FILE: " + m.Name + "\n";
        text += "PATH: " + m.Path + "\n";
        text += "TYPE: " + m.Type + "\n";
        text += "MIME: " + m.MIME + "\n";
        text += "SIZE: " + m.Size + "\n";
        text += "MODIFIED: " + m.Modified + "\n";
        text += "STATUS: " + m.Status + "\n";
        for (const auto& [key, value] : m.Info) text += key + ": " + value + "\n";
        text += separator;
        if (!out.write(text)) return false;
    }
    return out.flush();
}
