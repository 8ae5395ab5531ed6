"""The list of files a run covers, formed as quorvath-cli forms its queue.

quorvath-cli makes every path absolute and lexically clean, walks folders
(links not followed, a folder the walk is already inside not entered again),
drops duplicates and analyses the queue in ascending byte order. A shard that
is a contiguous slice of that sorted list therefore gives exactly the records
of that slice in a one-machine run, and the shards' outputs concatenate into
the whole. Paths are bytes throughout: names need not be UTF-8.
"""
import os
import stat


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


def _reason(folder):
    try:
        os.scandir(folder).close()
    except OSError as e:
        return e.strerror
    return "cannot be read"


class Intake:
    """Collects the run's files from named paths; remembers what to warn about
    (quorvath-cli's messages, in the order it gives them)."""

    def __init__(self, cwd=None, on_progress=None):
        self.cwd = cwd if cwd is not None else os.getcwdb()
        self.on_progress = on_progress
        self.files = set()
        self.warnings = []
        self._warned = set()
        self.missing = False
        self.missing_paths = set()  # told already: the shard's CLI says it again

    def _warn(self, key, message):
        if key not in self._warned:
            self._warned.add(key)
            self.warnings.append(message)

    def _add_one(self, path):
        self.files.add(absolute_path(path, self.cwd))
        if self.on_progress is not None and len(self.files) % 16384 == 0:
            self.on_progress(len(self.files))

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

        def unlisted(folder, reason):
            self._warn((b"unlisted", folder), folder + b": cannot list folder: " + os.fsencode(reason or ""))
            self.missing = True

        walk_tree(path, self._add_one, unlisted)

    def sorted_files(self):
        return sorted(self.files)
