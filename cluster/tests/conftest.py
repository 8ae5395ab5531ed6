import base64
import json
import os
import subprocess
import sys
import time

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
CLUSTER = os.path.dirname(HERE)
sys.path.insert(0, CLUSTER)
sys.path.insert(0, HERE)

from corpus import make_corpus  # noqa: E402

ROOT = os.path.dirname(CLUSTER)
CLI = os.environ.get("QUORVATH_CLI", os.path.join(ROOT, "build", "native", "quorvath-cli"))
LAUNCHER = os.path.join(CLUSTER, "quorvath-cluster")
KINDS = {"json": "out.jsonl", "txt": "out.txt", "csv": "out.csv", "summary": "out.summary.json"}


WRAPPER = """#!/usr/bin/python3
# Runs the real quorvath-cli, logging each call's first path; for the shard
# that holds MARK it misbehaves as ACTION says (the kills and stops once).
import os, signal, subprocess, sys, time
REAL, LOG, MARK, ACTION, ONCE, AUX = {real!r}, {log!r}, {mark!r}, {action!r}, {once!r}, {aux!r}
if os.environ.get("QUORVATH_TEST_NO_CLI"):
    sys.stderr.write("no CLI on this machine\\n")
    sys.exit(126)
if sys.argv[1:] == ["--version"]:
    if os.environ.get("QUORVATH_TEST_VERSION"):
        print(os.environ["QUORVATH_TEST_VERSION"])
        sys.exit(0)
    os.execv(REAL, [REAL, "--version"])
data = sys.stdin.buffer.read()
paths = data.split(b"\\0")
fd = os.open(LOG, os.O_WRONLY | os.O_APPEND | os.O_CREAT)
os.write(fd, b"%s %d\\n" % (paths[0].hex().encode(), os.getppid()))
os.close(fd)


def first_time():
    try:
        os.close(os.open(ONCE, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
        return True
    except FileExistsError:
        return False


if MARK in paths:
    if ACTION == "fail":
        sys.stderr.write("refused\\n")
        sys.exit(1)
    if ACTION == "crash":
        os.kill(os.getpid(), signal.SIGSEGV)
    if ACTION == "hang":
        time.sleep(3600)
    if ACTION == "stop" and first_time():
        os.kill(os.getpid(), signal.SIGSTOP)
    if ACTION == "kill" and first_time():
        os.kill(os.getppid(), 9)
        sys.exit(1)
    if ACTION == "killgroup" and first_time():
        os.killpg(os.getpgid(os.getppid()), 9)
        sys.exit(1)
    if ACTION == "killpid" and first_time():
        with open(AUX) as f:
            os.kill(int(f.read()), 9)
        time.sleep(1)
    if ACTION == "vanish":
        os.unlink(MARK)
    if ACTION == "wait" and first_time():
        open(AUX + ".ready", "w").close()
        for _ in range(1200):
            if os.path.exists(AUX + ".go"):
                break
            time.sleep(0.05)
sys.exit(subprocess.run([REAL] + sys.argv[1:], input=data).returncode)
"""


def wrapper(tmp_path, cli, mark=b"", action="none", aux=""):
    """A stand-in for quorvath-cli: (its path, the log of its calls)."""
    path = tmp_path / "cli-wrapper"
    log = tmp_path / "calls.log"
    path.write_text(WRAPPER.format(real=cli, log=str(log), mark=mark, action=action, once=str(tmp_path / "once"),
                                   aux=str(aux)))
    path.chmod(0o755)
    return path, log


def calls(log):
    """The first path of every shard the CLI ran."""
    return [bytes.fromhex(x.split()[0]) for x in log.read_text().splitlines()] if log.exists() else []


def callers(log):
    """The processes (workers) that started the CLI."""
    return {int(x.split()[1]) for x in log.read_text().splitlines()}


def wait_for(predicate, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


@pytest.fixture(scope="session")
def cli():
    if not os.access(CLI, os.X_OK):
        pytest.fail("%s is not built (cmake --build build/native --target quorvath-cli)" % CLI)
    return CLI


def run_cluster(args, cwd=None, stdin=None, env=None, timeout=300):
    """quorvath-cluster as a user starts it; a clean environment but PATH and
    TMPDIR, so that nothing of the test's Python leaks in."""
    full_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LC_ALL": "C.UTF-8"}
    full_env.update(env or {})
    return subprocess.run([LAUNCHER] + [os.fsencode(a) for a in args], cwd=cwd, input=stdin,
                          capture_output=True, env=full_env, timeout=timeout, check=False)


def run_cli(cli, args, cwd=None, stdin=None):
    return subprocess.run([cli] + [os.fsencode(a) for a in args], cwd=cwd, input=stdin, capture_output=True,
                          env={"PATH": "/usr/bin:/bin", "TZ": "UTC", "LC_ALL": "C.UTF-8"}, check=False)


def report_args(folder, kinds=KINDS):
    args = []
    for kind, name in kinds.items():
        args += ["--" + kind, os.path.join(folder, name)]
    return args


def read_reports(folder, kinds=KINDS):
    out = {}
    for kind, name in kinds.items():
        with open(os.path.join(folder, name), "rb") as f:
            out[kind] = f.read()
    return out


def json_paths(jsonl):
    """The records' paths, as bytes."""
    paths = []
    for line in jsonl.splitlines():
        p = json.loads(line)["path"]
        paths.append(base64.b64decode(p["base64"]) if isinstance(p, dict) else p.encode())
    return paths


def shards_of(files, size, kinds=tuple(KINDS), decoded=False):
    """The shards a run plans: their paths and file names."""
    from quorvath_cluster.main import plan_shards
    from quorvath_cluster.shard import KINDS as ORDER
    tag = ("%s decoded=%d" % (",".join(k for k in ORDER if k == "json" or k in kinds), decoded)).encode()
    return list(plan_shards(sorted(files), size, tag))


@pytest.fixture(scope="session")
def corpus(tmp_path_factory, cli):
    """A few thousand mixed files, the list that names them (shuffled, with
    repeats, NUL separated), and one quorvath-cli run's reports over them."""
    root = tmp_path_factory.mktemp("corpus")
    files = make_corpus(root / "tree", 2400)
    listed = files[::-1] + files[:50]
    list_file = root / "list"
    list_file.write_bytes(b"\0".join(listed) + b"\0")
    ref = root / "ref"
    ref.mkdir()
    done = run_cli(cli, ["--files-from", list_file, "--null"] + report_args(ref))
    assert done.returncode == 0, done.stderr
    return {"root": root, "files": sorted(files), "list": list_file, "reports": read_reports(ref)}


@pytest.fixture(scope="session")
def small(corpus, cli, tmp_path_factory):
    """300 of the corpus's files and one CLI run's reports over them: for the
    tests that wait for time limits."""
    root = tmp_path_factory.mktemp("small")
    files = corpus["files"][:300]
    list_file = root / "list"
    list_file.write_bytes(b"\0".join(files))
    done = run_cli(cli, ["--files-from", list_file, "--null"] + report_args(root))
    assert done.returncode == 0, done.stderr
    return {"root": root, "files": files, "list": list_file, "reports": read_reports(root)}
