"""The report targets: written as the shards arrive, in order, into a
temporary beside each file, which replaces it only when the run completes,
so that a failed run (a lost scheduler, a full disk, Ctrl-C) leaves the old
reports as they were."""
import os
import stat
import sys


class TargetError(Exception):
    pass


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


def follow_links(target):
    """The file a target names, its links followed only where the kernel's
    protected_symlinks rule would follow them: the link is the user's, or its
    folder is not sticky and world-writable, or the link and the folder have
    the same owner. A link planted by another user in /tmp is not followed."""
    path = os.path.abspath(target)
    for _ in range(40):
        try:
            st = os.lstat(path)
        except FileNotFoundError:
            return path
        if not stat.S_ISLNK(st.st_mode):
            return path
        folder = os.path.dirname(path)
        fst = os.stat(folder)
        shared = fst.st_mode & stat.S_ISVTX and fst.st_mode & stat.S_IWOTH
        if shared and st.st_uid != os.geteuid() and st.st_uid != fst.st_uid:
            raise TargetError("%s: a link of another user in a sticky world-writable folder; not followed" % target)
        path = os.path.normpath(os.path.join(folder, os.readlink(path)))
    raise TargetError("%s: too many levels of links" % target)


def create_temporary(path):
    folder, leaf = os.path.split(path)
    for n in range(1, 1000):
        temporary = os.path.join(folder, ".%s.%d.tmp" % (leaf, n))
        try:
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o666)
            return temporary, fd
        except FileExistsError:
            continue
    raise OSError(0, "no free temporary name beside " + path)


def write_atomically(path, chunks):
    """Writes chunks to a temporary name beside path and renames it over path."""
    temporary, fd = create_temporary(path)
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


class Target:
    """One report target: "-" (standard output), a device or pipe (written
    directly), or a file (a temporary renamed over it at the end)."""

    def __init__(self, target):
        self.target = target
        self.temporary = None
        self.out = None
        self.tty = False
        if target == "-":
            self.path = None
            return
        self.path = follow_links(target)
        try:
            st = os.stat(self.path)
            self.direct = not stat.S_ISREG(st.st_mode)
            self.mode = stat.S_IMODE(st.st_mode) & 0o777
        except FileNotFoundError:
            self.direct = False
            self.mode = None

    def name(self):
        return "standard output" if self.target == "-" else self.target

    def write(self, chunk):
        if self.out is None:
            if self.path is None:
                self.out = sys.stdout.buffer
                self.tty = sys.stdout.isatty()
            elif self.direct:
                self.out = open(self.path, "wb")
            else:
                self.temporary, fd = create_temporary(self.path)
                self.out = os.fdopen(fd, "wb")
        self.out.write(terminal_safe(chunk) if self.tty else chunk)

    def commit(self):
        if self.out is None:
            self.write(b"")
        if self.path is None:
            self.out.flush()
            return
        self.out.close()
        if self.temporary is not None:
            if self.mode is not None:
                os.chmod(self.temporary, self.mode)
            os.replace(self.temporary, self.path)
            self.temporary = None

    def discard(self):
        if self.out is not None and self.path is not None:
            try:
                self.out.close()
            except OSError:
                pass
        if self.temporary is not None:
            try:
                os.unlink(self.temporary)
            except OSError:
                pass
            self.temporary = None
