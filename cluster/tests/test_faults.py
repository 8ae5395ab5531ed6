"""Faults of a real deployment (a `dask scheduler` and `dask worker`
processes on loopback) cost only time; nothing is reachable without its
credentials."""
import json
import os
import re
import signal
import subprocess

import pytest
from conftest import (KINDS, LAUNCHER, callers, read_reports, report_args, run_cluster, shards_of, wait_for, wrapper)

pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


class Deployment:
    """A scheduler and workers, each a process group of its own."""

    def __init__(self, folder):
        self.folder = folder
        self.procs = {}
        self.address = None

    def start(self, name, args, env=None):
        full = dict(os.environ, TZ="UTC", PATH="/usr/bin:/bin")
        full.update(env or {})
        log = open(self.folder / (name + ".log"), "wb")
        self.procs[name] = subprocess.Popen(["/usr/bin/dask"] + args, env=full, stdout=log, stderr=subprocess.STDOUT,
                                            start_new_session=True)

    def scheduler(self):
        info = self.folder / "scheduler.json"
        if info.exists():
            info.unlink()
        self.start("scheduler", ["scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                                 "--scheduler-file", str(info)])
        wait_for(info.exists, 60, "the scheduler")
        self.address = json.loads(info.read_text())["address"]
        return self.address

    def worker(self, name, env=None):
        self.start(name, ["worker", self.address, "--nworkers", "1", "--nthreads", "1", "--no-dashboard", "--host",
                          "127.0.0.1", "--local-directory", str(self.folder / name)], env)

    def wait_workers(self, n):
        from distributed import Client
        with Client(self.address, timeout="30s") as client:
            client.wait_for_workers(n, timeout=60)

    def stop(self):
        for p in self.procs.values():
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()


@pytest.fixture
def deployment(tmp_path):
    d = Deployment(tmp_path)
    try:
        yield d
    finally:
        d.stop()


def test_a_worker_without_the_cli_gets_no_shards_and_time_zones_agree(corpus, tmp_path, cli, deployment):
    """Four workers: one in another time zone, whose records must still
    carry the coordinator's; one where the CLI does not run; one whose CLI
    is of another version than the coordinator's."""
    deployment.scheduler()
    deployment.worker("utc")
    deployment.worker("tokyo", {"TZ": "Asia/Tokyo"})
    deployment.worker("nocli", {"QUORVATH_TEST_NO_CLI": "1"})
    deployment.worker("older", {"QUORVATH_TEST_VERSION": "quorvath-cli 0.0.1"})
    deployment.wait_workers(4)
    script, log = wrapper(tmp_path, cli)
    done = run_cluster(["--scheduler", deployment.address, "--cli", script, "--shard-size", "100", "--files-from",
                        corpus["list"], "--null"] + report_args(tmp_path))
    assert done.returncode == 0, done.stderr
    assert read_reports(tmp_path) == corpus["reports"]
    named = re.findall(rb"worker (tcp://\S+) gets no shards: .*exit status 126", done.stderr)
    assert len(named) == 1, done.stderr
    older = re.findall(rb"worker (tcp://\S+) gets no shards: .* says 'quorvath-cli 0.0.1', not 'quorvath-cli ",
                       done.stderr)
    assert len(older) == 1, done.stderr
    assert len(callers(log)) == 2  # the two good workers shared the work


def test_a_killed_nanny_costs_only_time(corpus, tmp_path, cli, deployment):
    deployment.scheduler()
    deployment.worker("w1")
    deployment.worker("w2")
    deployment.wait_workers(2)
    script, _ = wrapper(tmp_path, cli, corpus["files"][900], "killgroup")
    done = run_cluster(["--scheduler", deployment.address, "--cli", script, "--shard-size", "100", "--retries", "0",
                        "--files-from", corpus["list"], "--null", "--out", tmp_path / "shards", "--shared"] +
                       report_args(tmp_path))
    assert (tmp_path / "once").exists()
    assert done.returncode == 0, done.stderr
    assert read_reports(tmp_path) == corpus["reports"]


def test_a_lost_scheduler_ends_the_run_and_a_rerun_resumes(corpus, tmp_path, cli, deployment):
    deployment.scheduler()
    deployment.worker("w1")
    deployment.wait_workers(1)
    pid_file = tmp_path / "scheduler.pid"
    pid_file.write_text(str(deployment.procs["scheduler"].pid))
    script, _ = wrapper(tmp_path, cli, corpus["files"][1200], "killpid", aux=pid_file)
    old = {kind: b"old\n" for kind in KINDS}
    for kind, name in KINDS.items():
        (tmp_path / name).write_bytes(old[kind])
    args = ["--cli", script, "--shard-size", "100", "--files-from", corpus["list"], "--null", "--out",
            tmp_path / "shards"] + report_args(tmp_path)
    done = run_cluster(["--scheduler", deployment.address] + args)
    assert done.returncode == 1
    assert done.stderr.startswith(b"quorvath-cluster: lost the scheduler at " + deployment.address.encode())
    assert done.stderr.count(b"\n") == 1, done.stderr
    assert read_reports(tmp_path) == old
    finished = len(list((tmp_path / "shards").glob("shard-*.jsonl")))
    assert finished > 0

    deployment.stop()
    deployment.scheduler()
    deployment.worker("w2")
    deployment.wait_workers(1)
    log = tmp_path / "calls.log"
    log.unlink()
    done = run_cluster(["--scheduler", deployment.address] + args)
    assert done.returncode == 0, done.stderr
    assert read_reports(tmp_path) == corpus["reports"]
    # The finished shards were not redone.
    assert len(log.read_text().splitlines()) == len(shards_of(corpus["files"], 100)) - finished


@pytest.mark.parametrize("args,message", [
    (["--scheduler", "tcp://192.0.2.1:8786"], b"is plaintext and not on this machine"),
    (["--scheduler", "192.0.2.1:8786"], b"is plaintext and not on this machine"),
    (["--scheduler", "tls://192.0.2.1:8786"], b"needs --tls-ca-file, --tls-cert and --tls-key"),
    (["--scheduler", "tcp://192.0.2.1:8786", "--tls-ca-file", "a", "--tls-cert", "b", "--tls-key", "c"],
     b"need a tls:// scheduler"),
    (["--scheduler", "tls://192.0.2.1:8786", "--tls-cert", "b"], b"go together"),
    (["--local", "1", "--tls-ca-file", "a", "--tls-cert", "b", "--tls-key", "c"], b"makes its own certificates"),
])
def test_an_unsafe_scheduler_is_refused(tmp_path, args, message):
    done = run_cluster(args + ["x"])
    assert done.returncode == 2
    assert message in done.stderr.splitlines()[0]


def test_a_scheduler_file_with_a_remote_plaintext_address_is_refused(tmp_path):
    (tmp_path / "s.json").write_text(json.dumps({"address": "tcp://192.0.2.1:8786"}))
    done = run_cluster(["--scheduler-file", tmp_path / "s.json", "x"])
    assert done.returncode == 2
    assert b"is plaintext and not on this machine" in done.stderr


def own_processes(root):
    """root and its descendants."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry, "rb") as f:
                    parents[int(entry)] = int(f.read().rsplit(b")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    mine, grown = {root}, True
    while grown:
        more = {p for p, pp in parents.items() if pp in mine} - mine
        grown = bool(more)
        mine |= more
    return mine


def own_listeners(pid):
    rows = subprocess.run(["ss", "-ltnpH"], capture_output=True, text=True, check=True).stdout.splitlines()
    return [r.split()[3] for r in rows if "pid=%d," % pid in r]


def test_a_local_run_listens_on_loopback_only_and_wants_its_certificate(corpus, tmp_path, cli):
    from distributed import Client
    from distributed.security import Security
    script, _ = wrapper(tmp_path, cli, corpus["files"][10], "wait", aux=tmp_path / "run")
    run = subprocess.Popen([LAUNCHER, "--local", "2", "--cli", script, "--files-from", corpus["list"], "--null"] +
                           [os.fsencode(a) for a in report_args(tmp_path)], stderr=subprocess.PIPE,
                           env={"PATH": "/usr/bin:/bin", "TZ": "UTC"})
    try:
        wait_for((tmp_path / "run.ready").exists, 120, "the shard")
        mine = own_processes(run.pid)
        listening = []
        for row in subprocess.run(["ss", "-ltnpH"], capture_output=True, text=True, check=True).stdout.splitlines():
            pids = {int(p) for p in re.findall(r"pid=(\d+)", row)}
            if pids & mine:
                listening.append(row.split()[3])
        assert len(listening) >= 5  # the scheduler, two workers, their nannies, dashboards
        assert all(a.startswith("127.0.0.1:") or a.startswith("[::1]:") for a in listening), listening
        # The coordinator's own listeners (the scheduler among them) take no
        # plaintext client, nor one with a certificate of its own.
        for address in own_listeners(run.pid):
            port = address.rsplit(":", 1)[1]
            for url, security in (("tcp://127.0.0.1:" + port, None),
                                  ("tls://127.0.0.1:" + port, Security.temporary())):
                with pytest.raises(Exception):
                    Client(url, timeout=1, security=security).close()
    finally:
        (tmp_path / "run.go").touch()
        _, err = run.communicate(timeout=120)
    assert run.returncode == 0, err
    assert read_reports(tmp_path) == corpus["reports"]


def make_certificates(folder):
    """The README's recipe: a CA, and one certificate it signs for every node."""
    def openssl(*args):
        subprocess.run(["openssl"] + list(args), cwd=folder, check=True, capture_output=True)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=quorvath-ca", "-keyout",
            "ca.key", "-out", "ca.pem")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=quorvath-node", "-keyout", "node.key", "-out",
            "node.csr")
    openssl("x509", "-req", "-in", "node.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
            "-out", "node.pem")
    return ["--tls-ca-file", str(folder / "ca.pem"), "--tls-cert", str(folder / "node.pem"), "--tls-key",
            str(folder / "node.key")]


def test_a_tls_deployment_from_the_readme(corpus, tmp_path, cli, deployment):
    from distributed import Client
    tls = make_certificates(tmp_path)
    info = tmp_path / "scheduler.json"
    deployment.start("scheduler", ["scheduler", "--protocol", "tls", "--host", "127.0.0.1", "--port", "0",
                                   "--no-dashboard", "--scheduler-file", str(info)] + tls)
    wait_for(info.exists, 60, "the scheduler")
    address = json.loads(info.read_text())["address"]
    assert address.startswith("tls://")
    deployment.start("worker", ["worker", "--scheduler-file", str(info), "--nworkers", "2", "--nthreads", "1",
                                "--no-dashboard", "--host", "127.0.0.1", "--local-directory",
                                str(tmp_path / "w")] + tls)
    with pytest.raises(Exception):
        Client(address.replace("tls://", "tcp://"), timeout=2).close()
    done = run_cluster(["--scheduler-file", info, "--shard-size", "300", "--files-from", corpus["list"], "--null"] +
                       tls + report_args(tmp_path))
    assert done.returncode == 0, done.stderr
    assert read_reports(tmp_path) == corpus["reports"]
