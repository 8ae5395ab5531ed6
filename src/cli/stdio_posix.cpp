/*
 * Implements the stream helpers on plain stdio: POSIX has no text mode to switch off, and a
 * terminal is written like any other stream.
 */
#include "cli/stdio.h"

#include <unistd.h>

namespace {

std::FILE* streamOf(StdStream s) { return s == StdStream::Out ? stdout : stderr; }

}  // namespace

void prepareStdio() {}

bool isTerminal(StdStream s) { return isatty(fileno(streamOf(s))) == 1; }

bool writeTerminal(StdStream s, std::string_view text) {
    std::FILE* f = streamOf(s);
    return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

std::FILE* openForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }
