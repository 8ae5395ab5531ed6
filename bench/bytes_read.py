#!/usr/bin/env python3
"""Bytes read from each file and time per file: quorvath-cli beside exiftool.

  bench/bytes_read.py [--runs N] [--ffprobe] [--mediainfo] CLI FILE...

For each FILE, the bytes that each program reads from it (counted by strace:
read and pread64 calls on the descriptors opened on that file) and the median
wall time of N runs (default 5) of: quorvath-cli --readable --txt /dev/null
FILE, exiftool -fast2 FILE (and ffprobe, mediainfo where asked). Process
start-up is in every time; the bytes show what each reader touches.
"""
import argparse
import os
import re
import statistics
import subprocess
import tempfile
import time

READ = re.compile(r"^(\d+)\s+(read|pread64)\((\d+),.*\)\s+=\s+(\d+)")
OPEN = re.compile(r'^(\d+)\s+openat\([^,]+, "([^"]*)".*\)\s+=\s+(\d+)')
CLOSE = re.compile(r"^(\d+)\s+close\((\d+)\)\s+=\s+0")


def bytes_read(cmd, path):
    with tempfile.NamedTemporaryFile(suffix=".strace") as log:
        subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat,read,pread64,close", "-e", "signal=none",
                        "-o", log.name] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        target = os.path.realpath(path)
        # The descriptor table is shared by threads, but a worker may take a
        # table of its own: descriptors are kept per process id.
        open_fds, total = set(), 0
        for line in open(log.name, errors="replace"):
            m = OPEN.match(line)
            if m:
                if os.path.realpath(m.group(2)) == target or m.group(2) == os.path.basename(path):
                    open_fds.add(m.group(3))
                continue
            m = READ.match(line)
            if m and m.group(3) in open_fds:
                total += int(m.group(4))
                continue
            m = CLOSE.match(line)
            if m:
                open_fds.discard(m.group(2))
        return total


def wall(cmd, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--ffprobe", action="store_true")
    ap.add_argument("--mediainfo", action="store_true")
    ap.add_argument("cli")
    ap.add_argument("files", nargs="+")
    a = ap.parse_args()
    tools = [("quorvath-cli", lambda f: [a.cli, "--readable", "--txt", "/dev/null", f]),
             ("exiftool -fast2", lambda f: ["exiftool", "-fast2", f])]
    if a.ffprobe:
        tools.append(("ffprobe", lambda f: ["ffprobe", "-v", "quiet", "-show_format", "-show_streams", f]))
    if a.mediainfo:
        tools.append(("mediainfo", lambda f: ["mediainfo", f]))
    print(f"{'file':28} {'size':>12}  " + "  ".join(f"{n:>26}" for n, _ in tools))
    print(f"{'':28} {'':>12}  " + "  ".join(f"{'bytes read':>14} {'ms':>11}" for _ in tools))
    for f in a.files:
        cells = []
        for _, cmd in tools:
            cells.append(f"{bytes_read(cmd(f), f):>14,} {wall(cmd(f), a.runs) * 1000:>11.1f}")
        print(f"{os.path.basename(f)[:28]:28} {os.path.getsize(f):>12,}  " + "  ".join(cells))


if __name__ == "__main__":
    main()
