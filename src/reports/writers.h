#pragma once
#include <memory>
#include <string>
#include <vector>

#include "analysis/meta.h"
#include "reports/sink.h"

// A report written record by record as the records arrive, so that a run over
// millions of files holds none of them past its place in the output. add()
// takes the records in order, finish() ends the report once; both return false
// when a write failed, after which add() writes nothing more.
class ReportStream {
public:
    virtual ~ReportStream() = default;
    virtual bool add(const Meta& m) = 0;
    virtual bool finish() = 0;
};

// The text report: seven header lines, the sorted Info lines and a separator
// per record, line feeds only. The Info lines come from the reading asked for;
// the readable one also names the reason of an Error record.
std::unique_ptr<ReportStream> textReportStream(Sink& out, Reading reading = Reading::Raw);

// The CSV report: header row and one row per record, through a 4096-byte
// buffer. The summary is made from the reading asked for; in the readable one
// an Error record's summary is its reason.
std::unique_ptr<ReportStream> csvReportStream(Sink& out, Reading reading = Reading::Raw);

// JSON Lines (jsonreport.h): one line per record, flushed as it is written.
std::unique_ptr<ReportStream> jsonReportStream(Sink& out);

// The whole report of a list of records, as the streams above write it.
bool writeTextReport(const std::vector<Meta>& records, Sink& out, Reading reading = Reading::Raw);
bool writeCsvReport(const std::vector<Meta>& records, Sink& out, Reading reading = Reading::Raw);

// One CSV field, bare or quoted by the report's quoting rules.
std::string csvField(const std::string& field);
