"""quorvath-cluster: quorvath-cli over a path list on a Dask cluster.

The coordinator forms the list as quorvath-cli forms its queue (intake.py),
cuts it into contiguous shards at boundaries the paths choose themselves,
runs each shard as one Dask task (shard.py) and writes the shards' outputs
into the reports in order as they arrive: the JSON Lines and the text report
have neither header nor footer, and the CSV report's one header line is kept
from the first shard only. Nothing else differs between one run over the
whole list and the shards' runs over its slices.
"""
import collections
import hashlib
import logging
import os
import queue
import sys
import tempfile
import time
import zlib

from . import intake as intake_mod
from . import records
from . import shard as shard_mod
from . import state as state_mod
from .options import USAGE, USAGE_HINT, UsageError, parse_options
from .progress import ProgressLine
from .summary import SummaryMerge
from .targets import Target, TargetError, terminal_safe, write_atomically  # noqa: F401

DONE, FAILED, USAGE_STATUS, PATH_MISSING, INTERRUPTED = 0, 1, 2, 3, 130
PROGRAM = "quorvath-cluster"
# A piece that takes its worker down this often is taken for one whose CLI
# crashed, so that a file that kills whole workers is isolated too.
LOSSES_AS_CRASH = 5
# Without --shared, the finished shards that wait for an earlier one hold
# their outputs in the coordinator: about this many files' worth at most,
# unless the number of workers asks for more.
WINDOW_FILES = 400000


def warn(message):
    """message: bytes or str; escaped as quorvath-cli escapes it on a terminal."""
    data = message if isinstance(message, bytes) else message.encode("utf-8", "surrogateescape")
    data = PROGRAM.encode() + b": " + data + b"\n"
    if sys.stderr.isatty():
        data = terminal_safe(data)
    sys.stderr.flush()
    sys.stderr.buffer.write(data)
    sys.stderr.buffer.flush()


def default_cli():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    return os.path.join(os.path.dirname(here), "build", "native", "quorvath-cli")


def usable_cpus():
    try:
        return len(os.sched_getaffinity(0)) or 1
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def coordinator_tz():
    """(name, zone file bytes): TZ as set here, else the zone /etc/localtime
    names, else that file's bytes; (None, None) is UTC, as for the C library."""
    tz = os.environ.get("TZ")
    if tz:
        return tz, None
    target = os.path.realpath("/etc/localtime")
    if "/zoneinfo/" in target and os.path.isfile(target):
        return target.split("/zoneinfo/", 1)[1], None
    try:
        with open("/etc/localtime", "rb") as f:
            return None, f.read(1 << 20)
    except OSError:
        return "UTC", None


class Shard:
    """One contiguous slice of the sorted list. Its paths are held, NUL
    joined as they go to the task, only until its outputs are written."""

    def __init__(self, index, paths, tag):
        self.index = index
        self.count = len(paths)
        self.blob = b"\0".join(paths)
        self.first, self.last = (paths[0], paths[-1]) if paths else (b"", b"")
        # Named by its content and the outputs asked for, not by its place: a
        # list that grows by one file renames one shard only.
        h = hashlib.sha256(tag + b"\0\0")
        if paths:
            h.update(self.blob + b"\0")
        self.name = "shard-" + h.hexdigest()[:24]
        self.split = None  # the paths as a list, while the shard is in pieces
        self.pieces = {}  # lo: (hi, outputs) of a shard split after a crash
        self.outputs = None
        self.done = False
        self.failed = None
        self.missing = False
        self.messages = []
        self.isolated = []  # (path, reason) of files the CLI did not get through

    @property
    def paths(self):
        return self.blob.split(b"\0") if self.count else []

    def slice(self, lo, hi):
        if lo == 0 and hi == self.count:
            return self.blob
        if self.split is None:
            self.split = self.paths
        return b"\0".join(self.split[lo:hi])

    def release(self):
        self.blob = self.split = self.outputs = None


def plan_shards(files, size, tag):
    """Contiguous slices of the sorted stream of paths, cut after each path
    whose hash falls in one of size buckets (size files a shard on average,
    at most four times that): adding or removing one file changes one shard
    only. An empty list is one empty shard, so that even then the reports
    come from quorvath-cli (the CSV header)."""
    current, index, cap = [], 0, 4 * size
    for p in files:
        current.append(p)
        if zlib.crc32(p) % size == 0 or len(current) >= cap:
            yield Shard(index, current, tag)
            index += 1
            current = []
    if current or index == 0:
        yield Shard(index, current, tag)


class Plan:
    """The shards as the stream of paths gives them: those that an earlier
    run with the same --out finished go straight to the reports; the
    others are handed out one at a time."""

    def __init__(self, shards, folder, kinds, writer, counts):
        self.shards, self.folder, self.kinds, self.writer, self.counts = shards, folder, kinds, writer, counts
        self.exhausted = False
        self.last_index = -1
        self.nonempty = 0
        self.done_names = set()

    def next_pending(self):
        for s in self.shards:
            self.last_index = s.index
            c = self.counts
            c["shards_total"] += 1
            c["files_total"] += s.count
            self.nonempty += s.count > 0
            entry = self.folder.verified(s.name, self.kinds) if self.folder is not None else None
            self.writer.add(s)
            if entry is None:
                return s
            s.done = True
            s.missing = entry.get("missing", False)
            s.messages = [bytes.fromhex(m) for m in entry.get("messages", [])]
            s.blob = None
            self.done_names.add(s.name)
            c["shards_done"] += 1
            c["files_done"] += s.count
            self.writer.advance()
        self.exhausted = True
        self.counts["more"] = False
        return None


class Piece:
    """A range of one shard's paths, submitted as one task."""

    def __init__(self, shard, lo, hi):
        self.shard, self.lo, self.hi = shard, lo, hi
        self.failures = 0
        self.losses = 0

    def whole(self):
        return self.lo == 0 and self.hi == self.shard.count


class SchedulerLost(Exception):
    pass


class FoldersListed(Exception):
    """A list that the workers examined names a folder: the run starts again,
    the coordinator examining every path."""


class Writer:
    """Writes the finished shards into the reports in list order; holds the
    shards from the first unwritten one on, and the facts of the others."""

    def __init__(self, o, kinds, folder):
        self.kinds = kinds
        self.folder = folder
        self.targets = {k: Target(getattr(o, k)) for k in ("json", "txt", "csv", "summary")
                        if getattr(o, k) is not None}
        self.summary = SummaryMerge()
        self.queue = collections.deque()
        self.next = 0
        self.first_csv = True
        self.written = 0
        self.failures = []  # the failed shards, with their paths
        self.messages = []
        self.isolated = []
        self.missing = False

    def add(self, s):
        self.queue.append(s)

    def outputs(self, s, kind):
        if s.outputs is not None:
            return s.outputs[kind]
        return self.folder.read(s.name, kind)

    def advance(self):
        while self.queue:
            s = self.queue[0]
            if s.failed is None and not s.done:
                return
            if s.failed is None:
                for kind, target in self.targets.items():
                    data = self.outputs(s, kind)
                    if kind == "summary":
                        self.summary.add(data)
                        continue
                    if kind == "csv":
                        if not self.first_csv:
                            data = data[data.find(b"\n") + 1:]
                    target.write(data)
                self.first_csv = False
                self.written += 1
                self.messages += s.messages
                self.isolated += s.isolated
                self.missing = self.missing or s.missing
                s.release()  # written: the memory is free again
            else:
                self.failures.append(s)
            self.queue.popleft()
            self.next += 1

    def commit(self):
        if "summary" in self.targets:
            self.targets["summary"].write(self.summary.result())
        for target in self.targets.values():
            target.commit()

    def discard(self):
        for target in self.targets.values():
            target.discard()


def combine(kind, pieces):
    if kind == "summary":
        return SummaryMerge_of(pieces)
    out = []
    for n, piece in enumerate(pieces):
        if kind == "csv" and n:
            piece = piece[piece.find(b"\n") + 1:]
        out.append(piece)
    return b"".join(out)


def SummaryMerge_of(pieces):  # noqa: N802
    merge = SummaryMerge()
    for p in pieces:
        merge.add(p)
    return merge.result()


class Run:
    def __init__(self, o, client, plan, kinds, extra, folder, writer, line, counts, address, examine):
        self.o, self.client, self.plan, self.kinds, self.extra = o, client, plan, kinds, extra
        self.examine = examine
        self.folder, self.writer, self.line, self.counts, self.address = folder, writer, line, counts, address
        self.tz = coordinator_tz()
        self.finished = queue.Queue()
        self.inflight = {}
        self.todo = collections.deque()
        self.good, self.bad = set(), set()
        self.expected = None
        self.last_check = 0.0

    def version_here(self):
        if not os.access(self.o.cli, os.X_OK):
            return None
        answer = shard_mod.preflight(self.o.cli)
        return answer.get("version")

    def check_workers(self, force=False):
        """Runs the pre-flight task on workers not seen before; a worker whose
        CLI does not run, or is of another version, gets no shards."""
        now = time.monotonic()
        if not force and now - self.last_check < 1.0:
            return
        self.last_check = now
        try:
            present = set(self.client.scheduler_info()["workers"])
        except Exception as e:
            self.lost_scheduler(e)
        new = present - self.good - self.bad
        self.good &= present
        if new:
            try:
                answers = self.client.run(shard_mod.preflight, self.o.cli, workers=sorted(new), on_error="return")
            except Exception as e:
                self.lost_scheduler(e)
            for worker in sorted(new):
                answer = answers.get(worker)
                if isinstance(answer, dict) and answer.get("ok"):
                    if self.expected is None:
                        self.expected = answer["version"]
                    if answer["version"] == self.expected:
                        self.good.add(worker)
                        continue
                    why = "%s says %r, not %r" % (self.o.cli, answer["version"], self.expected)
                elif isinstance(answer, dict):
                    why = answer["why"]
                elif answer is None:
                    continue  # gone before it answered
                else:
                    why = str(answer) or type(answer).__name__
                self.bad.add(worker)
                self.line.erase()
                warn("worker %s gets no shards: %s" % (worker, why))
        if self.good:
            # A piece held for workers that are all gone goes to the others.
            for future, piece in list(self.inflight.items()):
                if not set(piece.workers) & self.good:
                    del self.inflight[future]
                    future.release()
                    self.todo.appendleft(piece)

    def lost_scheduler(self, error=None):
        raise SchedulerLost(str(error) if error else "")

    def limit(self, piece):
        return self.o.file_timeout * ((piece.hi - piece.lo) + 10)

    def submit(self, piece):
        s = piece.shard
        shared = self.o.out if self.o.shared and piece.whole() else None
        blob = s.slice(piece.lo, piece.hi)
        piece.workers = sorted(self.good)
        future = self.client.submit(shard_mod.run_shard, self.o.cli, blob, s.name, self.kinds, self.extra, shared,
                                    self.limit(piece), self.tz, self.examine, key="quorvath-%s-%d-%s" % (s.name, piece.lo,
                                                                                          os.urandom(4).hex()),
                                    workers=piece.workers, allow_other_workers=False, retries=0,
                                    priority=-s.index, pure=False)
        future.add_done_callback(lambda f: self.finished.put(f))
        self.inflight[future] = piece

    def window(self, room):
        """How far past the first unwritten shard tasks may go: finished
        shards wait there for the reports, holding their outputs unless the
        workers wrote them into the shared --out DIR."""
        if self.o.shared:
            return 4 * room
        return max(room + 2, min(4 * room, -(-WINDOW_FILES // self.o.shard_size)))

    def run(self, first):
        # The coordinator's own CLI sets the version, where it has one at that
        # path; else the first worker's does.
        self.expected = self.version_here()
        self.check_workers(force=True)
        while not self.good:
            if self.bad and not (set(self.client.scheduler_info()["workers"]) - self.bad):
                raise NoWorkers()
            self.line.draw(**self.counts)
            time.sleep(0.25)
            self.check_workers()
        self.todo.append(Piece(first, 0, first.count))
        plan = self.plan
        while self.todo or self.inflight or not plan.exhausted:
            self.check_workers()
            room = 2 * len(self.good) + 2
            window = self.window(room)
            while len(self.inflight) < room:
                if not self.todo:
                    if plan.exhausted or (self.inflight and plan.last_index + 1 >= self.writer.next + window):
                        break
                    s = plan.next_pending()
                    if s is None:
                        break
                    self.todo.append(Piece(s, 0, s.count))
                if self.todo[0].shard.index >= self.writer.next + window and self.inflight:
                    break  # hold back until the reports catch up
                piece = self.todo.popleft()
                if piece.shard.failed is None:
                    self.submit(piece)
            if not self.inflight:
                self.writer.advance()
                continue
            try:
                future = self.finished.get(timeout=ProgressLine.REDRAW_EVERY)
            except queue.Empty:
                if self.client.status != "running":
                    self.lost_scheduler()
                self.line.draw(**self.counts)
                continue
            piece = self.inflight.pop(future, None)
            if piece is None:
                continue
            self.settle(future, piece)
            future.release()
            self.writer.advance()
            self.line.draw(**self.counts)

    def settle(self, future, piece):
        s = piece.shard
        answer = None
        if future.status == "finished":
            try:
                answer = future.result()
            except Exception:
                answer = None
        if answer is None:
            # Dask's fault, not the shard's: a lost worker or connection, a
            # result that could not be fetched. It costs only time.
            if self.client.status != "running":
                self.lost_scheduler()
            piece.losses += 1
            if piece.losses < LOSSES_AS_CRASH:
                self.todo.appendleft(piece)
                return
            answer = {"status": "crashed", "why": "its worker was lost %d times" % piece.losses}
        if s.failed is not None:
            return
        status = answer["status"]
        if status == "folders":
            raise FoldersListed()
        if status == "ok":
            self.piece_done(piece, answer)
        elif status in ("crashed", "timed out"):
            if piece.hi - piece.lo > 1:
                mid = (piece.lo + piece.hi) // 2
                self.todo.appendleft(Piece(s, mid, piece.hi))
                self.todo.appendleft(Piece(s, piece.lo, mid))
                return
            path = s.split[piece.lo] if s.split is not None else s.first
            reason = records.CRASHED if status == "crashed" else records.TIMED_OUT
            s.isolated.append((path, reason, answer["why"]))
            self.piece_done(piece, {"status": "ok", "missing": False, "messages": [],
                                    "outputs": records.error_record(path, reason, self.kinds, self.o.decoded)})
        else:
            piece.failures += 1
            if piece.failures <= self.o.retries:
                self.todo.append(piece)
                return
            s.failed = answer["why"]
            s.pieces = {}

    def piece_done(self, piece, answer):
        s = piece.shard
        s.missing = s.missing or answer["missing"]
        s.messages += answer["messages"]
        if piece.whole():
            self.shard_done(s, answer.get("outputs"), answer.get("digests"))
            return
        s.pieces[piece.lo] = (piece.hi, answer["outputs"])
        at, parts = 0, []
        while at in s.pieces:
            at, outputs = s.pieces[at]
            parts.append(outputs)
        if at == s.count:
            s.pieces = {}
            s.split = None
            self.shard_done(s, {k: combine(k, [p[k] for p in parts]) for k in self.kinds}, None)

    def shard_done(self, s, outputs, digests):
        if self.folder is not None:
            if outputs is not None:
                digests = self.folder.write_shard(s.name, outputs)
            self.folder.record(s.name, digests, s.missing, s.messages)
        s.outputs = outputs
        s.done = True
        self.plan.done_names.add(s.name)
        c = self.counts
        c["shards_done"] += 1
        c["files_done"] += s.count
        c["files_this_run"] += s.count


class NoWorkers(Exception):
    pass


def quiet_dask():
    """Dask logs each connection lost and each reconnect with its traceback;
    this tool says what went wrong in one line of its own instead."""
    for name in ["distributed", "tornado", "asyncio"] + list(logging.root.manager.loggerDict):
        if name.split(".")[0] in ("distributed", "tornado", "asyncio"):
            logging.getLogger(name).setLevel(logging.CRITICAL + 1)


def start_client(o, address, security):
    from distributed import Client
    quiet_dask()
    if address is not None:
        return Client(address, timeout="30s", security=security), None
    from .connect import start_local
    cluster, security = start_local(o.local or usable_cpus())
    return Client(cluster, security=security), cluster


def close_client(client, cluster):
    for thing in (client, cluster):
        if thing is None:
            continue
        try:
            thing.close(timeout=10) if thing is client else thing.close()
        except BaseException:  # a lost scheduler or a second Ctrl-C: nothing to save
            pass


def report_failures(total, failures, o):
    for s in failures:
        first_last = (b" " + s.first + b" .. " + s.last) if s.count else b""
        warn(("shard %d of %d (%d file(s)" % (s.index + 1, total, s.count)).encode() + first_last +
             b") failed: " + s.failed.encode("utf-8", "replace"))


def list_name(o):
    return "standard input" if o.files_from == "-" else o.files_from


class Tee:
    """Standard input, copied as it is read into a file to read it again from."""

    def __init__(self, f, out):
        self.f, self.out = f, out

    def read(self, n):
        data = self.f.read(n)
        self.out.write(data)
        return data


def take_list(o, intake, state):
    """Reads --files-from in blocks into the intake; UsageError for a list
    that cannot be read or a line list that holds a NUL byte (which no path
    can hold). Standard input is kept in a temporary file (state["spool"])
    while the run may need to read it again."""
    spool = None
    try:
        if o.files_from != "-":
            f = open(o.files_from, "rb")
        elif state["spool"] is not None:
            f = open(state["spool"], "rb")
        else:
            fd, state["spool"] = tempfile.mkstemp(prefix=shard_mod.temp_tag() + "list-")
            spool = os.fdopen(fd, "wb")
            f = Tee(sys.stdin.buffer, spool)
    except OSError as e:
        raise UsageError("cannot read %s: %s" % (list_name(o), e.strerror)) from None
    try:
        for paths in intake_mod.read_path_blocks(f, o.null):
            intake.listed_block(paths)
    except intake_mod.NulInLine as e:
        raise UsageError("%s: line %d holds a NUL byte (a NUL separated list needs --null)" %
                         (list_name(o), e.line)) from None
    except OSError as e:
        raise UsageError("cannot read %s: %s" % (list_name(o), e.strerror)) from None
    finally:
        if spool is not None:
            spool.close()
        elif f is not sys.stdin.buffer:
            f.close()


RESTART = object()


def run(args):
    """Takes the listed paths as the workers will examine them; if a list
    names a folder after all, starts once more, examining every path here."""
    state = {"said": set(), "spool": None}
    shard_mod.remove_dead_temporaries(tempfile.gettempdir())  # of a coordinator killed here
    try:
        status = attempt(args, False, state)
        if status is RESTART:
            status = attempt(args, True, state)
        return status
    finally:
        if state["spool"] is not None:
            try:
                os.unlink(state["spool"])
            except OSError:
                pass


def attempt(args, examine, state):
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
    remote = o.scheduler is not None or o.scheduler_file is not None
    address = security = None
    line = ProgressLine()

    def told(message):
        # Said once, even when the run starts again.
        if message in state["said"]:
            return
        state["said"].add(message)
        line.erase()
        warn(message)

    intake = intake_mod.Intake(on_progress=lambda n: line.note("listing: %s path(s)" % "{:,}".format(n)),
                               on_warning=told, examine=examine)
    try:
        if not remote and not os.access(o.cli, os.X_OK):
            raise UsageError("%s: no such program (build it, or name it with --cli)" % o.cli)
        if remote:
            from .connect import client_security, scheduler_address
            address = scheduler_address(o)
            security = client_security(o)
            if o.insecure and o.tls_cert is None:
                told("--insecure: whoever reaches %s runs code as the workers' user on every worker" % address)
        line.note("listing", force=True)
        for p in o.paths:
            intake.named(p)
        if o.files_from is not None:
            take_list(o, intake, state)
    except UsageError as e:
        line.erase()
        intake.files.close()
        warn(str(e))
        sys.stderr.write(USAGE_HINT)
        return USAGE_STATUS
    except KeyboardInterrupt:
        line.erase()
        intake.files.close()
        warn("interrupted; no report written")
        return INTERRUPTED
    line.note("listing: sorting %s path(s)" % "{:,}".format(intake.files.count), force=True)

    kinds = [k for k in shard_mod.KINDS if k == "json" or getattr(o, k) is not None]
    tag = ("%s decoded=%d" % (",".join(kinds), o.decoded)).encode()
    extra = (["--decoded"] if o.decoded else []) + (["--jobs", str(o.jobs)] if o.jobs else [])

    folder = None
    if o.out is not None:
        try:
            os.makedirs(o.out, exist_ok=True)
            o.out = os.path.abspath(o.out)
            state_mod.lock(o.out)
            folder = state_mod.OutFolder(o.out)
            folder.prune()
        except state_mod.Busy:
            line.erase()
            intake.files.close()
            warn("%s is in use by another quorvath-cluster run" % o.out)
            return FAILED
        except OSError as e:
            line.erase()
            intake.files.close()
            warn("cannot use %s: %s" % (o.out, e.strerror or e))
            return USAGE_STATUS

    counts = {"shards_done": 0, "shards_total": 0, "files_done": 0, "files_total": 0, "files_this_run": 0,
              "more": True}
    try:
        writer = Writer(o, kinds, folder)
    except (TargetError, OSError) as e:
        line.erase()
        intake.files.close()
        warn(str(e) if isinstance(e, TargetError) else "cannot write %s: %s" % (e.filename, e.strerror))
        return FAILED
    stream = intake.stream()
    plan = Plan(plan_shards(stream, o.shard_size, tag), folder, kinds, writer, counts)
    client = cluster = None
    try:
        try:
            first = plan.next_pending()
            if first is not None:
                line.draw(force=True, **counts)  # the cluster takes seconds to start
                try:
                    client, cluster = start_client(o, address, security)
                except (OSError, TimeoutError) as e:
                    line.erase()
                    warn("cannot reach the cluster: %s" % (getattr(e, "strerror", None) or e))
                    writer.discard()
                    return FAILED
                import cloudpickle
                # Workers need nothing of this package: the tasks go to them by value.
                cloudpickle.register_pickle_by_value(shard_mod)
                Run(o, client, plan, kinds, extra, folder, writer, line, counts, address,
                    intake.unexamined).run(first)
                line.draw(force=True, **counts)
            line.erase()
            writer.advance()
            if writer.failures and len(writer.failures) == plan.nonempty:
                # Nothing to write: the old reports stay.
                report_failures(counts["shards_total"], writer.failures, o)
                writer.discard()
                return FAILED
            writer.commit()
        except SchedulerLost as e:
            line.erase()
            writer.discard()
            close_client(client, cluster)
            client = cluster = None
            kept = (": the finished shards are kept in %s, and a rerun with it resumes" % o.out if o.out else
                    " (with --out DIR, a rerun keeps the finished shards)")
            warn("lost the scheduler%s; no report written%s" % (" at " + address if address else "", kept))
            del e
            return FAILED
        except FoldersListed:
            line.erase()
            writer.discard()
            return RESTART
        except NoWorkers:
            line.erase()
            writer.discard()
            warn("no worker can run %s; no report written" % o.cli)
            return FAILED
        except (TargetError, OSError) as e:
            line.erase()
            writer.discard()
            if isinstance(e, TargetError):
                warn(str(e))
            else:
                warn("cannot write %s: %s; the reports are left as they were" %
                     (e.filename or o.out, e.strerror or e))
            return FAILED
    except KeyboardInterrupt:
        line.erase()
        writer.discard()
        close_client(client, cluster)
        client = cluster = None
        warn("interrupted; no report written" + (" (a rerun with the same --out resumes)" if o.out else ""))
        return INTERRUPTED
    finally:
        close_client(client, cluster)
        stream.close()
        intake.files.close()

    already = {p + b": no such file or folder" for p in intake.missing_paths}
    for m in writer.messages:
        if m not in already:
            warn(m)
    for path, reason, why in writer.isolated:
        warn(path + (": %s (%s): its record says Error" % (reason, why)).encode())
    failures = writer.failures
    report_failures(counts["shards_total"], failures, o)
    status = DONE
    if folder is not None:
        try:
            failed_list = os.path.join(o.out, "failed.lst")
            if failures:
                write_atomically(failed_list, [b"".join(p + b"\0" for s in failures for p in s.paths)])
                warn("the failed shards' paths are in %s (NUL separated)" % failed_list)
            elif os.path.lexists(failed_list):
                os.unlink(failed_list)
            folder.prune(plan.done_names)
        except OSError as e:
            warn("cannot write %s: %s" % (e.filename or o.out, e.strerror or e))
            status = FAILED
    if failures:
        return FAILED
    if status != DONE:
        return status
    return PATH_MISSING if intake.missing or writer.missing else DONE


def main(argv=None):
    args = [os.fsencode(a) for a in (sys.argv[1:] if argv is None else argv)]
    try:
        return run(args)
    except KeyboardInterrupt:
        if sys.stderr.isatty():
            sys.stderr.write("\r\x1b[K")
        warn("interrupted")
        return INTERRUPTED
