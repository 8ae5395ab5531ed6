#include "app/pane.h"

std::string paneText(const Meta& m, Reading reading) {
    std::string text = "Metadata:\r\n";
    // Info is an ordered map of std::string: its keys come in byte order.
    for (const auto& [key, value] : infoOf(m, reading)) text += key + ": " + value + "\r\n";
    text += "\r\nFile: " + m.Name + "\r\nPath: " + m.Path + "\r\nType: " + m.Type + "\r\nMIME: " + m.MIME +
            "\r\nSize: " + m.Size + "\r\nModified: " + m.Modified + "\r\nStatus: " + m.Status + "\r\n";
    // Why the file could not be read, beside its status.
    if (!m.Error.empty()) text += "Error: " + m.Error + "\r\n";
    return text;
}
