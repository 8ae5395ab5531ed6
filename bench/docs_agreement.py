#!/usr/bin/env python3
"""Agreement of quorvath-cli's readable reading with exiftool's on documents.

  bench/docs_agreement.py CLI DIR [--list]

For each legacy Office, OpenDocument, OOXML, RTF and EPUB file under DIR
(bench/docs_files.py makes a set), each field of the table below that
exiftool gives counts once: given when our readable reading has the key,
agreeing when the two values are the same after the forms are made alike
(dates to YYYY-MM-DDTHH:MM:SS, editing times to seconds, keyword lists to
their words). Prints a line per field and the totals; --list shows every
value that is missing or differs.
"""
import collections
import json
import os
import re
import subprocess
import sys

FAMILIES = {".doc": "ole2", ".xls": "ole2", ".ppt": "ole2", ".dot": "ole2", ".odt": "odf", ".ods": "odf",
            ".odp": "odf", ".odg": "odf", ".docx": "ooxml", ".xlsx": "ooxml", ".pptx": "ooxml", ".rtf": "rtf",
            ".epub": "epub"}

# Our key: exiftool's tag (group:name, or name in any group but MS-DOC) per family.
COMMON = {"Title": "Title", "Subject": "Subject"}
FIELDS = {
    "ole2": dict(COMMON, **{
        "Author": "FlashPix:Author", "Keywords": "FlashPix:Keywords", "Description": "FlashPix:Comments",
        "Last Modified By": "FlashPix:LastModifiedBy", "Revision": "FlashPix:RevisionNumber",
        "Editing Time": "FlashPix:TotalEditTime", "Created": "FlashPix:CreateDate",
        "Modified": "FlashPix:ModifyDate", "Last Printed": "FlashPix:LastPrinted", "Template": "FlashPix:Template",
        "Application": "FlashPix:Software", "Security": "FlashPix:Security", "Category": "FlashPix:Category",
        "Manager": "FlashPix:Manager", "Company": "FlashPix:Company", "Slides": "FlashPix:Slides",
        "Notes": "FlashPix:Notes", "Hidden Slides": "FlashPix:HiddenSlides",
        # Word keeps these in its own stream as well; exiftool reads them there.
        "Pages": "Pages", "Words": "Words", "Characters": "Characters", "Lines": "Lines",
        "Paragraphs": "Paragraphs"}),
    "odf": dict(COMMON, **{
        "Description": "Description", "Keywords": "Keyword", "Author": "Initial-creator",
        "Last Modified By": "XMP-dc:Creator", "Created": "Creation-date", "Modified": "XMP-dc:Date",
        "Revision": "Editing-cycles", "Editing Time": "Editing-duration", "Application": "Generator",
        "Pages": "Document-statisticPage-count", "Tables": "Document-statisticTable-count",
        "Images": "Document-statisticImage-count", "Objects": "Document-statisticObject-count",
        "Paragraphs": "Document-statisticParagraph-count", "Words": "Document-statisticWord-count",
        "Characters": "Document-statisticCharacter-count", "Cells": "Document-statisticCell-count"}),
    "ooxml": dict(COMMON, **{
        "Author": "XMP-dc:Creator", "Description": "Description", "Keywords": "Keywords",
        "Last Modified By": "LastModifiedBy", "Created": "CreateDate", "Modified": "ModifyDate",
        "Revision": "RevisionNumber", "Editing Time": "TotalEditTime", "Application": "Application",
        "Template": "Template", "Company": "Company", "Manager": "Manager", "Category": "Category",
        "Language": "Language", "Pages": "Pages", "Words": "Words", "Characters": "Characters",
        "Lines": "Lines", "Paragraphs": "Paragraphs", "Slides": "Slides", "Notes": "Notes"}),
    "rtf": dict(COMMON, **{
        "Author": "Author", "Keywords": "Keywords", "Description": "Comments", "Last Modified By": "Operator",
        "Company": "Company", "Manager": "Manager", "Category": "Category", "Created": "CreateDate",
        "Modified": "ModifyDate", "Last Printed": "LastPrinted", "Pages": "Pages", "Words": "Words",
        "Characters": "Characters", "Revision": "RevisionNumber", "Editing Time": "TotalEditTime"}),
    "epub": dict(COMMON, **{
        "Author": "Creator", "Publisher": "Publisher", "Date": "Date", "Language": "Language",
        "Identifier": "Identifier", "Description": "Description", "Rights": "Rights"}),
}
CUSTOM = {"ole2": None, "odf": "User-defined", "ooxml": None, "rtf": None}


def exiftool(paths):
    # -G1:4 names each repeated tag's further copies "GROUP:CopyN:NAME"; the
    # plain name is the value exiftool shows without -a.
    out = subprocess.run(["exiftool", "-j", "-a", "-G1:4", "-n", "-charset", "utf8"] + paths, check=True,
                         capture_output=True).stdout
    records = json.loads(out, object_pairs_hook=lambda pairs: pairs)
    result = {}
    for r in records:
        main, copies = [], []
        for k, v in r:
            parts = k.split(":")
            (copies if len(parts) == 3 else main).append((parts[0] + ":" + parts[-1], v))
        result[dict(r)["SourceFile"]] = main + copies
    return result


def ours(cli, paths):
    out = subprocess.run([cli, "--jobs", "1", "--json", "-", "--"] + paths, check=True, capture_output=True).stdout
    return {os.path.abspath(json.loads(line)["path"]): json.loads(line)["metadata"]
            for line in out.decode().splitlines()}


def lookup(pairs, tag):
    group, _, name = tag.rpartition(":")
    values = [v for k, v in pairs
              if k.split(":", 1)[-1] == name and (k.split(":")[0] == group if group else not k.startswith("MS-DOC"))]
    if not values and not group:
        values = [v for k, v in pairs if k.split(":", 1)[-1] == name]
    return values


def date(v):
    v = str(v).strip().rstrip("Z")
    m = re.match(r"(\d{4})[:-](\d\d)[:-](\d\d)(?:[ T](\d\d):(\d\d)(?::(\d\d))?)?", v)
    if not m:
        return v
    y, mo, d, h, mi, s = m.groups()
    return f"{y}-{mo}-{d}" + (f"T{h}:{mi}:{s or '00'}" if h else "")


def seconds(v, unit):
    v = str(v)
    m = re.fullmatch(r"(\d+):(\d\d):(\d\d)", v)
    if m:
        return int(m[1]) * 3600 + int(m[2]) * 60 + int(m[3])
    m = re.fullmatch(r"P(?:(\d+)D)?T?(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)(?:\.\d+)?S)?", v)
    if m and v != "P":
        d, h, mi, s = (int(x or 0) for x in m.groups())
        return ((d * 24 + h) * 60 + mi) * 60 + s
    try:
        return int(float(v)) * unit
    except ValueError:
        return v


def normal(key, family, v, theirs):
    if key in ("Created", "Modified", "Last Printed") or (key == "Date" and family == "epub"):
        return date(v)
    if key == "Editing Time":
        # exiftool gives OLE2 and RTF spans in seconds and minutes, OOXML's in minutes.
        return seconds(v, 1 if (family == "ole2" or not theirs) else 60)
    if key == "Keywords":
        return tuple(w for w in re.split(r"[;,\s]+", str(v)) if w)
    return str(v).strip()


def unset(key, v):
    return v in ("", None, 0) and key not in ("Pages", "Words", "Characters", "Lines", "Paragraphs", "Tables",
                                              "Images", "Objects", "Cells", "Slides", "Notes") or \
        str(v).startswith("0000:00:00")


def main():
    cli, top = sys.argv[1], sys.argv[2]
    show = "--list" in sys.argv
    paths = sorted(os.path.join(d, f) for d, _, fs in os.walk(top) for f in fs
                   if os.path.splitext(f)[1].lower() in FAMILIES and "lo-profile" not in d)
    theirs, mine = exiftool(paths), ours(cli, paths)
    given, agree, count = collections.Counter(), collections.Counter(), collections.Counter()
    notes = []
    for p in paths:
        family = FAMILIES[os.path.splitext(p)[1].lower()]
        pairs, m = theirs.get(p, []), mine.get(os.path.abspath(p), {})
        fields = list(FIELDS[family].items())
        # User-defined fields: exiftool names each by its own name.
        if family == "odf":
            names = lookup(pairs, "User-definedName")
            vals = lookup(pairs, "User-defined")
            extra = {f"Custom {n}": v for n, v in zip(names, vals)}
        else:
            extra = {k: v for k, v in (("Custom " + k.split(":", 1)[-1], v) for k, v in pairs
                                       if k.split(":", 1)[-1] in ("Project",))}
        values = [(key, family, lookup(pairs, tag)) for key, tag in fields] + \
            [(key, "custom", [v]) for key, v in extra.items()]
        for key, fam, found in values:
            found = [v for v in found if not unset(key, v)]
            if not found:
                continue
            label = f"{family}:{key}" if fam != "custom" else f"{family}:Custom"
            want = ("; ".join(map(str, found)) if key == "Keywords" and family == "odf" else found[0])
            count[label] += 1
            if key not in m:
                notes.append(f"missing {os.path.basename(p)} {key}: exiftool {want!r}")
                continue
            given[label] += 1
            if normal(key, family, m[key], False) == normal(key, family, want, True):
                agree[label] += 1
            else:
                notes.append(f"differs {os.path.basename(p)} {key}: ours {m[key]!r} exiftool {want!r}")
    print(f"{'field':28} {'exiftool':>8} {'given':>6} {'agree':>6}")
    for label in sorted(count):
        print(f"{label:28} {count[label]:8} {given[label]:6} {agree[label]:6}")
    n, g, a = sum(count.values()), sum(given.values()), sum(agree.values())
    print(f"{'total':28} {n:8} {g:6} {a:6}   given {100 * g / max(n, 1):.1f} %, "
          f"agreeing {100 * a / max(g, 1):.1f} % of those given, over {len(paths)} files")
    if show:
        print("\n".join(notes))


if __name__ == "__main__":
    main()
