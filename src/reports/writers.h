#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/meta.h"
#include "reports/sink.h"

// A report written record by record as the records arrive, so that a run over
// millions of files holds none of them past its place in the output. add()
// takes the records in order, finish() ends the report once; both return false
// when a write failed, after which add() writes nothing more.
//
// A record's bytes depend on that record alone, so they are made in two steps:
// prepare() may run on any thread (the command line runs it on the worker that
// analysed the file), addPrepared() takes the records in order.
class ReportStream {
public:
    virtual ~ReportStream() = default;
    // Appends this report's bytes for m to out; touches no state of the stream.
    virtual void prepare(const Meta& m, std::string& out) const = 0;
    // m in its place, with what prepare() made of it.
    virtual bool addPrepared(const Meta& m, std::string_view prepared) = 0;
    virtual bool finish() = 0;
    // False when addPrepared() reads only the prepared bytes, so that the
    // record itself may be let go where it was made.
    virtual bool readsRecords() const { return false; }
    bool add(const Meta& m) {
        scratch_.clear();
        prepare(m, scratch_);
        return addPrepared(m, scratch_);
    }

private:
    std::string scratch_;  // kept from record to record, so that add() allocates once it has grown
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
