#pragma once
#include <string>

#include "cli/terminal.h"
#include "reports/sink.h"

// Standard output as a report target: the exact bytes to a file or a pipe;
// on a terminal, control characters escaped (and on Windows the console's
// wide output).
class StdoutTarget final : public Sink {
public:
    StdoutTarget();
    using Sink::write;
    bool write(const char* data, size_t len) override;
    bool flush() override;
    // Shows what the terminal filter holds back; call once at the end.
    bool finish();

private:
    bool terminal_;
    TerminalFilter filter_;
};

// Writes text to standard output as StdoutTarget does (help, version).
bool printOut(const std::string& text);

// "quorvath-cli: MESSAGE" and a line feed on standard error, escaped as on
// standard output when standard error is a terminal.
void warn(const std::string& message);
