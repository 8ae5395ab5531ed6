#pragma once
#include <string>
#include <vector>

#include "analysis/meta.h"
#include "reports/sink.h"

// The text report: seven header lines, the sorted Info lines and a separator
// per record, line feeds only. False when a write failed. The Info lines come
// from the reading asked for; the raw one is the default.
bool writeTextReport(const std::vector<Meta>& records, Sink& out, Reading reading = Reading::Raw);

// The CSV report: header row and one row per record, through a 4096-byte
// buffer that is flushed at the end. False when a write or the flush failed.
// The summary is made from the reading asked for.
bool writeCsvReport(const std::vector<Meta>& records, Sink& out, Reading reading = Reading::Raw);

// One CSV field, bare or quoted by the report's quoting rules.
std::string csvField(const std::string& field);
