"""The command line of quorvath-cluster."""
import os

USAGE = """\
usage: quorvath-cluster [OPTION]... [--] [PATH]...
Runs quorvath-cli over the files named (folders recursively) on a Dask cluster,
one contiguous shard of the sorted list per task, and writes the reports that
one quorvath-cli run over the same paths writes, byte for byte.

  --scheduler ADDRESS  use the running Dask scheduler at ADDRESS (tls://HOST:8786)
  --scheduler-file F   use the scheduler whose address F holds (dask scheduler
                       --scheduler-file F)
  --tls-ca-file FILE   with --tls-cert and --tls-key: the CA that signed the
                       scheduler's and workers' certificates (mutual TLS)
  --tls-cert FILE      this client's certificate
  --tls-key FILE       its private key
  --insecure           allow a plaintext scheduler that is not on this machine
                       (anyone who reaches it runs code on every worker)
  --local N            start a local cluster of N worker processes, on loopback
                       with mutual TLS (the default, with N the CPUs this
                       process may use)
  --cli PATH           the quorvath-cli the workers run, the same path on every
                       machine (default: this checkout's build/native/quorvath-cli)
  --files-from FILE|-  also analyse the paths listed in FILE (- is standard input),
                       one per line (LF or CR LF), after those on the command line
  --null               paths in the list are separated by NUL bytes, not lines
  --json FILE|-        write JSON Lines to FILE
  --txt FILE|-         write the text report to FILE
  --csv FILE|-         write the CSV report to FILE
  --summary FILE|-     write the run summary (people, software, devices, places,
                       dates) to FILE, merged from the shards' summaries
  --readable           write the text and CSV reports from the readable reading
  --decoded            the same as --readable (its earlier name)
  --jobs N             threads of each quorvath-cli (1 to 256; default its own)
  --out DIR            keep every finished shard's outputs in DIR; a later run
                       with the same DIR skips the shards already done
  --shared             the workers write the shard outputs into the --out DIR
                       themselves (a folder every machine reaches under the same
                       path), so that only counts pass through the scheduler
  --shard-size N       files per shard (default 5000)
  --retries N          further attempts for a shard that fails (default 2)
  --file-timeout S     seconds allowed per file: a shard's CLI is killed after
                       S times (its files + 10) (default 1); a shard that
                       crashed or timed out is retried in halves until the file
                       behind it stands alone and gets an Error record
  --                   every later argument is a path
  -h, --help           show this help and exit

With no report option the text report goes to standard output. While standard
error is a terminal, a progress line shows there.

Exit status:
  0  done
  1  a shard failed every attempt (the failures are listed on standard error,
     the other shards' records are written), a report could not be written,
     the scheduler could not be reached or was lost (the reports are left as
     they were; a rerun with the same --out resumes), no worker could run the
     CLI, or another run holds the --out DIR
  2  usage error (also a list that cannot be read)
  3  done, but a named path does not exist or a folder could not be listed
     (also one that vanished before its shard ran)
  130  interrupted (Ctrl-C)
"""

USAGE_HINT = "usage: quorvath-cluster [OPTION]... [--] [PATH]...  (quorvath-cluster --help for more)\n"

DEFAULT_SHARD_SIZE = 5000
DEFAULT_RETRIES = 2
DEFAULT_FILE_TIMEOUT = 1.0


class UsageError(Exception):
    pass


class Options:
    def __init__(self):
        self.help = False
        self.scheduler = None
        self.scheduler_file = None
        self.tls_ca_file = None
        self.tls_cert = None
        self.tls_key = None
        self.insecure = False
        self.file_timeout = DEFAULT_FILE_TIMEOUT
        self.local = None
        self.cli = None
        self.files_from = None
        self.null = False
        self.json = None
        self.txt = None
        self.csv = None
        self.summary = None
        self.decoded = False
        self.jobs = None
        self.out = None
        self.shared = False
        self.shard_size = DEFAULT_SHARD_SIZE
        self.retries = DEFAULT_RETRIES
        self.paths = []


def _number(name, value, low, high):
    if not value.isdigit() or len(value) > 9 or not low <= int(value) <= high:
        raise UsageError("%s needs a number from %d to %d" % (name, low, high))
    return int(value)


def _seconds(name, value):
    try:
        seconds = float(value)
    except ValueError:
        seconds = -1.0
    if not 0.01 <= seconds <= 86400:
        raise UsageError("%s needs seconds from 0.01 to 86400" % name)
    return seconds


def _same_target(a, b):
    if a == "-" or b == "-":
        return a == b
    return os.path.abspath(a) == os.path.abspath(b)


def parse_options(args):
    """args: the arguments as bytes (names need not be UTF-8)."""
    o = Options()
    valued = {"--scheduler", "--scheduler-file", "--tls-ca-file", "--tls-cert", "--tls-key", "--file-timeout",
              "--local", "--cli", "--files-from", "--json", "--txt", "--csv", "--summary", "--jobs", "--out",
              "--shard-size", "--retries"}
    seen = {}
    options_done = False
    i = 0
    while i < len(args):
        a = args[i]
        i += 1
        if options_done or a == b"-" or not a.startswith(b"-"):
            o.paths.append(a)
            continue
        if a == b"--":
            options_done = True
            continue
        if a in (b"-h", b"--help"):
            o.help = True
            continue
        if a in (b"--null", b"--decoded", b"--shared", b"--insecure"):
            setattr(o, a[2:].decode(), True)
            continue
        if a == b"--readable":
            o.decoded = True
            continue
        name, eq, value = a.partition(b"=")
        name = name.decode("utf-8", "replace")
        if name not in valued:
            raise UsageError("unknown option " + a.decode("utf-8", "replace"))
        if not eq:
            if i >= len(args):
                raise UsageError("missing value after " + name)
            value = args[i]
            i += 1
        if not value:
            raise UsageError("empty value after " + name)
        if name in seen:
            raise UsageError(name + " given twice")
        seen[name] = os.fsdecode(value)
    if o.help:
        return o

    for name, value in seen.items():
        attr = name[2:].replace("-", "_")
        if name == "--local":
            value = _number(name, value, 1, 1024)
        elif name == "--jobs":
            value = _number(name, value, 1, 256)
        elif name == "--shard-size":
            value = _number(name, value, 1, 10**9)
        elif name == "--retries":
            value = _number(name, value, 0, 100)
        elif name == "--file-timeout":
            value = _seconds(name, value)
        setattr(o, attr, value)

    given = [n for n, v in (("--scheduler", o.scheduler), ("--scheduler-file", o.scheduler_file),
                            ("--local", o.local)) if v is not None]
    if len(given) > 1:
        raise UsageError("%s and %s exclude each other" % (given[0], given[1]))
    tls = [n for n, v in (("--tls-ca-file", o.tls_ca_file), ("--tls-cert", o.tls_cert), ("--tls-key", o.tls_key))
           if v is not None]
    if tls and len(tls) < 3:
        raise UsageError("--tls-ca-file, --tls-cert and --tls-key go together")
    if tls and o.local is not None:
        raise UsageError("--local makes its own certificates: no --tls-* options")
    targets = [("--txt", o.txt), ("--csv", o.csv), ("--json", o.json), ("--summary", o.summary)]
    for k, (n1, t1) in enumerate(targets):
        for n2, t2 in targets[k + 1:]:
            if t1 is not None and t2 is not None and _same_target(t1, t2):
                raise UsageError("%s and %s name the same target %s" % (n1, n2, t2))
    if o.null and o.files_from is None:
        raise UsageError("--null needs --files-from")
    if o.shared and o.out is None:
        raise UsageError("--shared needs --out")
    if not o.paths and o.files_from is None:
        raise UsageError("no path given")
    if o.txt is None and o.csv is None and o.json is None and o.summary is None:
        o.txt = "-"
    return o
