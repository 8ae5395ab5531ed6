"""The list of files a run covers, formed as quorvath-cli forms its queue.

quorvath-cli makes every path absolute and lexically clean, walks folders
(links not followed, a folder the walk is already inside not entered again),
drops duplicates and analyses the queue in ascending byte order. A shard that
is a contiguous slice of that sorted list therefore gives exactly the records
of that slice in a one-machine run, and the shards' outputs concatenate into
the whole. Paths are bytes throughout: names need not be UTF-8.

The list is never held whole: listed paths are sorted in runs of bounded
size spilled to temporary files and merged, and folders are walked in the
byte order of whole paths, so that the sorted list comes out as a stream.
"""
import heapq
import itertools
import os
import shutil
import stat
import tempfile


def clean_path(path):
    """Lexical cleaning of a POSIX path: no "." or ".." elements, no doubled
    or trailing separators; ".." above the root stays at the root."""
    parts = []
    for part in path.split(b"/"):
        if part in (b"", b"."):
            continue
        if part == b"..":
            if parts:
                parts.pop()
            continue
        parts.append(part)
    joined = b"/".join(parts)
    return b"/" + joined if path.startswith(b"/") else joined


def absolute_path(path, cwd):
    if path.startswith(b"/"):
        # Most listed paths are clean already: no "." or ".." element, no
        # doubled or trailing separator.
        if b"//" not in path and b"/." not in path and (len(path) == 1 or not path.endswith(b"/")):
            return path
        return clean_path(path)
    return clean_path(cwd + b"/" + path)


def is_clean_absolute(path):
    return (path.startswith(b"/") and not path.endswith(b"/") and b"//" not in path and b"/./" not in path and
            b"/../" not in path and not path.endswith(b"/.") and not path.endswith(b"/.."))


def join_path(folder, name):
    return folder + name if folder.endswith(b"/") else folder + b"/" + name


def split_path_list(text, nul):
    """Entries of a path list: NUL separated, or lines (LF or CR LF); empty
    entries are skipped."""
    if nul:
        return [p for p in text.split(b"\0") if p]
    paths = []
    for line in text.split(b"\n"):
        if line.endswith(b"\r"):
            line = line[:-1]
        if line:
            paths.append(line)
    return paths


class NulInLine(Exception):
    def __init__(self, line):
        super().__init__(line)
        self.line = line


def read_path_blocks(f, nul, block=1 << 20):
    """The entries of a path list read from the binary file f in blocks, as
    split_path_list splits them, a list per block; NulInLine for a line list
    holding a NUL byte."""
    sep = b"\0" if nul else b"\n"
    tail = b""
    line = 1
    while True:
        data = f.read(block)
        if not data:
            break
        data = tail + data
        cut = data.rfind(sep)
        if cut < 0:
            tail = data
            continue
        tail = data[cut + 1:]
        data = data[:cut]
        if not nul and b"\0" in data:
            raise NulInLine(line + data.count(b"\n", 0, data.index(b"\0")))
        entries = data.split(sep)
        if not nul:
            line += len(entries)
            if b"\r" in data:
                entries = [e[:-1] if e.endswith(b"\r") else e for e in entries]
        if b"" in entries:
            entries = [e for e in entries if e]
        yield entries
    if not nul and b"\0" in tail:
        raise NulInLine(line)
    if not nul and tail.endswith(b"\r"):
        tail = tail[:-1]
    if tail:
        yield [tail]


def read_path_list(f, nul, block=1 << 20):
    for entries in read_path_blocks(f, nul, block):
        yield from entries


def all_clean_absolute(entries):
    """Whether every entry is_clean_absolute, tested on the block as a whole."""
    joined = b"\0" + b"\0".join(entries) + b"\0"
    return (joined.count(b"\0/") == len(entries) and b"//" not in joined and b"/./" not in joined and
            b"/../" not in joined and b"/\0" not in joined and b"/.\0" not in joined and b"/..\0" not in joined)


def _listing(folder):
    """(name, enter) of every entry but "." and "..", or None when the folder
    cannot be listed. enter: a folder that is not a link."""
    try:
        with os.scandir(folder) as it:
            return [(e.name, e.is_dir(follow_symlinks=False)) for e in it]
    except OSError:
        return None


def walk_tree(folder, on_entry, on_unlisted):
    """Depth first, names in byte order per folder; every entry that is not a
    folder (links included) goes to on_entry, a folder that cannot be listed
    to on_unlisted with the reason. An explicit stack: depth is not bounded by
    Python's recursion limit."""
    try:
        root_id = os.stat(folder)
    except OSError as e:
        on_unlisted(folder, e.strerror)
        return
    entries = _listing(folder)
    if entries is None:
        on_unlisted(folder, _reason(folder))
        return
    stack = [(folder, (root_id.st_dev, root_id.st_ino), sorted(entries, reverse=True))]
    while stack:
        path, _, pending = stack[-1]
        if not pending:
            stack.pop()
            continue
        name, enter = pending.pop()
        child = join_path(path, name)
        if not enter:
            on_entry(child)
            continue
        try:
            st = os.lstat(child)
        except OSError as e:
            on_unlisted(child, e.strerror)
            continue
        if not stat.S_ISDIR(st.st_mode):
            on_entry(child)  # replaced since the listing: now an entry
            continue
        ident = (st.st_dev, st.st_ino)
        if any(frame[1] == ident for frame in stack):
            continue  # a bind mount of a folder the walk is inside
        listed = _listing(child)
        if listed is None:
            on_unlisted(child, _reason(child))
            continue
        stack.append((child, ident, sorted(listed, reverse=True)))


def walk_sorted(folder, on_unlisted):
    """The entries that walk_tree gives (the folders of bind mounts the walk
    is inside not entered again), yielded in the byte order of whole paths:
    a folder's names sort as "name/", since every path under it starts so.
    A subtree is therefore one contiguous range of the sorted list."""
    try:
        root_id = os.stat(folder)
    except OSError as e:
        on_unlisted(folder, e.strerror)
        return
    entries = _listing(folder)
    if entries is None:
        on_unlisted(folder, _reason(folder))
        return

    def ordered(listed):
        return sorted(((name + b"/" if enter else name), name, enter) for name, enter in listed)[::-1]

    stack = [(folder, (root_id.st_dev, root_id.st_ino), ordered(entries))]
    while stack:
        path, _, pending = stack[-1]
        if not pending:
            stack.pop()
            continue
        _, name, enter = pending.pop()
        child = join_path(path, name)
        if not enter:
            yield child
            continue
        try:
            st = os.lstat(child)
        except OSError as e:
            on_unlisted(child, e.strerror)
            continue
        if not stat.S_ISDIR(st.st_mode):
            yield child  # replaced since the listing: now an entry
            continue
        ident = (st.st_dev, st.st_ino)
        if any(frame[1] == ident for frame in stack):
            continue  # a bind mount of a folder the walk is inside
        listed = _listing(child)
        if listed is None:
            on_unlisted(child, _reason(child))
            continue
        stack.append((child, ident, ordered(listed)))


def _read_run(path, block=1 << 18):
    with open(path, "rb") as f:
        tail = b""
        while True:
            data = f.read(block)
            if not data:
                break
            parts = (tail + data).split(b"\0")
            tail = parts.pop()
            yield from parts
    if tail:
        yield tail


def _unique(paths):
    last = None
    for p in paths:
        if p != last:
            yield p
            last = p


class ExternalSort:
    """Paths sorted and deduplicated in bounded memory: runs of at most
    run_paths paths are sorted and written NUL separated to a temporary
    folder, and merged at the end, each read in blocks of 256 KiB. Past
    fan_in runs (10^8 paths) they are merged into one first, so that the
    merge holds at most that many files open and blocks in memory."""

    def __init__(self, run_paths=1 << 19, fan_in=256, folder=None):
        self.run_paths, self.fan_in = run_paths, fan_in
        self.buffer = []
        self.runs = []
        self.parent = folder
        self.folder = None
        self.count = 0

    def add(self, path):
        self.buffer.append(path)
        self.count += 1
        if len(self.buffer) >= self.run_paths:
            self._spill(sorted(set(self.buffer)))
            self.buffer = []

    def extend(self, paths):
        self.buffer.extend(paths)
        self.count += len(paths)
        if len(self.buffer) >= self.run_paths:
            self._spill(sorted(set(self.buffer)))
            self.buffer = []

    def _write(self, paths):
        if self.folder is None:
            # Named as the tasks' temporaries are, so that the next run on this
            # host removes those of a coordinator that was killed.
            from .shard import temp_tag
            self.folder = tempfile.mkdtemp(prefix=temp_tag() + "sort-", dir=self.parent)
        fd, path = tempfile.mkstemp(dir=self.folder)
        with os.fdopen(fd, "wb", buffering=1 << 20) as f:
            it = iter(paths)
            while True:
                batch = list(itertools.islice(it, 65536))
                if not batch:
                    break
                f.write(b"\0".join(batch))
                f.write(b"\0")
        return path

    def _spill(self, paths):
        self.runs.append(self._write(paths))
        if len(self.runs) >= self.fan_in:
            runs, self.runs = self.runs, []
            self.runs.append(self._write(_unique(heapq.merge(*[_read_run(r) for r in runs]))))
            for r in runs:
                os.unlink(r)

    def sorted(self):
        """The sorted, deduplicated paths, as a stream; the runs are read once."""
        last = sorted(set(self.buffer))
        self.buffer = []
        if not self.runs:
            return iter(last)
        return _unique(heapq.merge(*[_read_run(r) for r in self.runs], last))

    def close(self):
        if self.folder is not None:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None


def _reason(folder):
    try:
        os.scandir(folder).close()
    except OSError as e:
        return e.strerror
    return "cannot be read"


class Intake:
    """Collects the run's files from named paths; remembers what to warn about
    (quorvath-cli's messages, in the order it gives them). Listed paths are
    sorted in bounded memory; named folders are walked when the stream is
    read, and their messages come then (on_warning)."""

    def __init__(self, cwd=None, on_progress=None, on_warning=None, run_paths=1 << 19, spill_folder=None,
                 examine=True):
        self.cwd = cwd if cwd is not None else os.getcwdb()
        self.examine = examine
        self.unexamined = False
        self.on_progress = on_progress
        self.on_warning = on_warning
        self.files = ExternalSort(run_paths, folder=spill_folder)
        self.folders = {}  # absolute: as named, for the messages
        self.warnings = []
        self._warned = set()
        self.missing = False
        self.missing_paths = set()  # told already: the shard's CLI says it again
        self.streamed = 0

    def _warn(self, key, message):
        if key not in self._warned:
            self._warned.add(key)
            self.warnings.append(message)
            if self.on_warning is not None:
                self.on_warning(message)

    def _add_one(self, path):
        self.files.add(absolute_path(path, self.cwd))
        if self.on_progress is not None and self.files.count % 16384 == 0:
            self.on_progress(self.files.count)

    def listed(self, path):
        """A path of a list. Unless the intake examines every path, an absolute
        and clean one is taken as it is, the workers looking at it (see
        shard.run_shard): one lstat per path is the coordinator's largest
        serial cost."""
        if self.examine or not is_clean_absolute(path):
            self.named(path)
        elif path:
            self.unexamined = True
            self._add_one(path)

    def listed_block(self, paths):
        """A block of a list's paths: taken as one when all are absolute and
        clean and the intake does not examine them, else one by one."""
        if self.examine or not all_clean_absolute(paths):
            for p in paths:
                self.listed(p)
            return
        self.unexamined = True
        before = self.files.count
        self.files.extend(paths)
        if self.on_progress is not None and before // 16384 != self.files.count // 16384:
            self.on_progress(self.files.count)

    def named(self, path):
        if not path:
            return
        # One lstat decides, as quorvath-cli's stat and lstat do together:
        # only a folder that is not a link is walked ("link/" follows the
        # link in both).
        try:
            st = os.lstat(path)
        except OSError:
            # Still listed: its record says Error, as one machine's run would.
            self._warn((b"missing", path), path + b": no such file or folder")
            self.missing = True
            self._add_one(path)
            self.missing_paths.add(absolute_path(path, self.cwd))
            return
        if not stat.S_ISDIR(st.st_mode):
            self._add_one(path)
            return
        self.folders.setdefault(absolute_path(path, self.cwd), path)

    def _unlisted(self, folder, reason):
        self._warn((b"unlisted", folder), folder + b": cannot list folder: " + os.fsencode(reason or ""))
        self.missing = True

    def _unlisted_under(self, folder, given):
        # The walk goes by the absolute path, whatever the working folder is
        # by then; the messages name the folder as it was given.
        def unlisted(path, reason):
            self._unlisted(join_path(given, path[len(folder) + 1:]) if path != folder else given, reason)
        return unlisted

    def stream(self):
        """Every file once, in ascending byte order."""
        streams = [self.files.sorted()]
        # A folder named twice, or inside another named one, yields the same
        # paths again: the merge drops them.
        for folder in sorted(self.folders):
            streams.append(walk_sorted(folder, self._unlisted_under(folder, self.folders[folder])))
        try:
            for p in _unique(heapq.merge(*streams)):
                self.streamed += 1
                yield p
        finally:
            self.files.close()

    def sorted_files(self):
        return list(self.stream())
