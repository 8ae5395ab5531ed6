"""The --out folder: one run at a time (a lock), and a manifest of the shard
files this tool wrote (size and SHA-256 of each), so that a file planted or
changed there, or a link, is redone and never merged."""
import fcntl
import json
import os
import shutil
import stat

from . import shard as shard_mod

MANIFEST = "manifest.jsonl"
LOCK = ".lock"


class Busy(Exception):
    pass


def _open_nofollow(path, flags, mode=0o666):
    return os.open(path, flags | os.O_NOFOLLOW | os.O_CLOEXEC, mode)


def lock(folder):
    """Holds DIR/.lock for the life of the process; Busy when another run has it."""
    fd = _open_nofollow(os.path.join(folder, LOCK), os.O_RDWR | os.O_CREAT, 0o600)
    try:
        fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        os.close(fd)
        raise Busy(folder) from None
    return fd


class OutFolder:
    def __init__(self, folder):
        self.folder = folder
        self.entries = {}
        self._load()
        self._append = None

    def _load(self):
        try:
            fd = _open_nofollow(os.path.join(self.folder, MANIFEST), os.O_RDONLY)
        except FileNotFoundError:
            return
        with os.fdopen(fd, "rb") as f:
            if not stat.S_ISREG(os.fstat(f.fileno()).st_mode):
                return
            for line in f:
                try:
                    entry = json.loads(line)
                    self.entries[entry["name"]] = entry
                except (ValueError, KeyError, TypeError):
                    continue  # a line cut short by a killed run

    def verified(self, name, kinds):
        """The manifest's entry of a shard whose every file is the one this tool
        wrote, or None."""
        entry = self.entries.get(name)
        if entry is None or any(k not in entry["files"] for k in kinds):
            return None
        for kind in kinds:
            try:
                got = shard_mod.digest_file(shard_mod.shard_file(self.folder, name, kind))
            except OSError:
                return None
            if list(got) != list(entry["files"][kind]):
                return None
        return entry

    def record(self, name, digests, missing, messages):
        """Adds a finished shard to the manifest; flushed line by line, so a
        killed run keeps what it finished."""
        entry = {"name": name, "files": {k: list(v) for k, v in digests.items()}, "missing": missing,
                 "messages": [m.hex() for m in messages]}
        if self._append is None:
            fd = _open_nofollow(os.path.join(self.folder, MANIFEST), os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o666)
            self._append = os.fdopen(fd, "ab")
        self._append.write(json.dumps(entry).encode() + b"\n")
        self._append.flush()
        self.entries[name] = entry

    def write_shard(self, name, outputs):
        """The coordinator's copy of a shard's outputs; returns their digests."""
        from .targets import write_atomically
        digests = {}
        for kind in shard_mod.KINDS:
            if kind in outputs:
                path = shard_mod.shard_file(self.folder, name, kind)
                write_atomically(path, [outputs[kind]])
                digests[kind] = shard_mod.digest_file(path)
        return digests

    def read(self, name, kind):
        """A shard file's bytes, read without following a link and checked
        against the manifest."""
        path = shard_mod.shard_file(self.folder, name, kind)
        fd = _open_nofollow(path, os.O_RDONLY)
        with os.fdopen(fd, "rb") as f:
            data = f.read()
        size, digest = self.entries[name]["files"][kind]
        import hashlib
        if len(data) != size or hashlib.sha256(data).hexdigest() != digest:
            raise OSError("%s changed since it was written (a rerun redoes it)" % path)
        return data

    def prune(self, keep=None):
        """Removes the temporaries of attempts cut short and, given the shards
        to keep, the shard files of other lists, and rewrites the manifest."""
        if self._append is not None:
            self._append.close()
            self._append = None
        for name in os.listdir(self.folder):
            path = os.path.join(self.folder, name)
            if name.startswith(shard_mod.TEMP_PREFIX) or name.startswith(".tmp-shard-"):
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path, ignore_errors=True)
                    continue
            elif name.startswith(".") and name.endswith(".tmp"):
                pass
            elif keep is None or not name.startswith("shard-"):
                continue
            stem = name.split(".", 1)[0]
            if keep is not None and stem in keep and not os.path.islink(path) and not name.startswith("."):
                continue
            try:
                os.unlink(path)
            except OSError:
                pass
        if keep is None:
            return
        from .targets import write_atomically
        kept = [json.dumps(self.entries[n]).encode() + b"\n" for n in sorted(keep) if n in self.entries]
        write_atomically(os.path.join(self.folder, MANIFEST), kept)
