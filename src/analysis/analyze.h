#pragma once
#include <functional>
#include <string>

#include "analysis/meta.h"

// Hooks through which the run reports to a front end: the window rebuilds its
// table and sets its status line; the command-line front end needs neither.
extern std::function<void()> onMetasChanged;
extern std::function<void(const std::string&)> onStatus;

// Sorts the queue, rebuilds metas with one record per queued path, refreshes
// the table and sets the status line.
void analyzeAll();

// The complete record of one file. Expected failures (no attributes, cannot be
// opened or read) are reported in Status; anything else throws.
Meta analyzeFile(const std::string& p);

// What analyzeAll calls for each path: analyzeFile, replaceable so that tests
// can make one file's analysis throw.
extern Meta (*fileAnalyzer)(const std::string& p);

// The 16-byte head and the extension choose the family (exposed for tests).
enum class Family { JPEG, PNG, PDF, MP3, RIFF, ZIP, Other };
Family recognise(const unsigned char* head, size_t n, const std::string& ext);

// Two lower-case hexadecimal digits per byte, no separators.
std::string hexSignature(const unsigned char* head, size_t n);
