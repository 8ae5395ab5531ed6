#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line asks for.
struct Options {
    std::vector<std::string> Paths;  // as given, in order
    // Report targets: a file name, "-" for standard output, empty when not asked.
    std::string Txt, Csv, Json, Tsv;
    // --columns: the CSV and TSV reports name these fields, one per column
    // (file facts or readable keys, as written); empty: the stored CSV format.
    std::vector<std::string> Columns;
    // --ext: a walked folder keeps only files of these extensions
    // (lowercase, with their dot); empty keeps all.
    std::vector<std::string> Extensions;
    // --max-depth: folder levels entered below a named folder; none: all.
    std::optional<size_t> MaxDepth;
    std::string Previews;  // the folder for the files' embedded pictures; empty when not asked
    // The bytes of previews a run writes at most: a picture is bounded by
    // itself, but links to one file, or many small packages, are not.
    uint64_t PreviewsLimit = uint64_t{256} << 20;
    std::string Summary;    // the run summary (JSON); a file name or "-"
    std::string FilesFrom;  // a list of paths, "-" for standard input; empty when none
    bool Null = false;      // the list is separated by NUL bytes, not lines
    bool Readable = false;  // the text and CSV reports from the readable reading (--readable, --decoded)
    unsigned Jobs = 0;      // workers of the run; 0 for the default
    // A file still in analysis this long after it started is given up on; 0: never.
    std::chrono::milliseconds FileTimeout{0};
    bool Help = false;
    bool Version = false;
};

// Reads args (without the program name). slashHelp makes "/?" ask for help,
// as Windows tools do. False with error set on a usage error.
bool parseOptions(const std::vector<std::string>& args, bool slashHelp, Options& out, std::string& error);

// The full usage, every option: what --help prints.
extern const char usageText[];
// The one line shown after a usage error.
extern const char usageHint[];
