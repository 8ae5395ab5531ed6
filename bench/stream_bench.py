#!/usr/bin/env python3
"""Peak memory of quorvath-cli over long path lists: `--json -` alone, and all
three reports to files. The lists are made by many_paths.py (small files of
every family, LF separated).

    bench/stream_bench.py CLI LIST [LIST...]

Prints, per list, the number of paths and the peak resident set (KiB, as
/usr/bin/time -f %M gives it) and the wall time of each command."""
import os
import subprocess
import sys
import tempfile


def measure(args):
    out = subprocess.run(["/usr/bin/time", "-f", "%M %e", *args], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, check=False)
    last = out.stderr.decode().strip().split("\n")[-1].split()
    return int(last[0]), float(last[1]), out.returncode


def main():
    cli, lists = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory() as reports:
        for lst in lists:
            with open(lst, "rb") as f:
                count = sum(1 for _ in f)
            commands = {
                "--json -": [cli, "--files-from", lst, "--json", "-"],
                "--txt F --csv F --json F": [cli, "--files-from", lst, "--txt", os.path.join(reports, "r.txt"),
                                             "--csv", os.path.join(reports, "r.csv"),
                                             "--json", os.path.join(reports, "r.jsonl")],
            }
            for name, args in commands.items():
                peak, seconds, status = measure(args)
                print(f"{count:>9,} paths  {name:<26} peak {peak / 1024:7.1f} MiB  {seconds:6.1f} s  status {status}",
                      flush=True)


if __name__ == "__main__":
    main()
