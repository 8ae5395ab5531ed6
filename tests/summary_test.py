#!/usr/bin/env python3
"""quorvath-cli --summary against a summary computed here, independently, from
the same run's JSON Lines records.

    summary_test.py QUORVATH_CLI
"""
import datetime
import json
import re
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

CLI = None

PEOPLE = ["Author", "Artist", "Album Artist", "Composer", "Last Modified By", "Copyright"]
SOFTWARE = ["Software", "Creator", "Producer", "Application"]
DATES = ["DateTime Original", "Date Modified", "CreationDate", "ModDate", "Created", "Modified"]


def exif_jpeg(tags):
    """A JPEG whose APP1 holds a little-endian IFD0 of ASCII tags."""
    entries, data = [], b""
    base = 8 + 2 + 12 * len(tags) + 4
    for tag, text in sorted(tags.items()):
        value = text.encode() + b"\0"
        if len(value) <= 4:
            entries.append(struct.pack("<HHI", tag, 2, len(value)) + value.ljust(4, b"\0"))
        else:
            entries.append(struct.pack("<HHII", tag, 2, len(value), base + len(data)))
            data += value
    tiff = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(tags)) + b"".join(entries) + b"\0\0\0\0" + data
    app1 = b"Exif\0\0" + tiff
    return b"\xff\xd8" + b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + b"\xff\xd9"


def pdf(entries):
    info = " ".join("/%s (%s)" % kv for kv in entries.items())
    return ("%%PDF-1.4\n1 0 obj\n<< %s >>\nendobj\ntrailer\n<< /Info 1 0 R >>\n%%%%EOF\n" % info).encode()


def id3_mp3(frames):
    body = b""
    for fid, text in frames.items():
        payload = b"\x03" + text.encode()
        body += fid.encode() + struct.pack(">I", len(payload)) + b"\0\0" + payload
    size = len(body)
    synchsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    return b"ID3\x04\x00\x00" + synchsafe + body + b"\xff\xfb\x90\x00" + b"\0" * 413


def docx(path, core, app):
    ns = ('xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
          'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"')
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("docProps/core.xml", "<cp:coreProperties %s>%s</cp:coreProperties>" % (ns, core))
        z.writestr("docProps/app.xml", "<Properties>%s</Properties>" % app)


def instant(text):
    """Seconds for ordering, or None: a full calendar date, optional time and offset."""
    m = re.fullmatch(r"(\d{4})([-:])(\d\d)\2(\d\d)(?:[ T](\d\d):(\d\d)(?::(\d\d)(?:\.\d*)?)?)? ?"
                     r"(Z|[+-]\d\d(?::?\d\d)?)?", text)
    if not m:
        return None
    y, mo, d = int(m.group(1)), int(m.group(3)), int(m.group(4))
    h, mi, s = int(m.group(5) or 0), int(m.group(6) or 0), int(m.group(7) or 0)
    try:
        days = (datetime.date(y, mo, d) - datetime.date(1970, 1, 1)).days  # year 0 is not in these fixtures
    except ValueError:
        return None
    if h > 23 or mi > 59 or s > 60:
        return None
    t = days * 86400 + h * 3600 + mi * 60 + s
    off = m.group(8)
    if off and off != "Z":
        sign = -1 if off[0] == "-" else 1
        digits = off[1:].replace(":", "")
        oh, om = int(digits[:2]), int(digits[2:4] or 0)
        if oh > 23 or om > 59:
            return None
        t -= sign * (oh * 3600 + om * 60)
    return t


def summarize(records):
    groups = {g: {} for g in ("People", "Software", "Devices", "Places")}
    earliest = latest = None
    for rec in records:
        md = rec["metadata"]
        held = {g: {} for g in groups}
        for key, value in md.items():
            value = value.strip()
            if not value:
                continue
            group = ("People" if key in PEOPLE else "Software" if key in SOFTWARE else
                     "Devices" if key == "Lens Model" else "Places" if key == "GPS Position" else None)
            if group:
                held[group].setdefault(value, set()).add(key)
        make, model = md.get("Camera Make", "").strip(), md.get("Camera Model", "").strip()
        if make or model:
            keys = held["Devices"].setdefault(" ".join(v for v in (make, model) if v), set())
            keys.update(k for k, v in (("Camera Make", make), ("Camera Model", model)) if v)
        for g, values in held.items():
            for value, keys in values.items():
                entry = groups[g].setdefault(value, [set(), 0])
                entry[0] |= keys
                entry[1] += 1
        for key in DATES:
            value = md.get(key, "").strip()
            t = instant(value) if value else None
            if t is None:
                continue
            mark = {"value": value, "key": key, "path": rec["path"]}
            if earliest is None or t < earliest[0]:
                earliest = (t, mark)
            if latest is None or t > latest[0]:
                latest = (t, mark)
    out = {"files": len(records), "groups": {}, "dates": {}}
    for g, values in groups.items():
        ordered = sorted(values.items(), key=lambda kv: (-kv[1][1], kv[0].encode()))
        out["groups"][g] = [{"value": v, "keys": sorted(k, key=str.encode), "files": n} for v, (k, n) in ordered]
    if earliest:
        out["dates"] = {"earliest": earliest[1], "latest": latest[1]}
    return out


class Summary(unittest.TestCase):
    def test_summary_equals_one_computed_from_the_json_records(self):
        with tempfile.TemporaryDirectory() as d:
            files = {
                "a.jpg": exif_jpeg({0x010F: "Canon", 0x0110: "EOS 5D", 0x0131: "GIMP 2.10",
                                    0x9003: "2019:07:04 12:00:00"}),
                "b.jpg": exif_jpeg({0x0110: "iPhone 12", 0x0131: " GIMP 2.10 ", 0x0132: "0000:00:00 00:00:00"}),
                "c.pdf": pdf({"Author": "Ann Lee", "Creator": "Writer", "Producer": "Writer",
                              "CreationDate": "D:20240101000000+01'00'"}),
                "d.mp3": id3_mp3({"TPE1": "Ann Lee", "TCOM": "Bob", "TPE2": "  "}),
                "e.txt": b"nothing to see",
            }
            for name, data in files.items():
                with open(os.path.join(d, name), "wb") as f:
                    f.write(data)
            docx(os.path.join(d, "f.docx"),
                 "<dc:creator>Bob</dc:creator><cp:lastModifiedBy>ann lee</cp:lastModifiedBy>"
                 "<dcterms:created>2023-12-31T23:30:00Z</dcterms:created>"
                 "<dcterms:modified>not a date</dcterms:modified>",
                 "<Application>Writer</Application>")
            jsonl, summary = os.path.join(d, "out.jsonl"), os.path.join(d, "summary.json")
            subprocess.run([CLI, "--json", jsonl, "--summary", summary, d], check=True, timeout=60,
                           stderr=subprocess.DEVNULL)
            with open(jsonl, encoding="utf-8") as f:
                records = [json.loads(line) for line in f]
            with open(summary, encoding="utf-8") as f:
                text = f.read()
            got = json.loads(text)
            self.assertEqual(got, summarize(records))
            # The fixtures reach every group and both dates.
            for group in ("People", "Software", "Devices"):
                self.assertTrue(got["groups"][group], group)
            self.assertEqual(got["dates"]["earliest"]["key"], "DateTime Original")
            self.assertEqual(got["dates"]["latest"]["key"], "Created")
            self.assertTrue(text.endswith("}\n"))

    def test_summary_to_standard_output_and_usage(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "x.txt"), "wb") as f:
                f.write(b"x")
            out = subprocess.run([CLI, "--summary", "-", d], capture_output=True, timeout=60)
            self.assertEqual(out.returncode, 0)
            self.assertEqual(json.loads(out.stdout)["files"], 1)
            # Nothing else goes to standard output when the summary does.
            self.assertEqual(out.stdout.count(b"\n"), 1)
            same = subprocess.run([CLI, "--summary", "-", "--txt", "-", d], capture_output=True, timeout=60)
            self.assertEqual(same.returncode, 2)


if __name__ == "__main__":
    CLI = sys.argv.pop(1)
    unittest.main()
