#!/usr/bin/python3
"""quorvath-cluster on a scheduler and workers started as separate processes,
against one quorvath-cli run on the same cores.

    /usr/bin/python3 bench/cluster_bench.py paths WORKDIR --paths 100000,1000000,10000000 [--workers 4]
    /usr/bin/python3 bench/cluster_bench.py speed WORKDIR --files 1000000 [--workers 1,2,4]
    /usr/bin/python3 bench/cluster_bench.py faults WORKDIR --files 200000

paths: N listed paths, hard links to six small files in folders of 1,000
(made once), through the cluster with --out --shared: the client's peak RSS
(ru_maxrss from wait4; the client starts no process of its own), the time from
its start to the first shard's CLI, the whole run, and the scheduler's VmHWM.
speed: N small mixed files (../shared/repro/many_paths.py's kinds, made once):
quorvath-cli --jobs W against the cluster with W single-thread workers and
--jobs 1, on the same W cores (the scheduler and the client on cores of their
own), the median of --runs; every output is compared with the CLI's.
faults: a nanny killed mid-run and a scheduler killed mid-run (then a
rerun with the same --out): the statuses, the time each costs and whether
the reports equal the CLI's.
Cores come from --cores (default 7-14: the workers on the first W, the
scheduler and the client on the last two).
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLI = os.path.join(ROOT, "build", "native", "quorvath-cli")
LAUNCHER = os.path.join(ROOT, "cluster", "quorvath-cluster")
DASK = "/usr/bin/dask"
KINDS = [b"\xff\xd8\xff\xe0" + bytes(60), b"\x89PNG\r\n\x1a\n" + bytes(40), b"%PDF-1.4\n", b"ID3\x03\0\0\0\0\0\0",
         b"RIFF\0\0\0\0WAVE", b"plain text\n"]
EXT = [".jpg", ".png", ".pdf", ".mp3", ".wav", ".txt"]


def make_paths(folder, n, links):
    """N paths in folders of 1,000; with links, hard links to six files."""
    listed = os.path.join(folder, "%s-%d.lst" % ("links" if links else "files", n))
    if os.path.exists(listed):
        return listed
    tree = os.path.join(folder, "links" if links else "files")
    seeds = None
    with open(listed + ".part", "w") as lst:
        for i in range(n):
            sub = os.path.join(tree, "%05d" % (i // 1000))
            if i % 1000 == 0:
                os.makedirs(sub, exist_ok=True)
                if links:
                    # Six files per folder, each with at most 167 links (ext4 allows 65,000).
                    seeds = os.path.join(tree, "seeds", "%05d" % (i // 1000))
                    os.makedirs(seeds, exist_ok=True)
                    for k in range(6):
                        seed = os.path.join(seeds, "seed" + EXT[k])
                        if not os.path.exists(seed):
                            with open(seed, "wb") as f:
                                f.write(KINDS[k])
            p = os.path.join(sub, "f%08d%s" % (i, EXT[i % 6]))
            if not os.path.exists(p):
                if links:
                    os.link(os.path.join(seeds, "seed" + EXT[i % 6]), p)
                else:
                    with open(p, "wb") as f:
                        f.write(KINDS[i % 6])
            lst.write(p + "\n")
    os.replace(listed + ".part", listed)
    return listed


def cores(listed):
    out = []
    for item in listed.split(","):
        lo, _, hi = item.partition("-")
        out += list(range(int(lo), int(hi or lo) + 1))
    return out


class Deployment:
    """dask scheduler and dask worker, plaintext on loopback (which the cluster
    takes without --insecure), each pinned to its cores."""

    def __init__(self, work, workers, worker_cores, scheduler_core):
        self.work = work
        self.info = os.path.join(work, "scheduler-%d.json" % os.getpid())
        if os.path.exists(self.info):
            os.unlink(self.info)
        self.log = open(os.path.join(work, "dask.log"), "ab")
        self.procs = {}
        self.start("scheduler", scheduler_core, ["scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                                                 "--scheduler-file", self.info])
        while not os.path.exists(self.info):
            time.sleep(0.1)
        self.address = json.load(open(self.info))["address"]
        # One `dask worker` (a nanny and its worker process) per core, as the
        # fastest layout runs them.
        for k, core in enumerate(worker_cores[:workers]):
            self.start("worker%d" % k, core, ["worker", self.address, "--nthreads", "1", "--no-dashboard",
                                              "--host", "127.0.0.1", "--local-directory",
                                              os.path.join(work, "dask-space")])
        self.wait_for(workers)

    def start(self, name, cpus, args):
        self.procs[name] = subprocess.Popen(["taskset", "-c", str(cpus), DASK] + args, stdout=self.log,
                                            stderr=subprocess.STDOUT, start_new_session=True)

    def wait_for(self, n):
        from distributed import Client
        with Client(self.address, timeout=30) as c:
            c.wait_for_workers(n, timeout=120)

    def scheduler_hwm_kb(self):
        # taskset execs dask, so the pid is the scheduler's own.
        with open("/proc/%d/status" % self.procs["scheduler"].pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        for p in self.procs.values():
            try:
                os.killpg(p.pid, signal.SIGTERM)  # its session: a nanny's worker process too
            except ProcessLookupError:
                pass
        for p in self.procs.values():
            try:
                p.wait(timeout=15)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        self.log.close()


def client(args, cpu, stdin=None):
    """(status, seconds, peak RSS in KiB, stderr) of one quorvath-cluster run."""
    start = time.monotonic()
    err = tempfile.TemporaryFile()
    proc = subprocess.Popen(["taskset", "-c", str(cpu), LAUNCHER] + args, stdin=stdin, stdout=subprocess.DEVNULL,
                            stderr=err)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    seconds = time.monotonic() - start
    err.seek(0)
    return proc.returncode, seconds, usage.ru_maxrss, err.read().decode("utf-8", "replace")


def first_call_wrapper(work):
    """A --cli that notes the time of the first shard's start, then runs the CLI."""
    stamp = os.path.join(work, "first-task")
    path = os.path.join(work, "cli-first")
    with open(path, "w") as f:
        f.write('#!/bin/sh\nif [ "$1" != --version ] && [ ! -e %s ]; then date +%%s.%%N > %s; fi\nexec %s "$@"\n'
                % (stamp, stamp, CLI))
    os.chmod(path, 0o755)
    return path, stamp


def same(a, b):
    with open(a, "rb") as f, open(b, "rb") as g:
        while True:
            x, y = f.read(1 << 20), g.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def reference(work, listed, jobs, cpus, tag):
    ref = os.path.join(work, "ref-%s.jsonl" % tag)
    start = time.monotonic()
    subprocess.run(["taskset", "-c", cpus, CLI, "--files-from", listed, "--jobs", str(jobs), "--json", ref],
                   check=True, stdout=subprocess.DEVNULL)
    return ref, time.monotonic() - start


def bench_paths(a, cs):
    workers = a.workers_n
    wcores, sched, cli_core = cs[:workers], cs[-2], cs[-1]
    wrapper, stamp = first_call_wrapper(a.work)
    empty = os.path.join(a.work, "empty.lst")
    open(empty, "w").close()
    for n in [0] + [int(x) for x in a.paths.split(",")]:
        listed = make_paths(a.work, n, True) if n else empty
        d = Deployment(a.work, workers, wcores, sched)
        try:
            out = os.path.join(a.work, "run-paths")
            subprocess.run(["rm", "-rf", out], check=True)
            if os.path.exists(stamp):
                os.unlink(stamp)
            began = time.time()
            status, seconds, rss, err = client(["--scheduler", d.address, "--cli", wrapper, "--jobs", "1",
                                                "--files-from", listed, "--out", out, "--shared", "--json",
                                                os.path.join(a.work, "paths.jsonl")], cli_core)
            first = float(open(stamp).read()) - began if os.path.exists(stamp) else float("nan")
            print("%s listed paths: status %d, client peak RSS %.1f MiB, first task after %.2f s, run %.2f s, "
                  "scheduler VmHWM %.1f MiB" % ("{:,}".format(n), status, rss / 1024, first, seconds,
                                                d.scheduler_hwm_kb() / 1024), flush=True)
            if status not in (0, 3):
                print(err)
        finally:
            d.stop()


def bench_speed(a, cs):
    listed = make_paths(a.work, a.files, False)
    for workers in [int(w) for w in a.workers.split(",")]:
        wcores, sched, cli_core = cs[:workers], cs[-2], cs[-1]
        cpus = ",".join(map(str, wcores))
        ref, _ = reference(a.work, listed, workers, cpus, "speed")
        one = statistics.median(reference(a.work, listed, workers, cpus, "speed")[1] for _ in range(a.runs))
        d = Deployment(a.work, workers, wcores, sched)
        try:
            times = []
            for _ in range(a.runs):
                out = os.path.join(a.work, "speed.jsonl")
                status, seconds, rss, err = client(["--scheduler", d.address, "--cli", CLI, "--jobs", "1",
                                                    "--files-from", listed, "--json", out], cli_core)
                assert status == 0 and same(out, ref), err
                times.append(seconds)
            print("%s files, %d core(s): quorvath-cli --jobs %d %.2f s; cluster, %d worker(s) --jobs 1: %.2f s "
                  "(client peak RSS %.0f MiB)" % ("{:,}".format(a.files), workers, workers, one, workers,
                                                  statistics.median(times), rss / 1024), flush=True)
        finally:
            d.stop()


def bench_faults(a, cs):
    listed = make_paths(a.work, a.files, False)
    workers = 2
    wcores, sched, cli_core = cs[:workers], cs[-2], cs[-1]
    ref, _ = reference(a.work, listed, 1, str(cli_core), "faults")
    for fault in ("none", "nanny", "scheduler"):
        d = Deployment(a.work, workers, wcores, sched)
        out = os.path.join(a.work, "faults")
        subprocess.run(["rm", "-rf", out], check=True)
        report = os.path.join(a.work, "faults.jsonl")
        if os.path.exists(report):
            os.unlink(report)
        args = ["--scheduler", d.address, "--cli", CLI, "--jobs", "1", "--shard-size", "2000", "--files-from",
                listed, "--out", out, "--shared", "--json", report]
        try:
            start = time.monotonic()
            proc = subprocess.Popen(["taskset", "-c", str(cli_core), LAUNCHER] + args, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
            if fault != "none":
                # Mid-run: once a third of the shards are done.
                while not os.path.isdir(out) or len([n for n in os.listdir(out) if n.endswith(".jsonl")]) < 25:
                    time.sleep(0.05)
                if fault == "nanny":
                    # taskset execs dask: the pid is the nanny's own.
                    os.kill(d.procs["worker0"].pid, signal.SIGKILL)
                else:
                    os.kill(d.procs["scheduler"].pid, signal.SIGKILL)
            _, err = proc.communicate()
            seconds = time.monotonic() - start
            line = "fault %s: status %d in %.2f s" % (fault, proc.returncode, seconds)
            if fault == "scheduler":
                d.stop()
                d = Deployment(a.work, workers, wcores, sched)
                args[1] = d.address
                start = time.monotonic()
                again = subprocess.run(["taskset", "-c", str(cli_core), LAUNCHER] + args, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE)
                line += ", message %r; rerun: status %d in %.2f s" % (err.decode().strip(), again.returncode,
                                                                     time.monotonic() - start)
            line += ", reports equal the CLI's: %s" % (os.path.exists(report) and same(report, ref))
            print(line, flush=True)
        finally:
            d.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["paths", "speed", "faults"])
    ap.add_argument("work")
    ap.add_argument("--paths", default="100000,1000000,10000000")
    ap.add_argument("--files", type=int, default=1000000)
    ap.add_argument("--workers", default="1,2,4")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--cores", default="7-14")
    a = ap.parse_args()
    os.makedirs(a.work, exist_ok=True)
    a.work = os.path.abspath(a.work)
    cs = cores(a.cores)
    if a.mode == "paths":
        a.workers_n = int(a.workers.split(",")[-1])
        bench_paths(a, cs)
    elif a.mode == "speed":
        bench_speed(a, cs)
    else:
        bench_faults(a, cs)


if __name__ == "__main__":
    sys.exit(main())
