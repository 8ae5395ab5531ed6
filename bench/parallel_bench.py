#!/usr/bin/env python3
"""The parallel analysis against the needed floor, on a local disk and on a
simulated network share, in one sitting.

    bench/parallel_bench.py CORPUS [--build DIR] [--runs N] [--cold-runs N] [--threads T]
                            [--delay-us US] [--jobs-default N]

CORPUS is a folder written by bench/make_corpus.py (its ranges.txt gives the byte
ranges the parsers must read). Programs, each over the whole corpus:
  floor          bench_floor: walk, stat, open, 16 bytes, close
  needed 1 / T   bench_needed on 1 and T threads: walk, then per file open, fstat,
                 one pread per needed range, one pass over a PDF prefix, close
  cli jobs 1     quorvath-cli --jobs 1
  cli default    quorvath-cli at its default number of workers
Local disk: warm (median of --runs after a warm-up) and cold (page cache dropped
before each run, as root; median of --cold-runs). Share: the same programs with
bench/delay_shim.c preloaded, adding --delay-us to every open, stat, read, close
and folder listing; warm page cache, so the delay is the share's round trip.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bench import drop_caches, measure, median_of  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("corpus")
    ap.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "bench"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cold-runs", type=int, default=3)
    ap.add_argument("--share-runs", type=int, default=3)
    ap.add_argument("--threads", type=int, default=8, help="threads of the needed floor's parallel run")
    ap.add_argument("--delay-us", type=int, default=500)
    ap.add_argument("--no-cold", action="store_true")
    args = ap.parse_args()

    corpus = os.path.abspath(args.corpus)
    build = os.path.abspath(args.build)
    cli = os.path.join(build, "quorvath-cli")
    floor = os.path.join(build, "bench", "bench_floor")
    needed = os.path.join(build, "bench", "bench_needed")
    shim = os.path.join(build, "bench", "libdelay_shim.so")
    out = "/tmp/quorvath-parallel-bench"
    os.makedirs(out, exist_ok=True)
    reports = ["--txt", os.path.join(out, "r.txt"), "--csv", os.path.join(out, "r.csv")]
    programs = [
        ("floor", [floor, corpus]),
        ("needed 1", [needed, corpus]),
        ("needed %d" % args.threads, [needed, "--threads", str(args.threads), corpus]),
        ("cli jobs 1", [cli, "--jobs", "1"] + reports + [corpus]),
        ("cli default", [cli] + reports + [corpus]),
    ]

    def table(title, results):
        print()
        print(title)
        base = min(results["needed 1"]["wall"], results["needed %d" % args.threads]["wall"])
        print("%-14s %9s %9s %12s" % ("", "wall s", "cpu s", "/ best needed"))
        for name, _ in programs:
            m = results[name]
            print("%-14s %9.3f %9.3f %11.2fx" % (name, m["wall"], m["cpu"], m["wall"] / base))
        j1, jd = results["cli jobs 1"]["wall"], results["cli default"]["wall"]
        print("cli default is %.2fx faster than --jobs 1" % (j1 / jd))

    for _, argv in programs:
        measure(argv)
    warm = {name: [] for name, _ in programs}
    for _ in range(args.runs):
        for name, argv in programs:
            warm[name].append(measure(argv))
    table("local disk, warm (median of %d)" % args.runs, {k: median_of(v) for k, v in warm.items()})

    if args.share_runs > 0:
        env_share = dict(os.environ, LD_PRELOAD=shim, QUORVATH_DELAY_US=str(args.delay_us))
        share = {name: [] for name, _ in programs}
        for _ in range(args.share_runs):
            for name, argv in programs:
                share[name].append(measure(argv, env_share))
        table("simulated share, %d us per open/stat/read/close/listing (median of %d)" %
              (args.delay_us, args.share_runs), {k: median_of(v) for k, v in share.items()})

    if not args.no_cold:
        try:
            drop_caches()
        except OSError as e:
            print("\ncold runs skipped: cannot drop the page cache (%s)" % e)
            return
        cold = {name: [] for name, _ in programs}
        for _ in range(args.cold_runs):
            for name, argv in programs:
                drop_caches()
                cold[name].append(measure(argv))
        table("local disk, cold (median of %d)" % args.cold_runs, {k: median_of(v) for k, v in cold.items()})


if __name__ == "__main__":
    main()
