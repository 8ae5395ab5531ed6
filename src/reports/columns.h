#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/meta.h"
#include "reports/sink.h"
#include "reports/writers.h"

// A column of a table of records: a fact of the file (its name, size, ...)
// or one key of a reading. The window's table, its Export View and the
// command line's --columns all speak of columns this way.
struct Column {
    enum class Fact { Name, Path, Size, Modified, Type, MIME, Metadata, Status, Error, Key };
    Fact Is = Fact::Key;
    std::string Key;  // for Fact::Key: the key, or a combined column ("Dimensions")
    bool operator==(const Column&) const = default;
};

// How a column's values compare and export: each kind as what it is.
enum class ValueKind { Text, Number, Size, Duration, Date };

// The file facts, in the table's default order.
std::vector<Column> defaultColumns();
// The title the table and an export show.
std::string columnTitle(const Column& c);
// A fact by its title or its short name ("Name", "size", "MIME Type"),
// else a key of the readable reading exactly as written.
Column columnNamed(std::string_view name);

// Settings text: one column per line, "fact:Size" or "key:Artist"; unknown
// or damaged lines are skipped, and an empty result means the defaults.
std::string columnsToText(const std::vector<Column>& columns);
std::vector<Column> columnsFromText(std::string_view text);

// Keys that combine others, offered beside the keys the records hold:
// "Date Taken", "Camera", "Dimensions".
const std::vector<std::string>& combinedKeys();
// The keys a chooser offers, given those seen in the run: the common ones
// first, in their usual order, then every other key in byte order.
std::vector<std::string> chooserKeys(const std::vector<std::string>& seen);
// Every key of the records' readable readings, in byte order, with the
// combined keys their fields make.
std::vector<std::string> keysSeen(const std::vector<Meta>& records);

ValueKind kindOf(const Column& c);
// The text of a column for a record, as the table shows it.
std::string cellOf(const Meta& m, const Column& c, Reading reading);
// What a column's value sorts by: a number for the numeric kinds (bytes,
// seconds, seconds since year 0), none when the text has none.
std::optional<double> sortNumber(const Meta& m, const Column& c, Reading reading);
std::optional<double> numberIn(std::string_view text, ValueKind kind);

// A table of records written one field per column, as a spreadsheet reads it.
enum class TableFormat { Csv, Tsv };
// The cell of an exported table: numbers and sizes bare, dates as
// "YYYY-MM-DD hh:mm:ss", durations as "h:mm:ss"; text that a spreadsheet
// would take for a formula gets a leading apostrophe in CSV.
std::string exportCell(const Meta& m, const Column& c, Reading reading);

// The titles' line first, then a line per record (CSV lines end in CR LF,
// as spreadsheets write them and RFC 4180 asks; TSV lines in LF). bom: a
// UTF-8 byte-order mark first, which spreadsheets need to read the text as
// UTF-8.
std::unique_ptr<ReportStream> tableReportStream(Sink& out, TableFormat format, std::vector<Column> columns,
                                                Reading reading, bool bom);

// A field of a CSV (RFC 4180 quoting) or TSV line (tabs and line breaks
// become spaces: TSV has no quoting).
std::string tableField(std::string_view value, TableFormat format);
