#pragma once
#include <cstdint>
#include <string>

#include "extractors/info.h"

// "%d B" below 1024, else "%.2f %cB" with 1024-based units up to EB.
std::string fmtBytes(int64_t n);
// Type name of an extension (with its dot, any letter case, or empty).
std::string typeName(const std::string& ext);
// The one-line summary of the thirteen summary keys, or "Basic file metadata only".
std::string summaryMeta(const Info& info);
// The same summary appended to out, for a writer that reuses one buffer.
void appendSummaryMeta(std::string& out, const Info& info);
// The summary of a readable reading: its signed GPS Position in place of
// the unsigned latitude and longitude, where it has one.
void appendReadableSummaryMeta(std::string& out, const Info& info);
