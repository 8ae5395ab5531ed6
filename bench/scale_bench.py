#!/usr/bin/env python3
"""Memory against the number of files: quorvath-cli over trees of small files.

    bench/scale_bench.py CLI ROOT [COUNT...]    (default 10000 100000 1000000)

Builds ROOT/COUNT (100 files of 1-64 bytes per folder, kept for reruns), runs
the CLI over each tree with both reports written to /dev/null, and prints wall
time, peak memory and the peak memory per file; the growth between two sizes
is what the records cost, the rest is the program itself.
"""
import os
import sys
import time


def build(root, count):
    done = os.path.join(root, "done")
    if os.path.exists(done):
        return
    for i in range(count):
        if i % 100 == 0:
            folder = os.path.join(root, f"{i // 10000:03d}", f"{i // 100 % 100:02d}")
            os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"f{i}.txt"), "wb") as f:
            f.write(b"x" * (1 + i % 64))
    open(done, "w").close()


def measure(cli, root):
    start = time.monotonic()
    pid = os.posix_spawn(cli, [cli, "--txt", "/dev/null", "--csv", "/dev/null", root], os.environ)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{cli} failed on {root}")
    return time.monotonic() - start, usage.ru_maxrss * 1024


def main():
    cli, root = sys.argv[1], sys.argv[2]
    counts = [int(c) for c in sys.argv[3:]] or [10000, 100000, 1000000]
    rows = []
    for count in counts:
        tree = os.path.join(root, str(count))
        build(tree, count)
        seconds, rss = measure(cli, tree)
        rows.append((count, seconds, rss))
    print(f"{'files':>10} {'wall s':>8} {'peak MiB':>9} {'bytes/file':>11} {'growth bytes/file':>18}")
    for i, (count, seconds, rss) in enumerate(rows):
        growth = ""
        if i:
            growth = f"{(rss - rows[i - 1][2]) / (count - rows[i - 1][0]):.0f}"
        print(f"{count:>10} {seconds:>8.2f} {rss / (1 << 20):>9.1f} {rss / count:>11.0f} {growth:>18}")


if __name__ == "__main__":
    main()
