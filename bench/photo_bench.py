#!/usr/bin/env python3
"""Bytes read and time per TIFF and raw file: quorvath-cli's readable
reading beside `exiftool -fast2`.

    bench/photo_bench.py CLI [WORKDIR] [--runs N]

Makes the files in WORKDIR (a fresh temporary folder by default): TIFFs and
a BigTIFF from ImageMagick, and raw files of 50 MB laid out as the makers
lay them out (no Debian tool writes camera raw): a NEF whose directories
stand before the sensor data, a DNG whose directories stand behind it (as
libtiff writes them), a CR2 with its full-size JPEG preview. Bytes read are
the process's rchar (/proc/PID/io, read before it is reaped), so they hold
the program's own start-up too; the start-up over an empty file is printed
first. Time is the median wall time of --runs warm runs.
"""
import os
import struct
import subprocess
import sys
import tempfile
import time

MB = 1 << 20


def measure(cmd):
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.waitid(os.P_PID, p.pid, os.WEXITED | os.WNOWAIT)
    elapsed = time.perf_counter() - start
    rchar = 0
    with open(f"/proc/{p.pid}/io") as io:
        for line in io:
            if line.startswith("rchar:"):
                rchar = int(line.split()[1])
    p.wait()
    return rchar, elapsed


class Tiff:
    """A little-endian classic TIFF: directories of (tag, type, values) and blobs."""

    def __init__(self, header_extra=b""):
        self.header_extra = header_extra

    @staticmethod
    def entry_bytes(tag, typ, values, out_of_line_at):
        size = {1: 1, 2: 1, 3: 2, 4: 4, 7: 1}[typ]
        if typ in (1, 2, 7):
            data = values
            count = len(values)
        else:
            fmt = "<" + ("H" if typ == 3 else "I") * len(values)
            data = struct.pack(fmt, *values)
            count = len(values)
        if len(data) <= 4:
            return struct.pack("<HHI", tag, typ, count) + data.ljust(4, b"\0"), b""
        return struct.pack("<HHII", tag, typ, count, out_of_line_at), data + (b"\0" if len(data) % 2 else b"")

    @staticmethod
    def directory(entries, at, next_at=0):
        """entries: list of (tag, type, values); values may be callables of nothing."""
        entries = sorted(entries)
        values_at = at + 2 + 12 * len(entries) + 4
        head, tail = struct.pack("<H", len(entries)), b""
        for tag, typ, values in entries:
            e, d = Tiff.entry_bytes(tag, typ, values, values_at + len(tail))
            head += e
            tail += d
        return head + struct.pack("<I", next_at) + tail


def raw_files(work, jpeg_preview):
    sensor = 50 * MB
    files = []

    # NEF: IFD0 (thumbnail) with SubIFDs before the data: preview JPEG, then the raw.
    path = os.path.join(work, "nef_50mb.nef")
    ifd0_at, sub0_at, sub1_at = 8, 512, 1024
    preview_at = 2048
    raw_at = preview_at + len(jpeg_preview) + (len(jpeg_preview) % 2)
    ifd0 = Tiff.directory([(0x010F, 2, b"NIKON CORPORATION\0"), (0x0110, 2, b"NIKON Z 6_2\0"),
                           (0x0100, 3, [160]), (0x0101, 3, [120]), (0x014A, 4, [sub0_at, sub1_at])], ifd0_at)
    sub0 = Tiff.directory([(0x0201, 4, [preview_at]), (0x0202, 4, [len(jpeg_preview)])], sub0_at)
    sub1 = Tiff.directory([(0x0100, 4, [6048]), (0x0101, 4, [4024]), (0x0102, 3, [14]), (0x0103, 3, [34713]),
                           (0x0106, 3, [32803]), (0x0111, 4, [raw_at]), (0x0117, 4, [sensor])], sub1_at)
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", ifd0_at))
        for at, block in ((ifd0_at, ifd0), (sub0_at, sub0), (sub1_at, sub1), (preview_at, jpeg_preview)):
            f.seek(at)
            f.write(block)
        f.seek(raw_at + sensor - 1)
        f.write(b"\0")
    files.append(path)

    # DNG: the sensor data first, the directories at the end.
    path = os.path.join(work, "dng_50mb.dng")
    raw_at = 8
    preview_at = raw_at + sensor
    ifd0_at = preview_at + len(jpeg_preview) + (len(jpeg_preview) % 2)
    sub0_at, sub1_at = ifd0_at + 512, ifd0_at + 1024
    ifd0 = Tiff.directory([(0xC612, 1, bytes([1, 6, 0, 0])), (0x010F, 2, b"Google\0"), (0x0110, 2, b"Pixel 8 Pro\0"),
                           (0x0100, 3, [256]), (0x0101, 3, [171]), (0x014A, 4, [sub0_at, sub1_at])], ifd0_at)
    sub0 = Tiff.directory([(0x0100, 4, [8160]), (0x0101, 4, [6144]), (0x0102, 3, [16]), (0x0103, 3, [7]),
                           (0x0106, 3, [32803]), (0x0111, 4, [raw_at]), (0x0117, 4, [sensor])], sub0_at)
    sub1 = Tiff.directory([(0x0100, 3, [1024]), (0x0101, 3, [768]), (0x0103, 3, [7]), (0x0106, 3, [6]),
                           (0x0111, 4, [preview_at]), (0x0117, 4, [len(jpeg_preview)])], sub1_at)
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", ifd0_at))
        f.seek(preview_at)
        f.write(jpeg_preview)
        for at, block in ((ifd0_at, ifd0), (sub0_at, sub0), (sub1_at, sub1)):
            f.seek(at)
            f.write(block)
    files.append(path)

    # CR2: "CR" at 8; IFD0's one strip is the full-size JPEG, IFD3 the raw.
    path = os.path.join(work, "cr2_50mb.cr2")
    ifd0_at, ifd3_at = 16, 600
    preview_at = 1024
    raw_at = preview_at + len(jpeg_preview) + (len(jpeg_preview) % 2)
    ifd3 = Tiff.directory([(0x0103, 3, [6]), (0x0111, 4, [raw_at]), (0x0117, 4, [sensor])], ifd3_at)
    ifd0 = Tiff.directory([(0x010F, 2, b"Canon\0"), (0x0110, 2, b"Canon EOS 5D Mark IV\0"), (0x0100, 3, [1024]),
                           (0x0101, 3, [768]), (0x0103, 3, [6]), (0x0111, 4, [preview_at]),
                           (0x0117, 4, [len(jpeg_preview)])], ifd0_at, ifd3_at)
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", ifd0_at) + b"CR\x02\0" + struct.pack("<I", ifd3_at))
        for at, block in ((ifd0_at, ifd0), (ifd3_at, ifd3), (preview_at, jpeg_preview)):
            f.seek(at)
            f.write(block)
        f.seek(raw_at + sensor - 1)
        f.write(b"\0")
    files.append(path)
    return files


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    runs = 5
    if "--runs" in sys.argv:
        runs = int(sys.argv[sys.argv.index("--runs") + 1])
        args = [a for a in args if a != str(runs)]
    if not args:
        sys.exit(__doc__)
    cli = os.path.abspath(args[0])
    work = args[1] if len(args) > 1 else tempfile.mkdtemp(prefix="photo-bench-")
    os.makedirs(work, exist_ok=True)

    def convert(name, *a):
        path = os.path.join(work, name)
        subprocess.run(["convert", *a, path], check=True)
        return path

    files = []
    for name, a in [("scan_16bit.tif", ["-size", "4000x3000", "gradient:", "-depth", "16"]),
                    ("scan_lzw.tif", ["-size", "4000x3000", "gradient:red-blue", "-compress", "lzw"])]:
        files.append(convert(name, *a))
    big = os.path.join(work, "bigtiff.tif")
    subprocess.run(["convert", "-size", "4000x3000", "gradient:", "-depth", "16", "TIFF64:" + big], check=True)
    files.append(big)
    preview = os.path.join(work, "preview.jpg")
    subprocess.run(["convert", "-size", "1024x768", "plasma:", "-quality", "85", preview], check=True)
    with open(preview, "rb") as f:
        files += raw_files(work, f.read())

    empty = os.path.join(work, "empty")
    open(empty, "wb").close()
    tools = [("quorvath", lambda p: [cli, "--readable", "--txt", os.devnull, p]),
             ("exiftool -fast2", lambda p: ["exiftool", "-fast2", "-j", "-G", p])]
    print(f"start-up over an empty file: " + ", ".join(
        f"{name} {measure(cmd(empty))[0]} bytes" for name, cmd in tools))
    print(f"{'file':18} {'size':>9}  " + "  ".join(f"{n:>28}" for n, _ in tools))
    for path in files:
        cells = []
        for name, cmd in tools:
            measure(cmd(path))  # warm-up
            results = [measure(cmd(path)) for _ in range(runs)]
            rchar = results[0][0]
            ms = sorted(r[1] for r in results)[len(results) // 2] * 1000
            cells.append(f"{rchar:>12,} B {ms:8.1f} ms")
        size = os.path.getsize(path)
        print(f"{os.path.basename(path):18} {size / MB:7.1f}MB  " + "  ".join(f"{c:>28}" for c in cells))


if __name__ == "__main__":
    main()
