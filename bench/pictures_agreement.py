#!/usr/bin/env python3
"""Makes WebP, GIF, BMP, ICO, PSD and SVG files with Debian's tools and
compares the readable reading with exiftool's, field by field.

  bench/pictures_agreement.py build/native/quorvath-cli [WORKDIR]

Needs ImageMagick (convert), libwebp's tools (cwebp, img2webp, webpmux) and
exiftool (libimage-exiftool-perl). Prints, per field, how many of exiftool's
values the readable reading gives and how many of those agree, then every
difference.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

# exiftool's tag -> the readable key, per format (None: for every format).
FIELDS = [
    ("ImageWidth", "Image Width", None),
    ("ImageHeight", "Image Height", None),
    ("Make", "Camera Make", None),
    ("Model", "Camera Model", None),
    ("DateTimeOriginal", "DateTime Original", None),
    ("Artist", "Artist", None),
    ("FrameCount", "Frame Count", "GIF"),
    ("Duration", "Duration", "GIF"),
    ("Comment", "Comment", "GIF"),
    ("BitsPerPixel", "Bit Depth", "GIF"),
    ("BMPVersion", "BMP Version", "BMP"),
    ("BitDepth", "Bit Depth", "BMP"),
    ("Compression", "Compression", "BMP"),
    ("ImageCount", "Image Count", "ICO"),
    ("BitsPerPixel", "Bit Depth", "ICO"),
    ("NumChannels", "Channels", "PSD"),
    ("BitDepth", "Bit Depth", "PSD"),
    ("ColorMode", "Color Mode", "PSD"),
    ("SVGVersion", "SVG Version", "SVG"),
    ("ViewBox", "View Box", "SVG"),
    ("Title", "Title", "SVG"),
    ("Desc", "Description", "SVG"),
]


def run(*cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def make_files(d):
    j = lambda n: os.path.join(d, n)
    run("convert", "-size", "320x200", "gradient:red-blue", j("src.png"))
    run("convert", "-size", "320x200", "gradient:green-yellow", j("src2.png"))
    run("convert", j("src.png"), "-quality", "80", j("src.jpg"))
    run("exiftool", "-q", "-overwrite_original", "-Make=Canon", "-Model=EOS R5", "-Artist=Jörg Müller",
        "-DateTimeOriginal=2024:05:06 07:08:09", j("src.jpg"))
    with open(j("exif.bin"), "wb") as f:
        f.write(subprocess.run(["exiftool", "-b", "-Exif", j("src.jpg")], check=True, capture_output=True).stdout)
    run("cwebp", "-quiet", "-q", "75", j("src.png"), "-o", j("lossy.webp"))
    run("cwebp", "-quiet", "-lossless", j("src.png"), "-o", j("lossless.webp"))
    run("cwebp", "-quiet", "-alpha_q", "50", "-q", "60", j("src.png"), "-o", j("alpha.webp"))
    run("webpmux", "-set", "exif", j("exif.bin"), j("lossy.webp"), "-o", j("exif.webp"))
    run("img2webp", "-o", j("anim.webp"), "-d", "100", j("src.png"), "-d", "150", j("src2.png"))
    run("convert", j("src.png"), j("still.gif"))
    run("exiftool", "-q", "-overwrite_original", "-Comment=Made for the comparison", j("still.gif"))
    run("convert", "-delay", "10", j("src.png"), "-delay", "25", j("src2.png"), "-delay", "5", j("src.png"),
        "-loop", "0", j("anim.gif"))
    run("convert", j("src.png"), "-colors", "16", j("small.gif"))
    run("convert", j("src.png"), j("v5.bmp"))
    run("convert", j("src.png"), "BMP3:" + j("v3.bmp"))
    run("convert", j("src.png"), "BMP2:" + j("os2.bmp"))
    run("convert", j("src.png"), "-colors", "16", "-type", "palette", "BMP3:" + j("rle.bmp"))
    run("convert", j("src.png"), "-define", "icon:auto-resize=256,64,32,16", j("multi.ico"))
    run("convert", j("src.png"), "-resize", "32x32", j("one.ico"))
    run("convert", j("src.png"), j("rgb.psd"))
    run("convert", j("src.png"), "-colorspace", "cmyk", "-depth", "8", j("cmyk.psd"))
    run("convert", j("src.png"), "-colorspace", "gray", j("gray.psd"))
    run("exiftool", "-q", "-overwrite_original", "-Make=Nikon", "-Model=Z 8", j("rgb.psd"))
    with open(j("plan.svg"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" version="1.1" '
                'width="210mm" height="297mm" viewBox="0 0 210 297">\n  <title>Floor plan</title>\n'
                '  <desc>Ground floor</desc>\n  <rect width="10" height="10"/>\n</svg>\n')
    with open(j("icon.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><circle r="4"/></svg>\n')
    for n in ("src.png", "src2.png", "src.jpg", "exif.bin"):
        os.remove(j(n))


def main():
    cli = os.path.abspath(sys.argv[1])
    d = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="pictures-agreement-")
    os.makedirs(d, exist_ok=True)
    make_files(d)
    files = sorted(os.path.join(d, n) for n in os.listdir(d))
    ours = {}
    for line in subprocess.run([cli, "--json", "-"] + files, check=True, capture_output=True, text=True).stdout.splitlines():
        rec = json.loads(line)
        ours[rec["path"]] = rec["metadata"]
    theirs = {r["SourceFile"]: r for r in json.loads(subprocess.run(["exiftool", "-j", "-n", "-G0"] + files,
                                                                    capture_output=True, text=True).stdout or "[]")}
    printed = {r["SourceFile"]: r for r in json.loads(subprocess.run(["exiftool", "-j"] + files,
                                                                     capture_output=True, text=True).stdout or "[]")}
    tally = {}
    differences = []
    for path in files:
        ref = printed.get(path, {})
        kind = ref.get("FileType", "")
        mine = ours.get(path, {})
        for tag, key, only in FIELDS:
            if only and only != kind:
                continue
            if tag not in ref:
                continue
            want = str(ref[tag])
            t = tally.setdefault((kind, tag), [0, 0, 0])
            t[0] += 1
            if key in mine:
                t[1] += 1
                if mine[key] == want:
                    t[2] += 1
                else:
                    differences.append(f"{os.path.basename(path)} {tag}: exiftool {want!r}, ours {mine[key]!r}")
            else:
                differences.append(f"{os.path.basename(path)} {tag}: exiftool {want!r}, ours missing")
    print(f"{'format':6} {'exiftool tag':18} {'values':>6} {'given':>6} {'agree':>6}")
    total = [0, 0, 0]
    for (kind, tag), (n, given, agree) in sorted(tally.items()):
        print(f"{kind:6} {tag:18} {n:6} {given:6} {agree:6}")
        total = [a + b for a, b in zip(total, (n, given, agree))]
    n, given, agree = total
    print(f"all: {n} values, {given} given ({100 * given / max(n, 1):.1f} %), "
          f"{agree} agreeing ({100 * agree / max(given, 1):.1f} % of those given)")
    for line in differences:
        print("  " + line)
    if len(sys.argv) <= 2:
        shutil.rmtree(d)


if __name__ == "__main__":
    main()
