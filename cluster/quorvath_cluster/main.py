"""quorvath-cluster: quorvath-cli over a path list on a Dask cluster.

The coordinator forms the list as quorvath-cli forms its queue (intake.py),
cuts it into contiguous shards, runs each shard as one Dask task (shard.py)
and concatenates the shards' outputs in order: the JSON Lines and the text
report have neither header nor footer, and the CSV report's one header line
is kept from the first shard only. Nothing else differs between one run over
the whole list and the shards' runs over its slices.
"""
import hashlib
import logging
import os
import queue
import sys

from . import intake as intake_mod
from . import shard as shard_mod
from . import summary as summary_mod
from .options import USAGE, USAGE_HINT, UsageError, parse_options
from .progress import ProgressLine

DONE, FAILED, USAGE_STATUS, PATH_MISSING = 0, 1, 2, 3
PROGRAM = "quorvath-cluster"


def warn(message):
    """message: bytes or str; escaped as quorvath-cli escapes it on a terminal."""
    data = message if isinstance(message, bytes) else message.encode("utf-8", "surrogateescape")
    data = PROGRAM.encode() + b": " + data + b"\n"
    if sys.stderr.isatty():
        data = terminal_safe(data)
    sys.stderr.flush()
    sys.stderr.buffer.write(data)
    sys.stderr.buffer.flush()


def terminal_safe(data):
    """Control characters (C0 but line feed and tab, DEL, C1) and bytes that
    are not UTF-8 as \\xNN, one per byte, so that a name cannot drive the
    terminal."""
    out = []
    for ch in data.decode("utf-8", "surrogateescape"):
        cp = ord(ch)
        if 0xDC80 <= cp <= 0xDCFF:
            out.append("\\x%02x" % (cp - 0xDC00))
        elif (cp < 0x20 and ch not in "\n\t") or 0x7F <= cp <= 0x9F:
            out.extend("\\x%02x" % b for b in ch.encode("utf-8"))
        else:
            out.append(ch)
    return "".join(out).encode("utf-8", "surrogateescape")


def default_cli():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    return os.path.join(os.path.dirname(here), "build", "native", "quorvath-cli")


class Shard:
    def __init__(self, index, paths, tag):
        self.index = index
        self.paths = paths
        self.blob = b"\0".join(paths)
        # Named by its content and the outputs asked for: a rerun over a changed
        # list or with other options never takes a stale shard for a done one.
        digest = hashlib.sha256(tag + b"\0\0" + self.blob).hexdigest()[:16]
        self.name = "shard-%06d-%s" % (index, digest)


def plan_shards(files, size, tag):
    """Contiguous slices of the sorted list; an empty list is one empty shard,
    so that even then the reports come from quorvath-cli (the CSV header)."""
    if not files:
        return [Shard(0, [], tag)]
    return [Shard(k, files[start:start + size], tag) for k, start in enumerate(range(0, len(files), size))]


def write_atomically(path, chunks):
    """Writes chunks to a temporary name beside path and renames it over path."""
    folder, leaf = os.path.split(path)
    for n in range(1, 1000):
        temporary = os.path.join(folder, ".%s.%d.tmp" % (leaf, n))
        try:
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666)
            break
        except FileExistsError:
            continue
    else:
        raise OSError("no free temporary name beside " + path)
    try:
        with os.fdopen(fd, "wb") as f:
            for chunk in chunks:
                f.write(chunk)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def write_target(target, chunks):
    """A report to FILE or standard output ("-"). A regular file is replaced
    only when complete; a device or pipe is written directly."""
    if target == "-":
        out = sys.stdout.buffer
        tty = sys.stdout.isatty()
        for chunk in chunks:
            out.write(terminal_safe(chunk) if tty else chunk)
        out.flush()
        return
    path = os.path.realpath(target) if os.path.islink(target) else target
    if os.path.exists(path) and not os.path.isfile(path):
        with open(path, "wb") as f:
            for chunk in chunks:
                f.write(chunk)
        return
    write_atomically(path, chunks)


def merged(kind, pieces):
    """The whole report from the shards' reports, in order."""
    if kind == "summary":
        yield summary_mod.merge_summaries(list(pieces))
        return
    first = True
    for piece in pieces:
        if kind == "csv" and not first:
            piece = piece[piece.find(b"\n") + 1:]
        first = False
        yield piece


class Results:
    """The finished shards' outputs: in memory, or files in the --out folder."""

    def __init__(self, out_dir, kinds):
        self.out_dir = out_dir
        self.kinds = kinds
        self.held = {}

    def done(self, shard):
        if self.out_dir is None:
            return False
        return all(os.path.exists(shard_mod.shard_file(self.out_dir, shard.name, k)) for k in self.kinds)

    def keep(self, shard, outputs):
        if self.out_dir is None:
            self.held[shard.index] = outputs
            return
        for kind in shard_mod.KINDS:
            if kind in outputs:
                write_atomically(shard_mod.shard_file(self.out_dir, shard.name, kind), [outputs[kind]])

    def read(self, shard, kind):
        if self.out_dir is None:
            return self.held[shard.index][kind]
        with open(shard_mod.shard_file(self.out_dir, shard.name, kind), "rb") as f:
            return f.read()


def remove_stale_temporaries(out_dir):
    """What a worker lost mid-shard left behind."""
    import shutil
    for name in os.listdir(out_dir):
        if name.startswith(".tmp-shard-") or (name.startswith(".shard-") and name.endswith(".tmp")):
            path = os.path.join(out_dir, name)
            if os.path.isdir(path):
                shutil.rmtree(path, ignore_errors=True)
            else:
                try:
                    os.unlink(path)
                except OSError:
                    pass


def start_client(o):
    from distributed import Client, LocalCluster
    if o.scheduler is not None:
        return Client(o.scheduler, timeout="30s"), None
    cluster = LocalCluster(n_workers=o.local or os.cpu_count() or 1, threads_per_worker=1, processes=True,
                           silence_logs=logging.ERROR, dashboard_address=":8787")
    return Client(cluster), cluster


def run_shards(client, o, pending, kinds, extra, results, line, counts):
    """Runs the pending shards on the cluster; returns {shard index: reason}
    of those that failed every attempt."""
    import cloudpickle
    # Workers need nothing of this package: the task goes to them by value.
    cloudpickle.register_pickle_by_value(shard_mod)
    failures = {}
    finished = queue.Queue()
    futures = []
    for shard in pending:
        future = client.submit(shard_mod.run_shard, o.cli, shard.blob, shard.name, kinds, extra,
                               o.out if o.shared else None, key="quorvath-" + shard.name + "-" + os.urandom(4).hex(),
                               retries=o.retries, priority=-shard.index, pure=False)
        future.add_done_callback(lambda f, s=shard: finished.put((f, s)))
        futures.append(future)
    remaining = len(futures)
    while remaining:
        try:
            future, shard = finished.get(timeout=ProgressLine.REDRAW_EVERY)
        except queue.Empty:
            line.draw(**counts)
            continue
        remaining -= 1
        if future.status == "finished":
            outputs = future.result()
            if not o.shared:
                results.keep(shard, outputs)
            counts["shards_done"] += 1
            counts["files_done"] += len(shard.paths)
            counts["files_this_run"] += len(shard.paths)
        else:
            try:
                error = future.exception()
                reason = str(error) or type(error).__name__
            except Exception as e:  # a cancelled future raises here
                reason = str(e) or type(e).__name__
            failures[shard.index] = reason
        future.release()
        line.draw(**counts)
    return failures


def run(args):
    try:
        o = parse_options(args)
    except UsageError as e:
        warn(str(e))
        sys.stderr.write(USAGE_HINT)
        return USAGE_STATUS
    if o.help:
        sys.stdout.write(USAGE)
        sys.stdout.flush()
        return DONE
    if o.cli is None:
        o.cli = default_cli()
    o.cli = os.path.abspath(o.cli)
    if o.scheduler is None and not os.access(o.cli, os.X_OK):
        warn("%s: no such program (build it, or name it with --cli)" % o.cli)
        return USAGE_STATUS

    listed = []
    if o.files_from is not None:
        try:
            if o.files_from == "-":
                text = sys.stdin.buffer.read()
            else:
                with open(o.files_from, "rb") as f:
                    text = f.read()
        except OSError as e:
            warn("cannot read %s: %s" % ("standard input" if o.files_from == "-" else o.files_from, e.strerror))
            sys.stderr.write(USAGE_HINT)
            return USAGE_STATUS
        listed = intake_mod.split_path_list(text, o.null)

    intake = intake_mod.Intake()
    for p in o.paths + listed:
        intake.named(p)
    for message in intake.warnings:
        warn(message)
    files = intake.sorted_files()

    kinds = [k for k in shard_mod.KINDS if k == "json" or getattr(o, k) is not None]
    tag = ("%s decoded=%d" % (",".join(kinds), o.decoded)).encode()
    shards = plan_shards(files, o.shard_size, tag)
    extra = (["--decoded"] if o.decoded else []) + (["--jobs", str(o.jobs)] if o.jobs else [])

    if o.out is not None:
        try:
            os.makedirs(o.out, exist_ok=True)
            o.out = os.path.abspath(o.out)
            remove_stale_temporaries(o.out)
        except OSError as e:
            warn("cannot use %s: %s" % (o.out, e.strerror))
            return USAGE_STATUS
    results = Results(o.out, kinds)
    pending = [s for s in shards if not results.done(s)]
    done_before = [s for s in shards if s not in pending]
    counts = {"shards_done": len(done_before), "shards_total": len(shards),
              "files_done": sum(len(s.paths) for s in done_before), "files_total": len(files), "files_this_run": 0}

    line = ProgressLine()
    failures = {}
    if pending:
        line.draw(force=True, **counts)  # the cluster takes seconds to start
        try:
            client, cluster = start_client(o)
        except OSError as e:
            line.erase()
            warn("cannot reach the cluster: %s" % (e.strerror or e))
            return FAILED
        try:
            failures = run_shards(client, o, pending, kinds, extra, results, line, counts)
        finally:
            client.close()
            if cluster is not None:
                cluster.close()
        if o.out is not None:
            remove_stale_temporaries(o.out)
        line.draw(force=True, **counts)
    line.erase()

    for index, reason in sorted(failures.items()):
        s = shards[index]
        first_last = (b" " + s.paths[0] + b" .. " + s.paths[-1]) if s.paths else b""
        warn(("shard %d of %d (%d file(s)" % (index + 1, len(shards), len(s.paths))).encode() + first_last +
             b") failed: " + reason.encode("utf-8", "replace"))
    if o.out is not None:
        failed_list = os.path.join(o.out, "failed.lst")
        if failures:
            write_atomically(failed_list, [b"".join(p + b"\0" for i in sorted(failures) for p in shards[i].paths)])
            warn("the failed shards' paths are in %s (NUL separated)" % failed_list)
        elif os.path.exists(failed_list):
            os.unlink(failed_list)

    ok = True
    kept = [s for s in shards if s.index not in failures]
    for kind in ("json", "txt", "csv", "summary"):
        target = getattr(o, kind)
        if target is None:
            continue
        try:
            write_target(target, merged(kind, (results.read(s, kind) for s in kept)))
        except OSError as e:
            warn("cannot write %s: %s" % ("standard output" if target == "-" else target, e.strerror or e))
            ok = False
    if failures or not ok:
        return FAILED
    return PATH_MISSING if intake.missing else DONE


def main(argv=None):
    args = [os.fsencode(a) for a in (sys.argv[1:] if argv is None else argv)]
    return run(args)
