#!/usr/bin/env python3
"""Times quorvath-cli over a corpus against the floor program, in one sitting.

    bench/run_bench.py CORPUS [--build DIR] [--runs N] [--cold-runs N] [--no-cold] [--by-family]

CORPUS is a folder written by bench/make_corpus.py (its touched.txt gives the
bytes the parsers must step on). For both programs it measures wall time, CPU
time (user + system) and the bytes the process read (rchar of /proc/PID/io,
taken from the exited child before it is reaped, so it also holds what any
reaped descendant read). Warm figures are medians of --runs runs after one
warm-up run; cold runs drop the page cache first (as root).

Peak resident set size comes from one more warm run under /usr/bin/time: a
child started from this script begins with the script's own pages, and Linux
keeps that high-water mark across exec, so wait4's ru_maxrss would report
Python's size, not the program's.

--by-family also runs both programs over the files of each family alone, warm
and (unless --no-cold) cold, to show where the bytes and the time go; its
per-file times leave out each program's start-up (measured over an empty
folder).
"""
import argparse
import csv
import os
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20


def proc_io(pid):
    with open("/proc/%d/io" % pid) as f:
        fields = dict(line.split(": ") for line in f.read().splitlines())
    return int(fields["rchar"])


def measure(argv, env=None):
    """Runs argv with standard output discarded; returns wall, cpu and rchar."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter()
    # posix_spawn does not copy this script's page tables as fork does, which
    # on some virtual machines costs more than the whole floor run.
    pid = os.posix_spawn(argv[0], argv, env if env is not None else os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
    # Wait for the exit but leave the child a zombie, so its counters can still be read.
    os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
    wall = time.perf_counter() - start
    os.close(devnull)
    rchar = proc_io(pid)
    _, status, ru = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed with status %d" % (argv[0], os.waitstatus_to_exitcode(status)))
    return {"wall": wall, "cpu": ru.ru_utime + ru.ru_stime, "rchar": rchar}


def peak_rss(argv):
    """Peak resident set size in bytes, from GNU time, or None without it."""
    if not os.path.exists("/usr/bin/time"):
        return None
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as f:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", f.name] + argv, stdout=subprocess.DEVNULL, check=True)
        return int(f.read().split()[-1]) * 1024


def drop_caches():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def median_of(runs):
    return {k: statistics.median(r[k] for r in runs) for k in runs[0]}


def read_budget(corpus):
    """Per file path, the bytes the parsers step on."""
    budget = {}
    with open(os.path.join(corpus, "touched.txt")) as f:
        for line in f:
            n, path = line.rstrip("\n").split(" ", 1)
            budget[os.path.abspath(path)] = int(n)
    return budget


def csv_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return sum(1 for _ in csv.reader(f)) - 1


def row(name, m, floor=None):
    ratio = lambda k: "%6.2fx" % (m[k] / floor[k]) if floor and floor[k] else "       "
    return "%-12s %9.3f %s %9.3f %s %10.1f" % (
        name, m["wall"], ratio("wall"), m["cpu"], ratio("cpu"), m["rchar"] / MIB)


def cold(argv):
    drop_caches()
    return measure(argv)


def cold_by_family(families, floor_argv, cli_argv, empty, runs):
    """Each family alone from a dropped cache; the cold start-up is left out."""
    start_floor = median_of([cold(floor_argv([empty])) for _ in range(runs)])["wall"]
    start_cli = median_of([cold(cli_argv([empty])) for _ in range(runs)])["wall"]
    print()
    print("cold start-up: floor %.1f ms, cli %.1f ms" % (start_floor * 1e3, start_cli * 1e3))
    print("cold, per file, start-up left out:")
    print("%-6s %6s %10s %10s %7s" % ("family", "files", "floor ms", "cli ms", "wall"))
    for fam, paths in sorted(families.items()):
        f = median_of([cold(floor_argv(paths)) for _ in range(runs)])["wall"] - start_floor
        c = median_of([cold(cli_argv(paths)) for _ in range(runs)])["wall"] - start_cli
        print("%-6s %6d %10.3f %10.3f %6.2fx" % (fam, len(paths), f * 1e3 / len(paths), c * 1e3 / len(paths), c / f))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("corpus")
    ap.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "bench"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cold-runs", type=int, default=3)
    ap.add_argument("--no-cold", action="store_true")
    ap.add_argument("--by-family", action="store_true")
    args = ap.parse_args()

    corpus = os.path.abspath(args.corpus)
    cli = os.path.abspath(os.path.join(args.build, "quorvath-cli"))
    floor = os.path.abspath(os.path.join(args.build, "bench", "bench_floor"))
    budget = read_budget(corpus)
    out = tempfile.mkdtemp(prefix="quorvath-bench-")
    txt, csvfile = os.path.join(out, "report.txt"), os.path.join(out, "report.csv")
    cli_argv = lambda paths: [cli, "--txt", txt, "--csv", csvfile] + paths
    floor_argv = lambda paths: [floor] + paths

    # What the CLI reads before it looks at any file (loader, time zone data).
    empty = os.path.join(out, "empty")
    os.mkdir(empty)
    startup = measure(cli_argv([empty]))["rchar"]

    measure(floor_argv([corpus]))
    measure(cli_argv([corpus]))
    files = csv_rows(csvfile)
    # touched.txt itself lies in the corpus; the CLI reads its first 16 bytes.
    total_budget = sum(budget.values()) + 16
    warm_floor, warm_cli = [], []
    for _ in range(args.runs):
        warm_floor.append(measure(floor_argv([corpus])))
        warm_cli.append(measure(cli_argv([corpus])))
    wf, wc = median_of(warm_floor), median_of(warm_cli)

    print("corpus %s: %d files, budget %.1f MiB (sum of touched.txt)" % (corpus, files, total_budget / MIB))
    print("CLI startup reads %d bytes before any file" % startup)
    print()
    print("%-12s %9s %7s %9s %7s %10s" % ("", "wall s", "", "cpu s", "", "read MiB"))
    print(row("floor warm", wf))
    print(row("cli warm", wc, wf))

    print()
    rss_floor, rss_cli = peak_rss(floor_argv([corpus])), peak_rss(cli_argv([corpus]))
    if rss_cli is None:
        print("peak RSS not measured: /usr/bin/time is missing")
    else:
        print("peak RSS: floor %.1f MiB, cli %.1f MiB" % (rss_floor / MIB, rss_cli / MIB))
    print("bytes read by the CLI: %.1f MiB = %.3fx the budget (%.3fx without startup)" % (
        wc["rchar"] / MIB, wc["rchar"] / total_budget, (wc["rchar"] - startup) / total_budget))
    print("warm, per file: floor %.1f us, cli %.1f us" % (wf["wall"] * 1e6 / files, wc["wall"] * 1e6 / files))

    families = {}
    for path in budget:
        families.setdefault(os.path.splitext(path)[1].lstrip("."), []).append(path)

    if args.by_family:
        # Start-up alone, to leave it out of the per-file figures of small sets.
        start_floor = median_of([measure(floor_argv([empty])) for _ in range(args.runs)])
        start_cli = median_of([measure(cli_argv([empty])) for _ in range(args.runs)])
        print()
        print("start-up: floor %.2f ms wall, %.2f ms cpu; cli %.2f ms wall, %.2f ms cpu" % (
            start_floor["wall"] * 1e3, start_floor["cpu"] * 1e3, start_cli["wall"] * 1e3, start_cli["cpu"] * 1e3))
        print("per file, start-up left out:")
        print("%-6s %6s %10s %10s %8s %9s %9s %7s %9s %9s %7s" % (
            "family", "files", "budget MiB", "read MiB", "ratio",
            "floor us", "cli us", "wall", "floor us", "cli us", "cpu"))
        for fam, paths in sorted(families.items()):
            f = median_of([measure(floor_argv(paths)) for _ in range(args.runs)])
            c = median_of([measure(cli_argv(paths)) for _ in range(args.runs)])
            b = sum(budget[p] for p in paths)
            n = len(paths)
            fw, cw = f["wall"] - start_floor["wall"], c["wall"] - start_cli["wall"]
            fc, cc = f["cpu"] - start_floor["cpu"], c["cpu"] - start_cli["cpu"]
            print("%-6s %6d %10.2f %10.2f %7.2fx %9.1f %9.1f %6.2fx %9.1f %9.1f %6.2fx" % (
                fam, n, b / MIB, (c["rchar"] - startup) / MIB, (c["rchar"] - startup) / b,
                fw * 1e6 / n, cw * 1e6 / n, cw / fw, fc * 1e6 / n, cc * 1e6 / n, cc / fc))

    # Cold runs come last: dropping the page cache slows whatever runs next.
    if not args.no_cold:
        print()
        try:
            drop_caches()
        except OSError as e:
            print("cold runs skipped: cannot drop the page cache (%s)" % e)
        else:
            cold_floor, cold_cli = [], []
            for _ in range(args.cold_runs):
                drop_caches()
                cold_floor.append(measure(floor_argv([corpus])))
                drop_caches()
                cold_cli.append(measure(cli_argv([corpus])))
            cf, cc = median_of(cold_floor), median_of(cold_cli)
            print("%-12s %9s %7s %9s %7s %10s" % ("", "wall s", "", "cpu s", "", "read MiB"))
            print(row("floor cold", cf))
            print(row("cli cold", cc, cf))
            if args.by_family:
                cold_by_family(families, floor_argv, cli_argv, empty, args.cold_runs)

    for p in (txt, csvfile):
        if os.path.exists(p):
            os.remove(p)
    os.rmdir(empty)
    os.rmdir(out)


if __name__ == "__main__":
    main()
