#include "cli/options.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/path.h"
#include "platform/reportoutput.h"
#include "platform/text.h"

const char usageText[] =
    "usage: quorvath-cli [OPTION]... [--] PATH...\n"
    "Analyses the files named (folders recursively) and writes reports of their metadata.\n"
    "\n"
    "  --txt FILE|-         write the text report to FILE (- is standard output)\n"
    "  --csv FILE|-         write the CSV report to FILE\n"
    "  --tsv FILE|-         write a tab-separated table to FILE: a line of column\n"
    "                       titles, then one line per file (tabs and line breaks in\n"
    "                       values become spaces)\n"
    "  --columns KEY,...    the CSV and TSV reports hold these fields, one per column:\n"
    "                       file facts (name, path, size, modified, type, mime,\n"
    "                       metadata, status, error) or keys of the readable reading\n"
    "                       (Artist, Camera Model, Date Taken, Dimensions, ...); sizes\n"
    "                       in bytes, dates as YYYY-MM-DD hh:mm:ss; TSV without it has\n"
    "                       the table's default columns\n"
    "  --json FILE|-        write JSON Lines to FILE: one object per file, flushed per line\n"
    "  --summary FILE|-     write one JSON object that sums up the people, software,\n"
    "                       devices, places and dates the files reveal\n"
    "  --files-from FILE|-  also analyse the paths listed in FILE (- is standard input),\n"
    "                       one per line (LF or CR LF), after those on the command line\n"
    "  --null               paths in the list are separated by NUL bytes, not lines\n"
    "  --readable           write the text and CSV reports from the readable reading:\n"
    "                       each text converted to UTF-8 by the encoding its format\n"
    "                       declares, coded numbers with their names, and the wider\n"
    "                       fields (exposure, duration, PDF version, ...)\n"
    "  --decoded            the same as --readable (its earlier name)\n"
    "  --ext EXT,...        in folders, analyse only files with these extensions\n"
    "                       (jpg,mp3,...; any letter case; named files are kept)\n"
    "  --max-depth N        enter at most N levels of folders below a named folder\n"
    "                       (0: only the files directly in it)\n"
    "  --jobs N             analyse on N worker threads (1 to 256; default 8 to 16 by\n"
    "                       the number of cores); the reports are the same for any N\n"
    "  --file-timeout S     give up on a file whose analysis has not finished S\n"
    "                       seconds after it started (a read that hangs, as on a\n"
    "                       stalled mount): its record says Error, \"analysis timed\n"
    "                       out\", and the run goes on (default: no limit)\n"
    "  --previews DIR       also write each file's embedded thumbnail, cover or\n"
    "                       document thumbnail, as stored, into the folder DIR, named\n"
    "                       NNNNNN-NAME.jpg or .png by the file's place in the queue;\n"
    "                       an existing file is never overwritten (a warning instead)\n"
    "  --previews-limit BYTES  write at most BYTES of previews in the run (default\n"
    "                       268435456, 256 MiB); each picture past it is left out\n"
    "                       with a warning\n"
    "  --                   every later argument is a path\n"
    "  -h, --help           show this help and exit (on Windows also /?)\n"
    "  --version            show the name and version and exit\n"
    "\n"
    "With no report option the text report goes to standard output. Two options\n"
    "may not name the same target. Paths are taken exactly as given; on Windows a\n"
    "path with * or ? that names no file is matched against its folder's names.\n"
    "While standard error is a terminal, a progress line shows there.\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  a report could not be written\n"
    "  2  usage error (also a list that cannot be read)\n"
    "  3  done, but a named path does not exist, a folder could not be listed,\n"
    "     a pattern matched nothing (each is reported on standard error) or a\n"
    "     file could not be read (its record says Error)\n";

const char usageHint[] = "usage: quorvath-cli [OPTION]... [--] PATH...  (quorvath-cli --help for more)\n";

namespace {

// "a,b, c" as its items, each trimmed; empty items are dropped.
std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        std::string item = platform::trimSpace(std::string_view(list).substr(start, comma - start));
        if (!item.empty()) items.push_back(std::move(item));
        start = comma + 1;
    }
    return items;
}

// For "-" the identity is that of whatever standard output is connected to, so a redirection to a
// file can be matched with that file's name. False sends sameTarget to its comparison by path.
bool identityOf(const std::string& target, platform::FileId& id) {
    return target == "-" ? platform::stdoutFileId(id) : platform::fileIdOf(target, id);
}

// Two names of the same file: one file identity, whatever links or names
// (/dev/stdout and "-") lead to it; for names of no file yet, equal absolute
// forms under the platform's path comparison.
bool sameTarget(const std::string& a, const std::string& b) {
    // Equal spelling settles it without asking the file system, and covers "-" given twice.
    if (a == b) return true;
    platform::FileId x, y;
    if (identityOf(a, x) && identityOf(b, y)) return x == y;
    // "-" is no path: made absolute, it would stand for a file of that name in the current folder.
    if (a == "-" || b == "-") return false;
    std::string p, q;
    // Names that cannot be made absolute count as different, so the options are accepted.
    if (!platform::absolutePath(a, p) || !platform::absolutePath(b, q)) return false;
    return platform::pathKey(p) == platform::pathKey(q);
}

// "30", "2.5", ".5": a decimal number of seconds, rounded up to whole
// milliseconds; false for anything else, zero or over a million seconds.
bool parseSeconds(const std::string& text, std::chrono::milliseconds& out) {
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return false;
    if (whole.size() > 7 || whole.find_first_not_of("0123456789") != std::string::npos ||
        fraction.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const uint64_t seconds = whole.empty() ? 0 : std::stoull(whole);
    uint64_t millis = 0;
    for (size_t i = 0; i < 3; ++i) millis = 10 * millis + (i < fraction.size() ? fraction[i] - '0' : 0);
    const bool rest = fraction.size() > 3 && fraction.find_first_not_of('0', 3) != std::string::npos;
    const uint64_t total = seconds * 1000 + millis + (rest ? 1 : 0);
    if (total == 0 || total > uint64_t{1000000} * 1000) return false;
    out = std::chrono::milliseconds(static_cast<long long>(total));
    return true;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, bool slashHelp, Options& out, std::string& error) {
    std::string jobs, previewsLimit, columns, extensions, depth, fileTimeout;
    struct Valued {
        const char* Name;
        std::string* Value;
    };
    const Valued valued[] = {{"--txt", &out.Txt},
                             {"--csv", &out.Csv},
                             {"--json", &out.Json},
                             {"--summary", &out.Summary},
                             {"--files-from", &out.FilesFrom},
                             {"--previews", &out.Previews},
                             {"--previews-limit", &previewsLimit},
                             {"--tsv", &out.Tsv},
                             {"--columns", &columns},
                             {"--ext", &extensions},
                             {"--max-depth", &depth},
                             {"--jobs", &jobs},
                             {"--file-timeout", &fileTimeout}};
    bool optionsDone = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsDone || a == "-" || a.empty() || (a[0] != '-' && !(slashHelp && a == "/?"))) {
            out.Paths.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsDone = true;
            continue;
        }
        if (a == "-h" || a == "--help" || a == "/?") {
            out.Help = true;
            continue;
        }
        if (a == "--version") {
            out.Version = true;
            continue;
        }
        if (a == "--null") {
            out.Null = true;
            continue;
        }
        if (a == "--readable" || a == "--decoded") {
            out.Readable = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        const size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        const Valued* option = nullptr;
        for (const Valued& v : valued)
            if (name == v.Name) option = &v;
        if (!option) {
            error = "unknown option " + a;
            return false;
        }
        // The options that take a list or a number rather than a file.
        const bool takesList = option->Value == &columns || option->Value == &extensions || option->Value == &depth;
        std::string value;
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
        } else {
            if (i + 1 >= args.size()) {
                error = std::string(takesList ? "missing value after " : "missing file after ") + a;
                return false;
            }
            value = args[++i];
        }
        if (value.empty()) {
            error = std::string(takesList ? "empty list after " : "empty file name after ") + name;
            return false;
        }
        if (!option->Value->empty()) {
            error = name + " given twice";
            return false;
        }
        *option->Value = value;
    }
    if (out.Help || out.Version) return true;
    if (!jobs.empty()) {
        if (jobs.size() > 3 || jobs.find_first_not_of("0123456789") != std::string::npos || std::stoul(jobs) < 1 ||
            std::stoul(jobs) > 256) {
            error = "--jobs needs a number of workers from 1 to 256";
            return false;
        }
        out.Jobs = static_cast<unsigned>(std::stoul(jobs));
    }
    if (!fileTimeout.empty()) {
        if (!parseSeconds(fileTimeout, out.FileTimeout)) {
            error = "--file-timeout needs a number of seconds above 0 (at most 1000000)";
            return false;
        }
    }
    if (!previewsLimit.empty()) {
        if (previewsLimit.size() > 18 || previewsLimit.find_first_not_of("0123456789") != std::string::npos) {
            error = "--previews-limit needs a number of bytes";
            return false;
        }
        out.PreviewsLimit = std::stoull(previewsLimit);
    }

    if (!depth.empty()) {
        if (depth.size() > 9 || depth.find_first_not_of("0123456789") != std::string::npos) {
            error = "--max-depth needs a number of folder levels (0 or more)";
            return false;
        }
        out.MaxDepth = static_cast<size_t>(std::stoul(depth));
    }
    if (!columns.empty()) {
        out.Columns = splitList(columns);
        if (out.Columns.empty()) {
            error = "--columns needs at least one field";
            return false;
        }
        if (out.Csv.empty() && out.Tsv.empty()) {
            error = "--columns needs --csv or --tsv";
            return false;
        }
    }
    if (!extensions.empty()) {
        for (std::string e : splitList(extensions)) {
            if (e.front() != '.') e.insert(0, 1, '.');
            if (e.size() < 2 || e.find_first_of("/\\") != std::string::npos) {
                error = "--ext needs extensions such as jpg,mp3";
                return false;
            }
            out.Extensions.push_back(platform::toLower(e));
        }
        if (out.Extensions.empty()) {
            error = "--ext needs extensions such as jpg,mp3";
            return false;
        }
    }

    const std::pair<const char*, const std::string*> targets[] = {{"--txt", &out.Txt},
                                                                  {"--csv", &out.Csv},
                                                                  {"--json", &out.Json},
                                                                  {"--summary", &out.Summary},
                                                                  {"--tsv", &out.Tsv}};
    for (size_t i = 0; i < std::size(targets); ++i)
        for (size_t j = i + 1; j < std::size(targets); ++j)
            if (!targets[i].second->empty() && !targets[j].second->empty() &&
                sameTarget(*targets[i].second, *targets[j].second)) {
                error = std::string(targets[i].first) + " and " + targets[j].first + " name the same target " +
                        *targets[j].second;
                return false;
            }
    if (out.Null && out.FilesFrom.empty()) {
        error = "--null needs --files-from";
        return false;
    }
    if (out.Paths.empty() && out.FilesFrom.empty()) {
        error = "no path given";
        return false;
    }
    // assign(1, '-'): MinGW's GCC 12 warns falsely (-Wrestrict) on assigning "-".
    if (out.Txt.empty() && out.Csv.empty() && out.Json.empty() && out.Summary.empty() && out.Tsv.empty())
        out.Txt.assign(1, '-');
    return true;
}
