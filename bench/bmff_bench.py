#!/usr/bin/env python3
"""Bytes read and time per file for ISO base media files: photos (HEIC,
AVIF, CR3) and videos of 10 MB to 4 GB with the movie box at the start
and at the end, for quorvath-cli --readable beside `exiftool -fast2` and
`ffprobe` on the same files.

    python3 bench/bmff_bench.py [--cli build/native/quorvath-cli] [--dir DIR] [PHOTO...]

The large videos are one real ffmpeg video whose media data box is grown
to the size wanted: a 64-bit mdat that holds the real samples first and
then a sparse hole (the file system stores no blocks for it), with the
chunk offsets moved to match, so every tool reads a valid file. Bytes
read is rchar of /proc/PID/io less what each program reads on an empty
file (its start: the loader, Perl's modules); time is the median of
three warm runs.
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile

import time

MIB = 1 << 20
CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl"}


def boxes(data, start=0, end=None):
    end = len(data) if end is None else end
    off = start
    while off + 8 <= end:
        size, kind = struct.unpack(">I4s", data[off:off + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[off + 8:off + 16])[0]
            header = 16
        elif size == 0:
            size = end - off
        yield kind, off, header, size
        off += size


def shift_chunk_offsets(moov, delta):
    """The moov with every stco/co64 entry moved by delta."""
    moov = bytearray(moov)
    stack = [(0, len(moov))]
    while stack:
        start, end = stack.pop()
        for kind, off, header, size in boxes(moov, start, end):
            if kind == b"moov" and start == 0 and off == 0:
                stack.append((off + header, off + size))
            elif kind in CONTAINERS:
                stack.append((off + header, off + size))
            elif kind in (b"stco", b"co64"):
                count = struct.unpack(">I", moov[off + 12:off + 16])[0]
                width = 4 if kind == b"stco" else 8
                fmt = ">I" if width == 4 else ">Q"
                for i in range(count):
                    at = off + 16 + i * width
                    v = struct.unpack(fmt, moov[at:at + width])[0]
                    moov[at:at + width] = struct.pack(fmt, v + delta)
    return bytes(moov)


def grown(real, path, total, moov_first):
    data = open(real, "rb").read()
    top = {kind: (off, header, size) for kind, off, header, size in boxes(data)}
    ftyp_off, _, ftyp_size = top[b"ftyp"]
    m_off, m_header, m_size = top[b"mdat"]
    v_off, _, v_size = top[b"moov"]
    ftyp, media, moov = data[ftyp_off:ftyp_off + ftyp_size], data[m_off + m_header:m_off + m_size], data[v_off:v_off + v_size]
    mdat_size = total - len(ftyp) - len(moov)
    new_media_at = len(ftyp) + (len(moov) if moov_first else 0) + 16
    moov = shift_chunk_offsets(moov, new_media_at - (m_off + m_header))
    with open(path, "wb") as f:
        f.write(ftyp)
        if moov_first:
            f.write(moov)
        f.write(struct.pack(">I4sQ", 1, b"mdat", mdat_size))
        f.write(media)
        f.seek(len(ftyp) + (len(moov) if moov_first else 0) + mdat_size)
        if not moov_first:
            f.write(moov)
        f.truncate()


def measure(argv):
    """Wall time and rchar of one run, as run_bench.py measures them; the
    exit status is not looked at (the tools fail on the empty file)."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)])
    os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
    wall = time.perf_counter() - start
    os.close(devnull)
    with open("/proc/%d/io" % pid) as f:
        rchar = int(dict(line.split(": ") for line in f.read().splitlines())["rchar"])
    os.wait4(pid, 0)
    return {"wall": wall, "rchar": rchar}


def run_tool(argv):
    runs = [measure(argv) for _ in range(3)]
    return statistics.median(r["wall"] for r in runs), runs[-1]["rchar"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", default="build/native/quorvath-cli")
    ap.add_argument("--dir")
    ap.add_argument("photos", nargs="*")
    a = ap.parse_args()
    d = a.dir or tempfile.mkdtemp(prefix="bmff-bench-")
    os.makedirs(d, exist_ok=True)
    real = os.path.join(d, "real.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30", "-f", "lavfi",
                    "-i", "sine=sample_rate=48000", "-t", "30", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
                    real], check=True)
    files = [os.path.abspath(p) for p in a.photos]
    for total in (10 * 10**6, 100 * 10**6, 10**9, 4 * 2**30):
        for first in (True, False):
            p = os.path.join(d, "video_%dMB_moov_%s.mp4" % (total // 10**6, "start" if first else "end"))
            grown(real, p, total, first)
            files.append(p)
    empty = os.path.join(d, "empty")
    open(empty, "wb").close()
    cli = os.path.abspath(a.cli)
    tools = {
        "quorvath-cli": lambda p: [cli, "--readable", p],
        "exiftool -fast2": lambda p: ["/usr/bin/exiftool", "-fast2", "-api", "LargeFileSupport=1", p],
        "ffprobe": lambda p: ["/usr/bin/ffprobe", "-v", "quiet", "-show_format", "-show_streams", p],
    }
    start = {name: run_tool(argv(empty))[1] for name, argv in tools.items()}
    print("%-34s %10s  %-17s %12s %10s" % ("file", "size", "tool", "bytes read", "time ms"))
    for p in files:
        for name, argv in tools.items():
            wall, rchar = run_tool(argv(p))
            print("%-34s %10.1f MB %-17s %12d %10.1f" % (
                os.path.basename(p), os.path.getsize(p) / 1e6, name, max(rchar - start[name], 0), wall * 1000))
    print("startup bytes (subtracted): " + ", ".join("%s %d" % kv for kv in start.items()))


if __name__ == "__main__":
    main()
