#!/usr/bin/env python3
"""CPU time and peak memory of quorvath-cli per input, for one or more builds.

    bench/cost_bench.py [--runs N] [--compare] NAME=CLI [NAME=CLI ...] -- PATH...

Each PATH (a file or a folder) is analysed by each CLI alone (`--txt`), N times
(default 3); the table shows the median CPU time (user + system) and the
largest peak RSS. The CLI runs under /usr/bin/time: a child started straight
from Python would carry Python's pages in its peak (Linux keeps the high-water
mark across exec), while /usr/bin/time is small. --compare also checks that
every CLI writes the same text report (every key and value of every record)
for each PATH, which shows that ordinary files keep their keys.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile


def run(cli, path, tmp):
    out, stats = os.path.join(tmp, "out.txt"), os.path.join(tmp, "time.txt")
    subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", stats, cli, "--txt", out, path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    user, system, kib = open(stats).read().split()[-3:]
    with open(out, "rb") as f:
        report = f.read()
    return float(user) + float(system), int(kib) * 1024, report


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--compare", action="store_true")
    ap.add_argument("clis", nargs="+", help="NAME=CLI ... -- PATH ...")
    args = ap.parse_args()
    if "--" in sys.argv:
        split = sys.argv.index("--")
        clis = [a.split("=", 1) for a in sys.argv[1:split] if "=" in a]
        paths = sys.argv[split + 1:]
    else:
        sys.exit("usage: cost_bench.py [--runs N] [--compare] NAME=CLI ... -- PATH ...")

    header = "| input | size |" + "".join(f" {n} CPU s | {n} peak MiB |" for n, _ in clis)
    if args.compare:
        header += " same report |"
    print(header)
    print("|---|---|" + "---|---|" * len(clis) + ("---|" if args.compare else ""))
    with tempfile.TemporaryDirectory() as tmp:
        for path in paths:
            if os.path.isdir(path):
                files = [os.path.join(d, f) for d, _, fs in os.walk(path) for f in fs]
                size = f"{len(files)} files, {sum(os.path.getsize(f) for f in files) / (1 << 20):.1f} MiB"
            else:
                size = f"{os.path.getsize(path) / (1 << 20):.1f} MiB"
            line = f"| {os.path.basename(path.rstrip('/'))} | {size} |"
            outputs = []
            for _, cli in clis:
                cpu, peak, report = [], 0, None
                for _ in range(args.runs):
                    c, p, report = run(cli, path, tmp)
                    cpu.append(c)
                    peak = max(peak, p)
                outputs.append(report)
                line += f" {statistics.median(cpu):.2f} | {peak / (1 << 20):.1f} |"
            if args.compare:
                line += " yes |" if all(o == outputs[0] for o in outputs) else " **no** |"
            print(line, flush=True)


if __name__ == "__main__":
    main()
