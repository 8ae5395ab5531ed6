"""The tasks a worker runs: one shard of the list through quorvath-cli, and the
check before the first shard that the CLI runs there.

This module is sent to the workers by value (cloudpickle), so a `dask worker`
needs nothing of this package installed; it uses the standard library only.
A task returns what happened to the CLI as a plain dict and raises only for
faults of its own, so that anything Dask raises is told apart from a shard
that failed.
"""
import hashlib
import os
import shutil
import signal
import socket
import stat
import subprocess
import tempfile

# The output kinds, in the order a finished shard's files are renamed into
# place: the JSON Lines file last, so that its presence means the shard is done.
KINDS = ("txt", "csv", "summary", "json")
SUFFIX = {"txt": ".txt", "csv": ".csv", "summary": ".summary.json", "json": ".jsonl"}
# Temporaries carry the host and the worker's process id, so that a later
# task on that host knows which belong to a process that is gone.
TEMP_PREFIX = ".tmp-quorvath-"


def shard_file(folder, name, kind):
    return os.path.join(folder, name + SUFFIX[kind])


def temp_tag():
    return "%s%s-%d-" % (TEMP_PREFIX, socket.gethostname().replace("-", "_"), os.getpid())


def _alive(pid):
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            # A zombie is dead for this purpose: its parent has not reaped it yet.
            return f.read().rsplit(b")", 1)[-1].split()[0] not in (b"Z", b"X")
    except FileNotFoundError:
        return False
    except (OSError, IndexError):
        pass
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except OSError:
        return True
    return True


def remove_dead_temporaries(folder):
    """Temporaries (folders and files) of attempts or coordinators whose
    process on this host has died."""
    host = TEMP_PREFIX + socket.gethostname().replace("-", "_") + "-"
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        if not name.startswith(host):
            continue
        pid = name[len(host):].split("-", 1)[0]
        if pid.isdigit() and not _alive(int(pid)):
            path = os.path.join(folder, name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path, ignore_errors=True)
            else:
                try:
                    os.unlink(path)
                except OSError:
                    pass


def _environment(tz):
    """The CLI's environment: the coordinator's time zone, by name or as the
    bytes of its zone file, so that every worker writes the same local times."""
    env = dict(os.environ)
    name, data = tz
    if name is not None:
        env["TZ"] = name
    elif data is not None:
        path = os.path.join(tempfile.gettempdir(), ".quorvath-tz-" + hashlib.sha256(data).hexdigest()[:16])
        if not os.path.exists(path):
            fd, temporary = tempfile.mkstemp(dir=tempfile.gettempdir(), prefix=".quorvath-tz-")
            with os.fdopen(fd, "wb") as f:
                f.write(data)
            os.chmod(temporary, 0o644)
            os.replace(temporary, path)
        env["TZ"] = ":" + path
    return env


def preflight(cli):
    """The version line of the CLI here, or why it does not run; also clears
    the temporaries that killed attempts on this host left."""
    remove_dead_temporaries(tempfile.gettempdir())
    try:
        done = subprocess.run([cli, "--version"], stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                              check=False)
    except subprocess.TimeoutExpired:
        return {"ok": False, "why": "%s --version did not finish" % cli}
    except OSError as e:
        return {"ok": False, "why": "cannot run %s: %s" % (cli, e.strerror)}
    if done.returncode != 0:
        return {"ok": False, "why": "%s --version: exit status %d" % (cli, done.returncode)}
    return {"ok": True, "version": done.stdout.decode("utf-8", "replace").strip()}


def digest_file(path):
    """(size, SHA-256) of a file, read without following a link."""
    h = hashlib.sha256()
    fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
    with os.fdopen(fd, "rb") as f:
        size = 0
        while True:
            block = f.read(1 << 20)
            if not block:
                break
            size += len(block)
            h.update(block)
    return size, h.hexdigest()


def _messages(stderr):
    """The CLI's messages about paths (a path that vanished after listing)."""
    prefix = b"quorvath-cli: "
    return [line[len(prefix):] for line in stderr.splitlines() if line.startswith(prefix)]


def folders_among(paths):
    """The paths (NUL separated bytes) that name a folder, not a link to one."""
    found = []
    for p in paths.split(b"\0") if paths else []:
        try:
            if stat.S_ISDIR(os.lstat(p).st_mode):
                found.append(p)
        except OSError:
            pass  # the CLI gives it its Error record and message
    return found


def run_shard(cli, paths, name, kinds, extra_args, shared_dir, limit, tz, examine=False):
    """Runs quorvath-cli over paths (NUL separated bytes) in a process of its
    own, killed after limit seconds. Returns {"status": "ok", "missing",
    "messages", and "outputs" {kind: bytes} or, with shared_dir, "digests"
    {kind: (size, sha256)} of the files renamed into that folder}, or
    {"status": "crashed" | "timed out" | "failed", "why"}. With examine, the
    paths are listed ones that the coordinator did not look at: any that is
    a folder gives {"status": "folders", "folders"} instead, as the CLI would
    walk it into places of the list that belong to other shards."""
    if examine:
        folders = folders_among(paths)
        if folders:
            return {"status": "folders", "folders": folders}
    base = shared_dir if shared_dir is not None else tempfile.gettempdir()
    remove_dead_temporaries(base)
    try:
        work = tempfile.mkdtemp(prefix=temp_tag(), dir=base)
    except OSError as e:
        return {"status": "failed", "why": "cannot write %s: %s" % (base, e.strerror)}
    try:
        outputs = {kind: shard_file(work, name, kind) for kind in kinds}
        command = [cli, "--files-from", "-", "--null"]
        for kind in kinds:
            command += ["--" + kind, outputs[kind]]
        command += list(extra_args)
        try:
            proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, env=_environment(tz), start_new_session=True)
        except OSError as e:
            return {"status": "failed", "why": "cannot run %s: %s" % (cli, e.strerror)}
        try:
            _, stderr = proc.communicate(paths, timeout=limit)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except OSError:
                pass
            proc.communicate()
            return {"status": "timed out", "why": "no result within %g s" % limit}
        except BaseException:
            proc.kill()
            proc.wait()
            raise
        if proc.returncode < 0:
            return {"status": "crashed", "why": "quorvath-cli: killed by signal %d" % -proc.returncode}
        # 3 is a path that does not exist: its record is there, with status Error.
        if proc.returncode not in (0, 3):
            last = stderr.decode("utf-8", "replace").strip().splitlines()[-1:]
            return {"status": "failed",
                    "why": "quorvath-cli: exit status %d" % proc.returncode + (": " + last[0] if last else "")}
        result = {"status": "ok", "missing": proc.returncode == 3, "messages": _messages(stderr)}
        try:
            if shared_dir is None:
                result["outputs"] = {}
                for kind in kinds:
                    with open(outputs[kind], "rb") as f:
                        result["outputs"][kind] = f.read()
                return result
            digests = {}
            for kind in KINDS:
                if kind in outputs:
                    digests[kind] = digest_file(outputs[kind])
                    os.replace(outputs[kind], shard_file(shared_dir, name, kind))
            result["digests"] = digests
            return result
        except OSError as e:
            return {"status": "failed", "why": "cannot write %s: %s" % (e.filename or base, e.strerror)}
    finally:
        shutil.rmtree(work, ignore_errors=True)
