#!/usr/bin/env python3
"""Writes a deterministic mixed corpus for the end-to-end benchmark.

    bench/make_corpus.py OUTDIR [--scale N]

Scale 1 gives about 300 files (~640 MB): camera-like JPEGs of 2-6 MiB with EXIF,
PNGs up to 20 MiB with text chunks, PDFs, MP3s of 3-9 MiB with ID3v2 (cover art)
and ID3v1 tags, WAVs up to 60 MiB with INFO before or after the data, Office
documents, and other files, in a tree a few levels deep. The same scale always
gives the same bytes. It also writes OUTDIR/touched.txt: per file, the bytes the
parsers must step on (the budget the benchmark holds reading to), and OUTDIR/ranges.txt:
per file, the byte ranges themselves, which bench_needed reads one pread each.
"""
import argparse
import os
import random
import struct
import zipfile
import zlib

MIB = 1 << 20


def filler(rng, n):
    # Cheap pseudo-random bytes: a random 64 KiB block repeated.
    block = rng.randbytes(65536)
    return (block * (n // 65536 + 1))[:n]


def ifd(entries, next_ifd, base, big=False):
    """A TIFF directory at offset base: entries are (tag, type, count, value bytes)."""
    e = ">" if big else "<"
    out = struct.pack(e + "H", len(entries))
    extra = b""
    extra_off = base + 2 + 12 * len(entries) + 4
    for tag, typ, count, value in entries:
        if len(value) <= 4:
            out += struct.pack(e + "HHI", tag, typ, count) + value.ljust(4, b"\0")
        else:
            out += struct.pack(e + "HHII", tag, typ, count, extra_off + len(extra))
            extra += value + (b"\0" if len(value) % 2 else b"")
    return out + struct.pack(e + "I", next_ifd) + extra


def exif_block(rng):
    def asc(s):
        b = s.encode() + b"\0"
        return (2, len(b), b)

    def rat(*pairs):
        return (5, len(pairs), b"".join(struct.pack("<II", a, b) for a, b in pairs))

    make, model = rng.choice([("Canon", "EOS R5"), ("NIKON CORPORATION", "NIKON Z 6"), ("SONY", "ILCE-7M3")])
    date = "2024:%02d:%02d 12:%02d:00" % (rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 59))
    ifd0_off = 8
    ifd0_entries = 8
    ifd0_size = 2 + 12 * ifd0_entries + 4 + 200
    exif_off = ifd0_off + ifd0_size
    gps_off = exif_off + 100
    ifd0 = ifd([(0x010F, *asc(make)), (0x0110, *asc(model)), (0x0112, 3, 1, struct.pack("<H", 1)),
                (0x0131, *asc("Firmware 1.0")), (0x0132, *asc(date)), (0x8769, 4, 1, struct.pack("<I", exif_off)),
                (0x8825, 4, 1, struct.pack("<I", gps_off)), (0x0100, 4, 1, struct.pack("<I", 6000))], 0, ifd0_off)
    ifd0 = ifd0.ljust(ifd0_size, b"\0")
    exif = ifd([(0x9003, *asc(date))], 0, exif_off).ljust(100, b"\0")
    gps = ifd([(1, 2, 2, b"N\0"), (2, *rat((48, 1), (51, 1), (2400, 100))), (3, 2, 2, b"E\0"),
               (4, *rat((2, 1), (21, 1), (700, 100)))], 0, gps_off)
    return b"Exif\0\0" + b"II*\0" + struct.pack("<I", ifd0_off) + ifd0 + exif + gps


def jpeg(rng, size):
    seg = lambda m, body: b"\xFF" + bytes([m]) + struct.pack(">H", len(body) + 2) + body
    exif = seg(0xE1, exif_block(rng))
    head = b"\xFF\xD8" + exif
    # The parser reads the SOI, the Exif segment whole, then only the headers of the
    # segments it skips, the frame header's body, and stops at the scan.
    ranges = [(0, len(head))]
    segs = [seg(0xE1, b"http://ns.adobe.com/xap/1.0/\0" + filler(rng, 20000)),  # XMP-like
            seg(0xDB, filler(rng, 130)), seg(0xC0, b"\x08" + struct.pack(">HH", 4000, 6000) + b"\x03" + b"\0" * 9),
            seg(0xC4, filler(rng, 400)), seg(0xDA, b"\x03" + b"\0" * 9)]
    for sg in segs:
        ranges.append((len(head), len(sg) if sg[1] == 0xC0 else 4))
        head += sg
    touched = len(head)
    data = filler(rng, max(0, size - len(head) - 2)).replace(b"\xFF", b"\xFE")
    return head + data + b"\xFF\xD9", touched, ranges


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(rng, size):
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 3000, 2000, 8, 2, 0, 0, 0))
    out += png_chunk(b"tEXt", b"Software\0bench generator")
    out += png_chunk(b"iTXt", b"Description\0\0\0\0\0" + "a caption".encode())
    touched = len(out)
    ranges = [(0, len(out))]
    remaining = size - len(out) - 12
    while remaining > 12:
        n = min(remaining - 12, 1 << 20)
        ranges.append((len(out), 8))
        out += png_chunk(b"IDAT", filler(rng, n))
        touched += 8
        remaining -= n + 12
    ranges.append((len(out), 8))
    out += png_chunk(b"IEND", b"")
    return out, touched + 8, ranges


def pdf(rng, size):
    info = b"<< /Title (Quarterly report) /Author (A. Writer) /Producer (bench) /CreationDate (D:20240101120000Z) >>"
    body = b"%PDF-1.7\n1 0 obj\n" + info + b"\nendobj\n"
    pages = b"".join(b"%d 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\n" % (i + 3) for i in range(rng.randint(1, 40)))
    body += b"2 0 obj\n<< /Type /Pages /Count 1 >>\nendobj\n" + pages
    body += b"stream\n" + filler(rng, max(0, size - len(body) - 20)) + b"\nendstream\n%%EOF\n"
    # Read whole up to the parser's limit, and scanned once for '/'.
    return body, min(len(body), 4 * MIB), [(0, min(len(body), 4 * MIB))]


def id3_frame(fid, body):
    return fid + struct.pack(">I", len(body)) + b"\0\0" + body


def mp3(rng, size):
    frames = id3_frame(b"TIT2", b"\0Song %d" % rng.randint(1, 999)) + id3_frame(b"TPE1", b"\0Artist")
    frames += id3_frame(b"TALB", b"\0Album") + id3_frame(b"APIC", b"\0image/jpeg\0\3\0" + filler(rng, 200000))
    frames += b"\0" * 1024
    n = len(frames)
    tag = b"ID3\3\0\0" + bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127]) + frames
    v1 = b"TAG" + b"Song".ljust(30, b"\0") + b"Artist".ljust(30, b"\0") + b"Album".ljust(30, b"\0") + b"2024" + b"\0" * 30 + b"\x0c"
    audio = filler(rng, max(0, size - len(tag) - 128))
    # The tag header, each frame header, the text frames' bodies, the first padding
    # byte, and the trailer.
    ranges, pos = [(0, 10)], 10
    for fid, body in [(b"TIT2", 1), (b"TPE1", 1), (b"TALB", 1), (b"APIC", 0)]:
        flen = int.from_bytes(frames[pos - 10 + 4:pos - 10 + 8], "big")
        ranges.append((pos, 10 + (flen if body else 0)))
        pos += 10 + flen
    ranges.append((pos, 1))
    ranges.append((len(tag) + len(audio), 128))
    return tag + audio + v1, len(tag) + 128, ranges


def wav(rng, size, info_first):
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16)
    entries = b"".join(k + struct.pack("<I", len(v)) + v + (b"\0" if len(v) % 2 else b"")
                       for k, v in [(b"INAM", b"Take 1\0"), (b"IART", b"Band\0"), (b"ICRD", b"2024\0")])
    info = b"LIST" + struct.pack("<I", 4 + len(entries)) + b"INFO" + entries
    n = max(0, size - 12 - len(fmt) - len(info) - 8)
    n -= n % 2
    data = b"data" + struct.pack("<I", n) + filler(rng, n)
    chunks = fmt + info + data if info_first else fmt + data + info
    # The RIFF header, the format chunk and the INFO list whole, the data chunk's header.
    ranges = [(0, 12 + len(fmt))]
    if info_first:
        ranges += [(12 + len(fmt), len(info)), (12 + len(fmt) + len(info), 8)]
    else:
        ranges += [(12 + len(fmt), 8), (12 + len(fmt) + len(data), len(info))]
    return (b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks, 12 + len(fmt) + len(info) + 8,
            ranges)


def office(rng, path):
    core = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
            'xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Plan %d</dc:title><dc:creator>Office User</dc:creator>'
            '</cp:coreProperties>' % rng.randint(1, 99))
    app = '<Properties><Application>Bench Writer</Application><Pages>3</Pages></Properties>'
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("word/document.xml", "<w:document>" + "text " * rng.randint(1000, 50000) + "</w:document>")
        z.writestr("word/media/image1.png", filler(rng, rng.randint(100000, 2 * MIB)), zipfile.ZIP_STORED)
        z.writestr("docProps/core.xml", core)
        z.writestr("docProps/app.xml", app)
    with zipfile.ZipFile(path) as z:
        infos = z.infolist()
        cd = sum(46 + len(i.filename.encode()) + len(i.extra) for i in infos) + 22
        parts = sum(i.compress_size + 30 + len(i.filename) for i in infos if i.filename.startswith("docProps/"))
    # The end record, the central directory, and each property part's local header and data.
    size = os.path.getsize(path)
    ranges = [(size - 22, 22), (size - cd, cd - 22)]
    ranges += [(i.header_offset, 30 + len(i.filename) + i.compress_size) for i in infos
               if i.filename.startswith("docProps/")]
    return cd + parts, ranges


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--scale", type=int, default=1)
    args = ap.parse_args()
    rng = random.Random(20261215 + args.scale)
    touched = []
    kinds = ["jpg"] * 30 + ["png"] * 8 + ["pdf"] * 12 + ["mp3"] * 20 + ["wav"] * 5 + ["docx"] * 10 + ["txt"] * 15
    for i in range(100 * args.scale):
        kind = kinds[i % len(kinds)]
        folder = os.path.join(args.outdir, "d%d" % (i % 7), "e%d" % (i % 5), "f%d" % (i % 3))
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "file%05d.%s" % (i, kind))
        if kind == "jpg":
            data, t, r = jpeg(rng, rng.randint(2 * MIB, 6 * MIB))
        elif kind == "png":
            data, t, r = png(rng, rng.randint(1 * MIB, 20 * MIB))
        elif kind == "pdf":
            data, t, r = pdf(rng, rng.randint(100_000, 8 * MIB))
        elif kind == "mp3":
            data, t, r = mp3(rng, rng.randint(3 * MIB, 9 * MIB))
        elif kind == "wav":
            data, t, r = wav(rng, rng.randint(5 * MIB, 60 * MIB), rng.random() < 0.5)
        elif kind == "docx":
            data = None
        else:
            data, t = b"plain text %d\n" % i * rng.randint(1, 5000), 16
            r = [(0, 16)]
        if data is not None:
            with open(path, "wb") as f:
                f.write(data)
        else:
            t, r = office(rng, path)
        touched.append((path, t, r))
    with open(os.path.join(args.outdir, "touched.txt"), "w") as f:
        for p, t, _ in touched:
            f.write("%d %s\n" % (t, p))
    # One line per file: the kind, the ranges as OFFSET+LENGTH, then the path.
    with open(os.path.join(args.outdir, "ranges.txt"), "w") as f:
        for p, _, r in touched:
            kind = os.path.splitext(p)[1].lstrip(".")
            f.write("%s %s %s\n" % (kind, ",".join("%d+%d" % x for x in r), p))


if __name__ == "__main__":
    main()
