#pragma once
// The result table as a model, with no window in it: its rows, columns,
// cells, sort, filter and selection. The list view shows it through owner
// data and the pane reads its selected row; both are thin layers over this.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/meta.h"
#include "platform/fileattr.h"
#include "reports/columns.h"
#include "reports/sink.h"

// One queued file, with what its attributes say when they could be read.
struct QueuedFileFacts {
    std::string Path;
    std::optional<uint64_t> Size;
    std::optional<platform::UnixTime> Modified;
};

struct TableRow {
    // Stays with the file through sort, filter, removal and new rows: the
    // selection is kept as these.
    uint64_t Id = 0;
    QueuedFileFacts File;
    // Its record's place in the records when the file was analysed (they
    // are the session's, and grow during a run); set by attach().
    size_t Record = noRecord;
    static constexpr size_t noRecord = SIZE_MAX;
    // No record yet: queued or in the run under way (Pending); false for a
    // file a run left without one (cancelled), which is not analysed.
    bool Pending = true;
};

struct TableSort {
    int Column = -1;  // an index into the columns; -1: the rows' own order
    bool Descending = false;
    bool operator==(const TableSort&) const = default;
    // A click on column c: sorts by it ascending, or reverses it.
    TableSort clicked(int c) const { return c == Column ? TableSort{c, !Descending} : TableSort{c, false}; }
};

// Positions 0..n-1 ordered by numeric keys or by text, each compared as what
// it is; a row without a key comes last whichever the direction, and equal
// keys keep their order (the sort is stable both ways).
std::vector<size_t> orderByNumber(const std::vector<std::optional<double>>& keys, bool descending);
// Text without regard to letter case (the Unicode lowercase mapping).
std::vector<size_t> orderByText(const std::vector<std::string>& keys, bool descending);

class ResultTable {
public:
    ResultTable() : columns_(defaultColumns()) {}

    // The queue's files, one row each, in queue order. A file already in the
    // table keeps its row (its Id, its record); a new one has no record.
    void setFiles(std::vector<QueuedFileFacts> files);
    // Gives each row the record of its path, if any. The records must
    // outlive the table or the next attach(). from: the records before it
    // were attached already and have not moved (a run delivering).
    void attach(const std::vector<Meta>& records, size_t from = 0);
    // A run ended: the rows it left without a record are not analysed.
    void runEnded();
    const Meta* recordOf(const TableRow& row) const {
        return records_ && row.Record < records_->size() ? &(*records_)[row.Record] : nullptr;
    }
    // Drops the rows of these Ids; the selection moves to the row shown after
    // the last removed one (or before, at the end). Returns their paths.
    std::vector<std::string> remove(const std::vector<uint64_t>& ids);
    void clear();

    const std::vector<Column>& columns() const { return columns_; }
    // Empty means the defaults; the sort follows its column or goes.
    void setColumns(std::vector<Column> columns);
    Reading reading() const { return reading_; }
    void setReading(Reading r);

    const TableSort& sort() const { return sort_; }
    void setSort(TableSort s);
    // The filter box's text (case-insensitive substring of the path, type
    // and the visible cells); empty shows every row.
    void setFilter(const std::string& text);
    const std::string& filter() const { return needle_; }
    // An outside test of rows, in place of the text (the summary's value filter).
    void setRowTest(std::function<bool(const TableRow&)> test);
    bool filtered() const { return !needle_.empty() || rowTest_ != nullptr; }

    // The rows as shown: sorted, then filtered.
    size_t shownCount() const { return shown_.size(); }
    size_t rowCount() const { return rows_.size(); }
    const TableRow& shownRow(size_t r) const { return rows_[shown_[r]]; }
    const std::vector<TableRow>& rows() const { return rows_; }
    std::string cell(size_t shownRow, size_t column) const;
    std::string cellOfRow(const TableRow& row, const Column& c) const;
    // The shown position of a row, or none when the filter hides it or it is gone.
    std::optional<size_t> positionOf(uint64_t id) const;

    // The selection, by identity.
    const std::vector<uint64_t>& selected() const { return selected_; }
    void select(std::vector<uint64_t> ids);
    // The shown positions of the selected rows, top first.
    std::vector<size_t> selectedPositions() const;
    // The first selected row that is shown, or null.
    const TableRow* selectedRow() const;

    // The rows the filter shows, in the table's order, with the visible
    // columns: CSV with a byte-order mark, TSV, or JSON Lines (every record
    // with both its readings, as the command line writes).
    enum class Export { Csv, Tsv, JsonLines };
    bool exportView(Sink& out, Export format) const;
    // The format a file name's extension asks for (.csv, .tsv or .tab,
    // .jsonl or .json); none for any other.
    static std::optional<Export> exportFormatOf(const std::string& fileName);

    // Makes the search texts of up to `rows` more rows, ahead of the filter
    // that reads them (a large table's take longer than a window may stay
    // silent); true when every row's is made.
    bool prepareSearchText(size_t rows);

    // What a row without a record stands for in reports: the file's facts.
    Meta stubOf(const TableRow& row) const;

private:
    void rebuildView();
    // The rows, their records, the columns or the reading changed: what was
    // made from them is made again when next needed.
    void rowsChanged();
    void sortRows();
    std::vector<TableRow> rows_;
    const std::vector<Meta>* records_ = nullptr;
    std::unordered_map<std::string, size_t> byPath_;
    uint64_t nextId_ = 1;
    std::vector<Column> columns_;
    Reading reading_ = Reading::Decoded;
    TableSort sort_;
    std::string needle_;
    std::function<bool(const TableRow&)> rowTest_;
    std::vector<size_t> shown_;  // shown position -> index into rows_
    // Each row's searchable text, lowercased, one after another: row i's ends
    // at hayEnds_[i]; fewer ends than rows: to be made.
    std::string hay_;
    std::vector<size_t> hayEnds_;
    // The sort keys of one column (folded texts, or numbers), by row, and
    // the rows in the sort's order.
    std::optional<Column> keyedBy_;
    std::vector<std::string> textKeys_;
    std::vector<std::optional<double>> numberKeys_;
    std::vector<size_t> order_;
    bool orderValid_ = false;
    std::vector<uint64_t> selected_;
};
