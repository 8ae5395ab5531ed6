#pragma once
#include <string>
#include <vector>

#include "analysis/meta.h"
#include "reports/sink.h"

// The text report: seven header lines, the sorted Info lines and a separator
// per record, line feeds only. False when a write failed.
bool writeTextReport(const std::vector<Meta>& records, Sink& out);

// The CSV report: header row and one row per record, through a 4096-byte
// buffer that is flushed at the end. False when a write or the flush failed.
bool writeCsvReport(const std::vector<Meta>& records, Sink& out);

// One CSV field, bare or quoted by the report's quoting rules.
std::string csvField(const std::string& field);
