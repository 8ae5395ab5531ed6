#!/usr/bin/env python3
"""Photo metadata against exiftool: makes real files with ImageMagick and
exiftool's writer, reads them with quorvath-cli (--json, the readable
reading) and with `exiftool -j -G`, and prints per field the share of
exiftool's values we give and the share of those that agree.

    bench/photo_agreement.py CLI [WORKDIR] [--show]

Files are made in WORKDIR (a fresh temporary folder by default) and never
committed. --show prints every value that is missing or differs.
"""
import json
import os
import subprocess
import sys
import tempfile

FIELDS = [
    # our key, exiftool tags in the order our reading prefers them
    ("Camera Make", ["EXIF:Make", "XMP:Make"]),
    ("Camera Model", ["EXIF:Model", "XMP:Model"]),
    ("Orientation", ["EXIF:Orientation", "XMP:Orientation"]),
    ("Software", ["EXIF:Software", "XMP:CreatorTool"]),
    ("Date Modified", ["Composite:SubSecModifyDate", "EXIF:ModifyDate"]),
    ("DateTime Original", ["Composite:SubSecDateTimeOriginal", "EXIF:DateTimeOriginal", "XMP:DateTimeOriginal"]),
    ("DateTime Digitized", ["Composite:SubSecCreateDate", "EXIF:CreateDate"]),
    ("Create Date", ["XMP:CreateDate"]),
    ("Modify Date", ["XMP:ModifyDate"]),
    ("Date Created", ["Composite:DateTimeCreated", "IPTC:DateCreated", "XMP:DateCreated"]),
    ("Description", ["EXIF:ImageDescription", "IPTC:Caption-Abstract", "XMP:Description"]),
    ("Title", ["IPTC:ObjectName", "XMP:Title", "EXIF:XPTitle"]),
    ("Comment", ["EXIF:XPComment"]),
    ("Author", ["EXIF:XPAuthor"]),
    ("Subject", ["EXIF:XPSubject"]),
    ("Keywords", ["IPTC:Keywords", "XMP:Subject", "EXIF:XPKeywords"]),
    ("Hierarchical Subject", ["XMP:HierarchicalSubject"]),
    ("Rating", ["EXIF:Rating", "XMP:Rating"]),
    ("Artist", ["EXIF:Artist", "IPTC:By-line", "XMP:Creator"]),
    ("Copyright", ["EXIF:Copyright", "IPTC:CopyrightNotice", "XMP:Rights"]),
    ("Credit", ["IPTC:Credit"]),
    ("City", ["IPTC:City", "XMP:City"]),
    ("State", ["IPTC:Province-State", "XMP:State"]),
    ("Country", ["IPTC:Country-PrimaryLocationName", "XMP:Country"]),
    ("Location", ["IPTC:Sub-location", "XMP:Location"]),
    ("User Comment", ["EXIF:UserComment"]),
    ("Serial Number", ["EXIF:SerialNumber"]),
    ("Lens Serial Number", ["EXIF:LensSerialNumber"]),
    ("Lens Make", ["EXIF:LensMake"]),
    ("Lens Model", ["EXIF:LensModel"]),
    ("Exposure Program", ["EXIF:ExposureProgram"]),
    ("Metering Mode", ["EXIF:MeteringMode"]),
    ("Flash", ["EXIF:Flash"]),
    ("White Balance", ["EXIF:WhiteBalance"]),
    ("Exposure Bias", ["EXIF:ExposureCompensation"]),
    ("GPS Position", ["Composite:GPSPosition"]),
    ("Image Width", ["File:ImageWidth", "EXIF:ImageWidth", "PNG:ImageWidth"]),
    ("Image Height", ["File:ImageHeight", "EXIF:ImageHeight", "PNG:ImageHeight"]),
    ("Bit Depth", ["EXIF:BitsPerSample"]),
    ("Compression", ["EXIF:Compression"]),
]

EXIF_FULL = [
    "-EXIF:Make=Nikon", "-EXIF:Model=Z 6II", "-EXIF:Orientation#=6", "-EXIF:Software=Capture NX",
    "-EXIF:ModifyDate=2024:03:02 10:00:00", "-EXIF:DateTimeOriginal=2024:03:01 09:30:15",
    "-EXIF:CreateDate=2024:03:01 09:30:15", "-EXIF:OffsetTime=+01:00", "-EXIF:OffsetTimeOriginal=+01:00",
    "-EXIF:OffsetTimeDigitized=+01:00", "-EXIF:SubSecTimeOriginal=42", "-EXIF:SubSecTimeDigitized=42",
    "-EXIF:ImageDescription=Morning fog", "-EXIF:Rating=4", "-EXIF:XPTitle=Fog title",
    "-EXIF:XPComment=Fog comment", "-EXIF:XPAuthor=Jan Novák", "-EXIF:XPKeywords=fog;river",
    "-EXIF:XPSubject=Fog subject", "-EXIF:UserComment=Shot from the bridge", "-EXIF:SerialNumber=3012345",
    "-EXIF:LensSerialNumber=20011234", "-EXIF:LensMake=Nikon", "-EXIF:LensModel=NIKKOR Z 24-70mm f/4 S",
    "-EXIF:ExposureProgram#=3", "-EXIF:MeteringMode#=5", "-EXIF:Flash#=16", "-EXIF:WhiteBalance#=0",
    "-EXIF:ExposureCompensation=-0.6666667", "-EXIF:Artist=Jan Novák", "-EXIF:Copyright=(c) 2024 Jan Novák",
    "-GPSLatitude=50.0875", "-GPSLatitudeRef=N", "-GPSLongitude=14.4213", "-GPSLongitudeRef=E",
]
XMP_FULL = [
    "-XMP-dc:Title=Charles Bridge", "-XMP-dc:Description=Statues in the fog", "-XMP-dc:Creator=Eva Dvořák",
    "-XMP-dc:Creator=Petr Kos", "-XMP-dc:Subject=bridge", "-XMP-dc:Subject=statue", "-XMP-dc:Subject=Praha",
    "-XMP-dc:Rights=CC BY-SA 4.0", "-XMP-xmp:Rating=5", "-XMP-xmp:CreatorTool=darktable 4.6.1",
    "-XMP-xmp:CreateDate=2023:11:05 07:12:30+01:00", "-XMP-xmp:ModifyDate=2023:11:06 20:00:00+01:00",
    "-XMP-photoshop:City=Praha", "-XMP-photoshop:State=Hlavní město Praha", "-XMP-photoshop:Country=Czechia",
    "-XMP-photoshop:DateCreated=2023:11:05 07:12:30+01:00", "-XMP-iptcCore:Location=Malá Strana",
    "-XMP-lr:HierarchicalSubject=Places|Praha", "-XMP-lr:HierarchicalSubject=Things|bridge",
    "-XMP-exif:DateTimeOriginal=2023:11:05 07:12:30", "-XMP-exif:GPSLatitude=50.0865 N",
    "-XMP-exif:GPSLongitude=14.4114 E", "-XMP-tiff:Make=Fujifilm", "-XMP-tiff:Model=X-T5",
    "-XMP-tiff:Orientation#=1",
]
IPTC_FULL = [
    "-IPTC:ObjectName=Harbour", "-IPTC:Caption-Abstract=Boats at dusk", "-IPTC:Keywords=sea",
    "-IPTC:Keywords=boats", "-IPTC:Keywords=Bergen", "-IPTC:By-line=Ingrid Ødegård", "-IPTC:Credit=Fjord Agency",
    "-IPTC:CopyrightNotice=(c) Ingrid Ødegård", "-IPTC:City=Bergen", "-IPTC:Sub-location=Bryggen",
    "-IPTC:Province-State=Vestland", "-IPTC:Country-PrimaryLocationName=Norge", "-IPTC:DateCreated=2022:08:14",
    "-IPTC:TimeCreated=21:05:00+02:00",
]


def run(*cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, **kw)


def exiftool_write(path, args, extra=()):
    run("exiftool", "-q", "-q", "-overwrite_original", *extra, *args, path)


def make_files(work):
    files = []

    def image(name, *convert_args):
        path = os.path.join(work, name)
        run("convert", *convert_args, path)
        files.append(path)
        return path

    # JPEGs: EXIF alone, XMP alone, IPTC (UTF-8 and Latin-1), all three at once, an extended XMP packet.
    exiftool_write(image("exif_full.jpg", "-size", "320x240", "gradient:navy-white"), EXIF_FULL)
    exiftool_write(image("xmp_full.jpg", "-size", "320x240", "plasma:fractal", "-seed", "1"), XMP_FULL)
    exiftool_write(image("iptc_utf8.jpg", "-size", "200x100", "xc:teal"), IPTC_FULL + ["-IPTC:CodedCharacterSet=UTF8"])
    exiftool_write(image("iptc_latin.jpg", "-size", "200x100", "xc:olive"), IPTC_FULL, ["-charset", "iptc=Latin"])
    exiftool_write(image("all_three.jpg", "-size", "640x480", "gradient:red-yellow"), EXIF_FULL + IPTC_FULL + XMP_FULL
                   + ["-IPTC:CodedCharacterSet=UTF8"])
    exiftool_write(image("extended_xmp.jpg", "-size", "100x100", "xc:gray"),
                   ["-XMP-dc:Description=" + "long description " * 5000, "-XMP-xmp:Rating=2",
                    "-XMP-dc:Title=Extended"])
    exiftool_write(image("unicode_comment.jpg", "-size", "64x64", "xc:white"),
                   ["-EXIF:UserComment=Žluťoučký kůň", "-EXIF:Make=Canon", "-EXIF:Model=EOS R6",
                    "-EXIF:ExposureCompensation=+1", "-EXIF:Flash#=25", "-EXIF:ExposureProgram#=2"])
    # PNG with XMP in iTXt.
    exiftool_write(image("xmp.png", "-size", "120x80", "gradient:"), XMP_FULL[:12])
    # TIFF: ImageMagick's, big-endian, LZW, JPEG-compressed, pyramid, BigTIFF; exiftool tags in some.
    exiftool_write(image("tagged.tif", "-size", "300x200", "gradient:red-blue"), EXIF_FULL + IPTC_FULL + XMP_FULL[:6]
                   + ["-IPTC:CodedCharacterSet=UTF8"])
    image("plain.tif", "-size", "300x200", "gradient:red-blue")
    exiftool_write(image("msb_lzw.tif", "-size", "256x128", "gradient:", "-endian", "MSB", "-compress", "lzw"),
                   ["-EXIF:Make=Epson", "-EXIF:Model=Perfection V600", "-EXIF:Software=VueScan",
                    "-EXIF:ImageDescription=Scanned print"])
    image("jpeg.tif", "-size", "300x200", "gradient:", "-compress", "jpeg")
    pyramid = os.path.join(work, "pyramid.tif")
    run("convert", "-size", "512x512", "gradient:", "-compress", "lzw", "PTIF:" + pyramid)
    files.append(pyramid)
    bigtiff = os.path.join(work, "big.tif")
    run("convert", "-size", "400x300", "gradient:green-white", "-compress", "zip", "TIFF64:" + bigtiff)
    files.append(bigtiff)
    # A DNG: exiftool marks an ImageMagick TIFF with DNGVersion and a camera's tags (no tool here makes a real one).
    dng = os.path.join(work, "marked.dng")
    run("convert", "-size", "300x200", "gradient:gray-white", "TIFF:" + dng)
    files.append(dng)
    exiftool_write(dng, ["-DNGVersion=1 4 0 0", "-EXIF:Make=Pentax", "-EXIF:Model=K-3 Mark III", "-EXIF:SerialNumber=4711",
                    "-EXIF:DateTimeOriginal=2024:02:02 12:00:00", "-XMP-xmp:Rating=3", "-XMP-dc:Title=Marked raw"])
    # ImageMagick's own comment and label in a TIFF.
    image("im_comment.tif", "-size", "120x90", "xc:khaki", "-set", "comment", "A scanned letter", "-set", "label",
          "letter")
    # PNG with EXIF in eXIf (XP tags too) beside XMP.
    exiftool_write(image("exif_xmp.png", "-size", "160x90", "gradient:blue-white"), EXIF_FULL + XMP_FULL[:10])
    # WebP (libwebp's cwebp), GIF and PSD (ImageMagick) with exiftool's XMP, EXIF and IPTC where each may hold them.
    png = os.path.join(work, "src.png")
    run("convert", "-size", "200x150", "plasma:fractal", "-seed", "2", png)
    webp = os.path.join(work, "tagged.webp")
    run("cwebp", "-quiet", "-metadata", "all", png, "-o", webp)
    exiftool_write(webp, EXIF_FULL[:12] + XMP_FULL)
    files.append(webp)
    lossless = os.path.join(work, "lossless.webp")
    run("cwebp", "-quiet", "-lossless", png, "-o", lossless)
    exiftool_write(lossless, XMP_FULL[:8])
    files.append(lossless)
    exiftool_write(image("tagged.gif", "-size", "120x80", "gradient:orange-black"), XMP_FULL)
    exiftool_write(image("tagged.psd", "-size", "200x150", "gradient:purple-white"), EXIF_FULL + IPTC_FULL + XMP_FULL
                   + ["-IPTC:CodedCharacterSet=UTF8"])
    # An .xmp sidecar written by exiftool from the XMP JPEG.
    sidecar = os.path.join(work, "xmp_full.xmp")
    run("exiftool", "-q", "-q", "-o", sidecar, "-tagsFromFile", os.path.join(work, "xmp_full.jpg"), "-xmp:all")
    files.append(sidecar)
    os.remove(png)
    return [f for f in files if os.path.exists(f)]


def as_text(v):
    if isinstance(v, list):
        return "; ".join(as_text(x) for x in v)
    if isinstance(v, float) and v.is_integer():
        return str(int(v))
    return str(v)


def normalise(key, v):
    v = v.strip()
    if key == "Bit Depth":
        return v.split()[0]
    if key == "Keywords":
        # XP keywords are one text that Windows splits at ";".
        return "; ".join(p.strip() for p in v.split(";") if p.strip())
    return v


def gps_agrees(ours, theirs):
    try:
        a = [float(x) for x in ours.replace(",", " ").split()]
        b = [float(x) for x in theirs.replace(",", " ").split()]
    except ValueError:
        return False
    return len(a) == 2 and len(b) == 2 and all(abs(x - y) < 1e-5 for x, y in zip(a, b))


def short(v, n=70):
    return repr(v if len(v) <= n else v[:n] + f"... ({len(v)} characters)")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    show = "--show" in sys.argv
    if not args:
        sys.exit(__doc__)
    cli = os.path.abspath(args[0])
    work = args[1] if len(args) > 1 else tempfile.mkdtemp(prefix="photo-agreement-")
    os.makedirs(work, exist_ok=True)
    files = make_files(work)

    ours = {}
    out = run(cli, "--json", "-", *files).stdout.decode()
    for line in out.splitlines():
        rec = json.loads(line)
        ours[rec["path"]] = rec.get("metadata", {})
    theirs = {r["SourceFile"]: r for r in json.loads(run("exiftool", "-j", "-G", *files).stdout)}
    numeric = {r["SourceFile"]: r for r in json.loads(run("exiftool", "-j", "-G", "-n", *files).stdout)}

    print(f"{len(files)} files in {work}")
    print(f"{'field':22} {'exiftool':>8} {'given':>7} {'agree':>7}")
    total_expected = total_given = total_agree = 0
    notes = []
    for key, tags in FIELDS:
        expected = given = agree = 0
        for f in files:
            t = theirs.get(f, {})
            tag = next((x for x in tags if x in t), None)
            if tag is None:
                continue
            expected += 1
            mine = ours.get(f, {}).get(key)
            want = normalise(key, as_text(t[tag]))
            if mine is None:
                notes.append(f"  missing {key} in {os.path.basename(f)}: exiftool {tag} = {short(want)}")
                continue
            given += 1
            if key == "GPS Position":
                ok = gps_agrees(mine, as_text(numeric[f].get(tag, "")))
            else:
                ok = normalise(key, mine) == want
            if ok:
                agree += 1
            else:
                notes.append(f"  differs {key} in {os.path.basename(f)}: ours {short(mine)}, exiftool {tag} {short(want)}")
        if expected == 0:
            continue
        total_expected += expected
        total_given += given
        total_agree += agree
        agree_share = f"{100 * agree / given:.0f} %" if given else "-"
        print(f"{key:22} {expected:8} {100 * given / expected:5.0f} % {agree_share:>7}")
    print(f"{'all fields':22} {total_expected:8} {100 * total_given / total_expected:5.1f} % "
          f"{100 * total_agree / max(total_given, 1):5.1f} %")
    if show:
        print("\n".join(notes))


if __name__ == "__main__":
    main()
