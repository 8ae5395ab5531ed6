#include "cli/options.h"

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
    "  3  done, but a named path does not exist, a folder could not be listed\n"
    "     or a pattern matched nothing (each is reported on standard error)\n";

const char usageHint[] = "usage: quorvath-cli [OPTION]... [--] PATH...  (quorvath-cli --help for more)\n";

namespace {

bool identityOf(const std::string& target, platform::FileId& id) {
    return target == "-" ? platform::stdoutFileId(id) : platform::fileIdOf(target, id);
}

// Two names of the same file: one file identity, whatever links or names
// (/dev/stdout and "-") lead to it; for names of no file yet, equal absolute
// forms under the platform's path comparison.
bool sameTarget(const std::string& a, const std::string& b) {
    if (a == b) return true;
    platform::FileId x, y;
    if (identityOf(a, x) && identityOf(b, y)) return x == y;
    if (a == "-" || b == "-") return false;
    std::string p, q;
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
    std::string jobs, previewsLimit, fileTimeout;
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
        std::string value;
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
        } else {
            if (i + 1 >= args.size()) {
                error = "missing file after " + a;
                return false;
            }
            value = args[++i];
        }
        if (value.empty()) {
            error = "empty file name after " + name;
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

    const std::pair<const char*, const std::string*> targets[] = {
        {"--txt", &out.Txt}, {"--csv", &out.Csv}, {"--json", &out.Json}, {"--summary", &out.Summary}};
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
    if (out.Txt.empty() && out.Csv.empty() && out.Json.empty() && out.Summary.empty()) out.Txt.assign(1, '-');
    return true;
}
