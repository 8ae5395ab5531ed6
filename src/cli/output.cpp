/*
 * Writes to the standard streams, as plain bytes to a file or pipe and escaped to a terminal.
 * StdoutTarget settles which at construction; finish must follow the last write, because the
 * filter may still hold the start of a character.
 */
#include "cli/output.h"

#include <cstdio>

#include "cli/stdio.h"

StdoutTarget::StdoutTarget() : terminal_(isTerminal(StdStream::Out)) {}

bool StdoutTarget::write(const char* data, size_t len) {
    if (terminal_) return writeTerminal(StdStream::Out, filter_.feed(std::string_view(data, len)));
    return std::fwrite(data, 1, len, stdout) == len;
}

// ferror also reports a write that failed earlier, which a successful fflush would hide.
bool StdoutTarget::flush() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

bool StdoutTarget::finish() {
    if (terminal_) {
        const std::string rest = filter_.finish();
        if (!rest.empty() && !writeTerminal(StdStream::Out, rest)) return false;
    }
    return flush();
}

bool printOut(const std::string& text) {
    StdoutTarget out;
    return out.write(text) && out.finish();
}

void warn(const std::string& message) {
    const std::string line = "quorvath-cli: " + message + "\n";
    if (isTerminal(StdStream::Err)) {
        writeTerminal(StdStream::Err, escapeForTerminal(line));
    } else {
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    std::fflush(stderr);
}
