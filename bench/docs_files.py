#!/usr/bin/env python3
"""Makes real legacy Office, OpenDocument, RTF and EPUB files with Debian's
tools, for the agreement table (bench/docs_agreement.py) and the cost bench.

  bench/docs_files.py DIR

Flat OpenDocument sources written here carry the metadata; LibreOffice in
headless mode converts each to .odt/.ods/.odp, .doc/.xls/.ppt, .rtf and
.docx/.xlsx/.pptx; pandoc writes EPUB 2 and 3 books with a cover, and .docx
and .odt documents (its RTF carries no information group, so none is made).
--big also makes big.doc: a Word 97 document of some 100 MB (a picture of
noise in its Data stream), for the cost bench. Nothing is committed: the
files are made again on each run."""
import os
import subprocess
import sys
from xml.sax.saxutils import escape

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" '
      'xmlns:dc="http://purl.org/dc/elements/1.1/" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink"')

PEOPLE = [
    ("Quarterly report", "Ada Lovelace", "Charles Babbage", "Finance", "figures", "Numbers for Q3"),
    ("Caf\u00e9 menu r\u00e9vis\u00e9", "Ren\u00e9e Dupr\u00e9", "J\u00fcrgen M\u00fcller", "Men\u00fc", "caf\u00e9",
     "Pr\u00eat \u00e0 servir"),
    ("Plan 2024", "Grace Hopper", "Alan Turing", "Planning", "plan", "The plan for next year"),
    ("Minutes", "Edsger Dijkstra", "Barbara Liskov", "Meetings", "minutes", "Weekly meeting"),
    ("Notes \u00e9t\u00e9", "Fran\u00e7oise Sagan", "Zo\u00eb Saldana", "Notes", "notes", "Summer \u00a3 notes"),
    ("Budget", "Donald Knuth", "Leslie Lamport", "Money", "budget", "Budget lines"),
]

BODIES = {
    "text": '<office:text>{}</office:text>',
    "spreadsheet": '<office:spreadsheet><table:table table:name="Sheet1">{}</table:table></office:spreadsheet>',
    "presentation": '<office:presentation>{}</office:presentation>',
}


def body(kind, n):
    if kind == "text":
        return "".join(f"<text:p>Paragraph {i} with some words in it.</text:p>" for i in range(n * 3 + 2))
    if kind == "spreadsheet":
        return "".join(f'<table:table-row><table:table-cell><text:p>{i}</text:p></table:table-cell></table:table-row>'
                       for i in range(n + 2))
    return "".join(f'<draw:page draw:name="p{i}"><draw:frame svg:x="1cm" svg:y="1cm" svg:width="10cm" svg:height="2cm">'
                   f'<draw:text-box><text:p>Slide {i}</text:p></draw:text-box></draw:frame></draw:page>'
                   for i in range(n + 1))


def flat(kind, i):
    title, author, editor, subject, keyword, desc = PEOPLE[i]
    meta = (f"<dc:title>{escape(title)}</dc:title><dc:subject>{escape(subject)}</dc:subject>"
            f"<dc:description>{escape(desc)}</dc:description><meta:keyword>{escape(keyword)}</meta:keyword>"
            f"<meta:keyword>second</meta:keyword><meta:initial-creator>{escape(author)}</meta:initial-creator>"
            f"<dc:creator>{escape(editor)}</dc:creator><meta:creation-date>2021-0{i + 1}-0{i + 2}T10:1{i}:00</meta:creation-date>"
            f"<dc:date>2023-0{i + 1}-1{i}T08:30:4{i}</dc:date><meta:editing-cycles>{i + 2}</meta:editing-cycles>"
            f"<meta:editing-duration>PT{i}H{i + 3}M{i}S</meta:editing-duration>"
            f'<meta:user-defined meta:name="Project">Apollo {i}</meta:user-defined>')
    return (f'<?xml version="1.0" encoding="UTF-8"?><office:document {NS} office:version="1.3" '
            f'office:mimetype="application/vnd.oasis.opendocument.{kind}"><office:meta>{meta}</office:meta>'
            f'<office:body>{BODIES[kind].format(body(kind, i))}</office:body></office:document>')


def run(cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def main():
    out = os.path.abspath(sys.argv[1])
    big = "--big" in sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    src = os.path.join(out, "src")
    os.makedirs(src, exist_ok=True)
    targets = {"text": ["odt", "doc", "rtf", "docx"], "spreadsheet": ["ods", "xls", "xlsx"],
               "presentation": ["odp", "ppt", "pptx"]}
    ext = {"text": "fodt", "spreadsheet": "fods", "presentation": "fodp"}
    profile = "file://" + os.path.join(out, "lo-profile")
    for kind, formats in targets.items():
        sources = []
        for i in range(len(PEOPLE)):
            path = os.path.join(src, f"{kind}{i}.{ext[kind]}")
            with open(path, "w", encoding="utf-8") as f:
                f.write(flat(kind, i))
            sources.append(path)
        for fmt in formats:
            run(["soffice", f"-env:UserInstallation={profile}", "--headless", "--convert-to", fmt, "--outdir", out]
                + sources)
    cover = os.path.join(src, "cover.png")
    run(["convert", "-size", "200x300", "gradient:blue-white", cover])
    for i, (title, author, _, subject, keyword, desc) in enumerate(PEOPLE[:4]):
        md = os.path.join(src, f"book{i}.md")
        with open(md, "w", encoding="utf-8") as f:
            f.write(f"# Chapter one\n\nText of book {i}.\n")
        for version in ("epub2", "epub3"):
            run(["pandoc", md, "-o", os.path.join(out, f"book{i}-{version}.epub"), "-t", version,
                 "--epub-cover-image", cover, "-M", f"title={title}", "-M", f"author={author}",
                 "-M", f"subject={subject}", "-M", f"description={desc}", "-M", "lang=en-GB",
                 "-M", f"publisher=Press {i}", "-M", f"rights=CC BY {i}", "-M", f"date=2022-0{i + 1}-15"])
        for fmt in ("docx", "odt"):
            run(["pandoc", md, "-s", "-o", os.path.join(out, f"pandoc{i}.{fmt}"), "-M", f"title={title}",
                 "-M", f"author={author}", "-M", f"subject={subject}", "-M", f"description={desc}",
                 "-M", f"keywords={keyword}", "-M", "lang=en-GB"])
    if big:
        noise = os.path.join(src, "noise.bmp")
        run(["convert", "-size", "5800x5800", "xc:", "+noise", "Random", "-type", "TrueColor", noise])
        md = os.path.join(src, "big.md")
        with open(md, "w", encoding="utf-8") as f:
            f.write(f"# Big\n\n![noise]({noise})\n")
        odt = os.path.join(src, "big.odt")
        run(["pandoc", md, "-s", "-o", odt, "-M", "title=Big document", "-M", "author=Ada Lovelace"])
        run(["soffice", f"-env:UserInstallation={profile}", "--headless", "--convert-to", "doc", "--outdir", out,
             odt])


if __name__ == "__main__":
    main()
