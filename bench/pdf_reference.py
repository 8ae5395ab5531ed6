#!/usr/bin/env python3
"""Compares the readable reading's PDF keys with exiftool's over PDFs written
here in every layout the reader follows (and a few it must refuse), plus any
PDFs given: PDF Version/PDFVersion, Linearized, Encrypted/Encryption and
Page Count/PageCount. Prints one line per file and field that differ, then
the agreement figure.

    pdf_reference.py CLI OUTDIR [PDF...]
"""
import hashlib
import json
import os
import subprocess
import sys
import zlib


def obj(n, body):
    return b"%d 0 obj\n" % n + body + b"\nendobj\n"


class Writer:
    """Objects with their offsets, closed by a table or an xref stream."""

    def __init__(self, header=b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"):
        self.out = bytearray(header)
        self.pending = {}
        self.last = None

    def object(self, n, body):
        self.pending[n] = (1, len(self.out), 0)
        self.out += obj(n, body)

    def object_stream(self, n, objects):
        head, body = b"", b""
        for i, (num, text) in enumerate(objects):
            head += b"%d %d " % (num, len(body))
            body += text + b"\n"
            self.pending[num] = (2, n, i)
        data = zlib.compress(head + body)
        self.object(n, b"<< /Type /ObjStm /N %d /First %d /Filter /FlateDecode /Length %d >>\nstream\n"
                    % (len(objects), len(head), len(data)) + data + b"\nendstream")

    def runs(self):
        if self.last is None:
            self.pending.setdefault(0, (0, 0, 65535))
        nums = sorted(self.pending)
        runs, start = [], None
        for i, n in enumerate(nums):
            if start is None or n != nums[i - 1] + 1:
                runs.append([n, 0])
                start = n
            runs[-1][1] += 1
        return runs

    def table(self, trailer):
        at = len(self.out)
        text = b"xref\n"
        for first, count in self.runs():
            text += b"%d %d\n" % (first, count)
            for n in range(first, first + count):
                t, a, _ = self.pending[n]
                text += b"%010d %05d %s\r\n" % (a, 65535 if t == 0 else 0, b"f" if t == 0 else b"n")
        prev = b"" if self.last is None else b" /Prev %d" % self.last
        self.out += text + b"trailer\n<< " + trailer + prev + b" >>\n"
        self.end(at)

    def xref_stream(self, n, entries):
        at = len(self.out)
        self.pending[n] = (1, at, 0)
        runs = self.runs()
        rows = b"".join(bytes([self.pending[k][0]]) + self.pending[k][1].to_bytes(4, "big") +
                        self.pending[k][2].to_bytes(2, "big") for f, c in runs for k in range(f, f + c))
        data = zlib.compress(rows)
        index = b" ".join(b"%d %d" % (f, c) for f, c in runs)
        prev = b"" if self.last is None else b" /Prev %d" % self.last
        self.out += obj(n, b"<< /Type /XRef /W [1 4 2] /Index [%s] /Filter /FlateDecode /Length %d %s%s >>\nstream\n"
                        % (index, len(data), entries, prev) + data + b"\nendstream")
        self.end(at)

    def end(self, at):
        self.out += b"startxref\n%d\n%%%%EOF\n" % at
        self.pending = {}
        self.last = at


CATALOG = b"<< /Type /Catalog /Pages 2 0 R >>"


def rc4(key, data):
    s, j = list(range(256)), 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out, i, j = bytearray(), 0, 0
    for b in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


def pages(n):
    kids = b" ".join(b"%d 0 R" % (10 + i) for i in range(n))
    return b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, n)


def page_objects(w, n):
    for i in range(n):
        w.object(10 + i, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")


def files():
    w = Writer()
    w.object(1, CATALOG), w.object(2, pages(3)), page_objects(w, 3)
    w.object(3, b"<< /Title (Classic) >>")
    w.table(b"/Size 13 /Root 1 0 R /Info 3 0 R")
    yield "classic.pdf", bytes(w.out)

    w = Writer(b"%PDF-1.5\n")
    w.object_stream(5, [(1, CATALOG), (2, pages(4))] + [(10 + i, b"<< /Type /Page /Parent 2 0 R >>")
                                                          for i in range(4)])
    w.xref_stream(6, b"/Size 14 /Root 1 0 R")
    yield "xref_stream.pdf", bytes(w.out)

    w = Writer()
    w.object(1, CATALOG), w.object(2, pages(2)), page_objects(w, 2)
    w.table(b"/Size 12 /Root 1 0 R")
    w.object(2, pages(3)), w.object(12, b"<< /Type /Page /Parent 2 0 R >>")
    w.table(b"/Size 13 /Root 1 0 R")
    yield "incremental.pdf", bytes(w.out)

    w = Writer(b"%PDF-1.5\n")
    w.object(1, CATALOG), w.object(2, pages(2)), page_objects(w, 2)
    w.table(b"/Size 12 /Root 1 0 R")
    w.object_stream(20, [(2, pages(5))] + [(12 + i, b"<< /Type /Page /Parent 2 0 R >>") for i in range(3)])
    w.xref_stream(21, b"/Size 22 /Root 1 0 R")
    yield "incremental_xref_stream.pdf", bytes(w.out)

    # RC4 40-bit under the standard handler with an empty user password, so
    # that exiftool can decrypt it (§7.6.3.3-4, algorithms 2, 3 and 4).
    pad = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")
    oid, perms = b"\x01" * 16, (-4).to_bytes(4, "little", signed=True)
    owner = rc4(hashlib.md5(pad).digest()[:5], pad)
    key = hashlib.md5(pad + owner + perms + oid).digest()[:5]
    user = rc4(key, pad)
    title = rc4(hashlib.md5(key + (3).to_bytes(3, "little") + b"\0\0").digest()[:10], b"Secret title")
    w = Writer(b"%PDF-1.4\n")
    w.object(1, CATALOG), w.object(2, pages(1)), page_objects(w, 1)
    w.object(3, b"<< /Title <%s> >>" % title.hex().encode())
    w.object(4, b"<< /Filter /Standard /V 1 /R 2 /Length 40 /P -4 /O <%s> /U <%s> >>"
             % (owner.hex().encode(), user.hex().encode()))
    w.table(b"/Size 11 /Root 1 0 R /Info 3 0 R /Encrypt 4 0 R /ID [<%s> <%s>]" % ((oid.hex().encode(),) * 2))
    yield "encrypted.pdf", bytes(w.out)

    # The first object is the linearization dictionary; /L is the file's
    # length, which an update afterwards no longer matches.
    def linearized(length, update):
        w = Writer(b"%PDF-1.6\n")
        w.object(9, b"<< /Linearized 1 /L %08d /N 1 /T 0 /H [0 0] /O 10 /E 0 >>" % length)
        w.object(1, CATALOG), w.object(2, pages(1)), page_objects(w, 1)
        w.table(b"/Size 11 /Root 1 0 R")
        size = len(w.out)
        if update:
            w.object(3, b"<< /Title (Updated) >>")
            w.table(b"/Size 11 /Root 1 0 R /Info 3 0 R")
        return bytes(w.out), size

    for name, update in (("linearized.pdf", False), ("linearized_then_updated.pdf", True)):
        yield name, linearized(linearized(0, update)[1], update)[0]

    w = Writer()
    w.object(1, CATALOG), w.object(2, pages(2)), page_objects(w, 2)
    w.out += b"9 0 obj << /Length 6000000 >> stream\n" + b"x" * 6000000 + b"\nendstream endobj\n"
    w.table(b"/Size 12 /Root 1 0 R")
    yield "large_xref_past_4mib.pdf", bytes(w.out)

    w = Writer()
    w.object(1, CATALOG), w.object(2, pages(2)), page_objects(w, 2)
    w.table(b"/Size 12 /Root 1 0 R")
    yield "broken_startxref.pdf", bytes(w.out).replace(b"startxref\n", b"startxref\n7")


def quorvath(cli, paths):
    out = subprocess.run([cli, "--json", "-", *paths], capture_output=True, check=True).stdout
    rows = {}
    for line in out.decode().splitlines():
        r = json.loads(line)
        rows[os.path.realpath(r["path"])] = r.get("metadata", {})
    return rows


def exiftool(paths):
    out = subprocess.run(["exiftool", "-j", "-n", "-PDFVersion", "-Linearized", "-Encryption", "-PageCount", *paths],
                         capture_output=True).stdout
    return {os.path.realpath(r["SourceFile"]): r for r in json.loads(out or b"[]")}


def main():
    cli, outdir, given = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(outdir, exist_ok=True)
    paths = []
    for name, data in files():
        p = os.path.join(outdir, name)
        with open(p, "wb") as f:
            f.write(data)
        paths.append(p)
    paths += given
    ours, theirs = quorvath(cli, paths), exiftool(paths)
    fields = (("PDF Version", "PDFVersion", str), ("Linearized", "Linearized", lambda v: "Yes" if v else "No"),
              ("Encrypted", "Encryption", lambda v: "Yes"), ("Page Count", "PageCount", str))
    agree = total = 0
    for p in paths:
        o, t = ours.get(os.path.realpath(p), {}), theirs.get(os.path.realpath(p), {})
        for key, tag, conv in fields:
            mine = o.get(key)
            ref = conv(t[tag]) if tag in t else None
            if key == "Encrypted" and ref is None and mine == "No":
                ref = "No"  # exiftool names the encryption only when there is one
            total += 1
            if mine == ref:
                agree += 1
            else:
                print(f"{os.path.basename(p)}: {key}: ours {mine!r}, exiftool {ref!r}")
    print(f"agreement: {agree} of {total} values over {len(paths)} files")


if __name__ == "__main__":
    main()
