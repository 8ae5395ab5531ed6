#pragma once
#include <string>
#include <string_view>

// Makes text safe to show on a terminal: control characters other than line
// feed and tab (C0, DEL, C1) and bytes that are not UTF-8 are shown as \xNN,
// one per byte, so a file's name or value can neither move the cursor, set
// the title nor erase lines. A character split between two calls is held
// back until it is complete.
class TerminalFilter {
public:
    std::string feed(std::string_view data);
    // What is held back, escaped: the end of the output.
    std::string finish();

private:
    std::string pending_;
};

// The whole of text through a fresh filter.
std::string escapeForTerminal(std::string_view text);
