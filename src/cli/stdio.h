#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// The standard streams as the command line uses them; one POSIX and one
// Windows implementation.
enum class StdStream { Out, Err };

// Standard input, output and error carry bytes unchanged (on Windows they
// start in text mode, which turns every LF into CR LF).
void prepareStdio();

// Whether the stream is a terminal (on Windows: a console window).
bool isTerminal(StdStream s);

// Writes UTF-8 text to a terminal stream. On Windows this is the console's
// wide output, which shows every character whatever the code page; the text
// must hold whole characters only.
bool writeTerminal(StdStream s, std::string_view text);

// Opens a file by its UTF-8 name for reading in binary mode; pipes and
// devices too (a list can come from a process substitution).
std::FILE* openForReading(const std::string& path);
