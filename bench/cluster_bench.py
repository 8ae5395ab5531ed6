#!/usr/bin/python3
"""quorvath-cluster against one quorvath-cli run over the same list.

    /usr/bin/python3 bench/cluster_bench.py WORKDIR [--files N] [--workers 1,2,4] [--shard-sizes 25,250,2000]

Writes N small mixed files (the cluster tests' generator) under WORKDIR once,
then times, each the median of --runs runs: the coordinator's list forming
(stat of every path) and the walk of the tree, one quorvath-cli run over the
list, quorvath-cluster over an empty list (import, cluster start and stop), and,
on a local cluster started once per number of worker processes, the shards
alone (submit to merged JSON Lines in memory) for each shard size. Every
cluster run's JSON Lines are checked against the CLI's. Needs Debian's
python3-distributed.
"""
import argparse
import io
import logging
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "cluster"))
sys.path.insert(0, os.path.join(ROOT, "cluster", "tests"))

from corpus import make_corpus  # noqa: E402
from quorvath_cluster.intake import Intake  # noqa: E402
from quorvath_cluster.main import Results, merged, plan_shards, run_shards  # noqa: E402
from quorvath_cluster.options import Options  # noqa: E402
from quorvath_cluster.progress import ProgressLine  # noqa: E402

CLI = os.path.join(ROOT, "build", "native", "quorvath-cli")
LAUNCHER = os.path.join(ROOT, "cluster", "quorvath-cluster")


def timed(command, stdin=None):
    start = time.monotonic()
    subprocess.run(command, input=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.monotonic() - start


def median(f, runs):
    return statistics.median(f() for _ in range(runs))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("workdir")
    ap.add_argument("--files", type=int, default=10000)
    ap.add_argument("--workers", default="1,2,4")
    ap.add_argument("--shard-sizes", default="25,250,2000")
    ap.add_argument("--runs", type=int, default=3)
    a = ap.parse_args()

    tree = os.path.join(a.workdir, "tree-%d" % a.files)
    list_file = os.path.join(a.workdir, "list-%d" % a.files)
    if not os.path.exists(list_file):
        files = make_corpus(tree, a.files)
        with open(list_file, "wb") as f:
            f.write(b"\0".join(files))
    with open(list_file, "rb") as f:
        listed = f.read().split(b"\0")
    n = len(listed)

    def form_list():
        start = time.monotonic()
        intake = Intake()
        for p in listed:
            intake.named(p)
        intake.sorted_files()
        return time.monotonic() - start

    def walk_tree():
        start = time.monotonic()
        intake = Intake()
        intake.named(os.fsencode(tree))
        assert len(intake.sorted_files()) == n
        return time.monotonic() - start

    t_list = median(form_list, a.runs)
    print("list forming: %.3f s for %d paths, %.1f us per path" % (t_list, n, t_list / n * 1e6))
    t_walk = median(walk_tree, a.runs)
    print("folder walk: %.3f s for %d files, %.1f us per file" % (t_walk, n, t_walk / n * 1e6))

    ref = os.path.join(a.workdir, "ref.jsonl")
    t_cli = median(lambda: timed([CLI, "--files-from", list_file, "--null", "--json", ref]), a.runs)
    print("quorvath-cli: %.3f s, %.1f us per file, %.0f files/s" % (t_cli, t_cli / n * 1e6, n / t_cli))
    with open(ref, "rb") as f:
        expected = f.read()

    out = os.path.join(a.workdir, "cluster.jsonl")
    t_empty = median(lambda: timed([LAUNCHER, "--local", "1", "--files-from", "-", "--json", out], stdin=b""),
                     a.runs)
    print("quorvath-cluster --local 1 over an empty list (import, cluster start and stop): %.3f s" % t_empty)

    from distributed import Client, LocalCluster
    o = Options()
    o.cli = CLI
    files = Intake()
    for p in listed:
        files.named(p)
    files = files.sorted_files()
    for workers in [int(w) for w in a.workers.split(",")]:
        started = time.monotonic()
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, silence_logs=logging.ERROR,
                               dashboard_address=None)
        client = Client(cluster)
        print("%d worker process(es): cluster up in %.3f s" % (workers, time.monotonic() - started))
        try:
            for size in [int(s) for s in a.shard_sizes.split(",")]:
                shards = plan_shards(files, size, b"bench")

                def once():
                    results = Results(None, ["json"])
                    counts = dict(shards_done=0, shards_total=0, files_done=0, files_total=0, files_this_run=0)
                    start = time.monotonic()
                    failures = run_shards(client, o, shards, ["json"], [], results, ProgressLine(io.StringIO()),
                                          counts)
                    joined = b"".join(merged("json", (results.read(s, "json") for s in shards)))
                    elapsed = time.monotonic() - start
                    assert not failures and joined == expected, "cluster output differs from the CLI's"
                    return elapsed

                t = median(once, a.runs)
                print("  --shard-size %d: %.3f s (%d shards), %.0f files/s, %.1f us per file, %.1f ms per shard"
                      % (size, t, len(shards), n / t, t / n * 1e6, t / len(shards) * 1e3))
        finally:
            client.close()
            cluster.close()

if __name__ == "__main__":
    main()
