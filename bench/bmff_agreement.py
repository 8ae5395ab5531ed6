#!/usr/bin/env python3
"""Makes real ISO base media files with Debian's tools (ffmpeg, libheif's
heif-enc, ImageMagick, exiftool's writer) and compares the readable reading
of quorvath-cli with `exiftool -j -G` field by field.

    python3 bench/bmff_agreement.py [--cli build/native/quorvath-cli] [--dir DIR] [--cr3 FILE] [EXTRA_FILE...]

For each field: how many of exiftool's values the readable reading gives,
and how many of those agree; every disagreement is listed. EXTRA_FILE adds
files made elsewhere. No Debian tool writes a raw file, so --cr3 takes a
CR3 laid out as Canon's cameras do (the seed fuzz_seeds writes as
bmff/cr3) and has exiftool's writer put a camera's EXIF and GPS into a copy.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile


def run(*cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def have_encoder(name):
    out = subprocess.run(["ffmpeg", "-hide_banner", "-encoders"], capture_output=True, text=True).stdout
    return re.search(r"\s%s\s" % re.escape(name), out) is not None


def make_files(d, cr3=None):
    made = []

    def ff(name, *args):
        path = os.path.join(d, name)
        run("ffmpeg", "-v", "error", "-y", *args, path)
        made.append(path)
        return path

    def exif(path, *tags):
        run("exiftool", "-q", "-overwrite_original", *tags, path)

    src_v = ["-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30"]
    src_a = ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"]
    when = ["-metadata", "creation_time=2024-03-04T05:06:07Z"]
    tags = ["-metadata", "title=Harbour at dusk", "-metadata", "artist=Jo Bloggs", "-metadata", "comment=Shot on a tripod",
            "-metadata", "date=2024", "-metadata", "genre=Travel"]
    ff("h264_aac_loci.mp4", *src_v, *src_a, "-t", "4", "-c:v", "libx264", "-c:a", "aac", *when, *tags,
       "-metadata", "location=+48.8584+002.2945+035.000/")
    p = ff("h264_rotated.mp4", *src_v, *src_a, "-t", "3", "-c:v", "libx264", "-c:a", "aac", *when)
    exif(p, "-Rotation=90")
    p = ff("h264_rotated270.mp4", *src_v, "-t", "2", "-c:v", "libx264", *when)
    exif(p, "-Rotation=270")
    ff("hevc_faststart.mp4", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=30000/1001", *src_a, "-t", "3",
       "-c:v", "libx265", "-tag:v", "hvc1", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", *when)
    ff("av1_opus.mp4", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", *src_a, "-t", "2", "-c:v", "libaom-av1",
       "-cpu-used", "8", "-c:a", "libopus", *when)
    ff("mpeg4_mp3.mp4", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=24", *src_a, "-t", "2", "-c:v", "mpeg4",
       "-c:a", "libmp3lame", *when)
    ff("vp9_24fps.mp4", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=24", "-t", "2", "-c:v", "libvpx-vp9",
       "-deadline", "realtime", *when)
    ff("h264_pcm_xyz.mov", *src_v, *src_a, "-t", "3", "-c:v", "libx264", "-c:a", "pcm_s16le", *when, *tags,
       "-metadata", "location=+35.6895+139.6917/")
    ff("prores_alac.mov", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", *src_a, "-t", "1", "-c:v", "prores_ks",
       "-c:a", "alac", *when)
    p = ff("iphone_keys.mov", *src_v, *src_a, "-t", "2", "-c:v", "libx264", "-c:a", "aac", *when,
           "-movflags", "use_metadata_tags",
           "-metadata", "com.apple.quicktime.make=Apple", "-metadata", "com.apple.quicktime.model=iPhone 15 Pro",
           "-metadata", "com.apple.quicktime.software=17.1",
           "-metadata", "com.apple.quicktime.location.ISO6709=+37.7749-122.4194+012.300/",
           "-metadata", "com.apple.quicktime.creationdate=2024-03-04T06:06:07+0100")
    ff("h263_aac.3gp", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=15", "-f", "lavfi", "-i",
       "sine=sample_rate=8000", "-t", "3", "-c:v", "h263", "-c:a", "aac", "-ac", "1", *when, *tags)
    p = ff("exiftool_tags.mp4", *src_v, *src_a, "-t", "2", "-c:v", "libx264", "-c:a", "aac", *when)
    exif(p, "-ItemList:Title=Written by exiftool", "-ItemList:Artist=Exif Tool", "-ItemList:Album=Writers",
         "-ItemList:Composer=P. Harvey", "-ItemList:Genre=Documentary", "-ItemList:Comment=tagged",
         "-UserData:Make=GoPro", "-UserData:Model=HERO12", "-GPSCoordinates=-33.8688, 151.2093, 58")

    ff("languages.mp4", *src_v, *src_a, "-t", "2", "-c:v", "libx264", "-c:a", "aac", *when,
       "-metadata:s:v:0", "language=fra", "-metadata:s:a:0", "language=eng")

    cover = os.path.join(d, "cover.jpg")
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=300x300", "-frames:v", "1", cover)
    cover_png = os.path.join(d, "cover.png")
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=200x200", "-frames:v", "1", cover_png)
    song = ["-metadata", "title=Night Drive", "-metadata", "artist=The Routes", "-metadata", "album_artist=Various",
            "-metadata", "album=Motorway", "-metadata", "composer=A. Writer", "-metadata", "track=3/12",
            "-metadata", "disc=1/2", "-metadata", "date=2019", "-metadata", "genre=Synthwave",
            "-metadata", "comment=Remastered"]
    src_s = ["-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100,aformat=channel_layouts=stereo"]
    ff("aac_cover.m4a", *src_s, "-i", cover, "-t", "20", "-map", "0", "-map", "1", "-c:a", "aac", "-b:a", "128k",
       "-c:v", "copy", "-disposition:v", "attached_pic", *song)
    ff("alac_png_cover.m4a", *src_s, "-i", cover_png, "-t", "35", "-map", "0", "-map", "1", "-c:a", "alac",
       "-c:v", "copy", "-disposition:v", "attached_pic", *song)
    ff("aac_long.m4a", *src_s, "-t", "95", "-c:a", "aac", "-b:a", "96k", *song)

    png = os.path.join(d, "photo.png")
    run("convert", "-size", "1024x768", "gradient:orange-navy", png)
    heic = os.path.join(d, "camera.heic")
    run("heif-enc", "-q", "60", png, "-o", heic)
    exif(heic, "-Make=Apple", "-Model=iPhone 13", "-Software=17.1", "-DateTimeOriginal=2023:05:06 07:08:09",
         "-ExposureTime=1/120", "-FNumber=1.8", "-ISO=100", "-FocalLength=5.1", "-LensModel=iPhone 13 back camera",
         "-Artist=A. Photographer", "-Copyright=(c) 2023", "-Orientation#=6",
         "-GPSLatitude=37.7749", "-GPSLatitudeRef=N", "-GPSLongitude=122.4194", "-GPSLongitudeRef=W",
         "-GPSAltitude=12.5", "-GPSAltitudeRef=0")
    made.append(heic)
    heic2 = os.path.join(d, "plain.heic")
    run("convert", png, "-resize", "640x480", heic2)
    exif(heic2, "-Make=samsung", "-Model=SM-S918B", "-DateTimeOriginal=2024:01:02 03:04:05",
         "-GPSLatitude=51.5", "-GPSLatitudeRef=N", "-GPSLongitude=0.12", "-GPSLongitudeRef=W", "-XMP:Title=Park")
    made.append(heic2)
    # A camera's JPEG carried over by libheif's encoder, EXIF (and a
    # thumbnail item) included, as HEIC and as AVIF.
    jpeg = os.path.join(d, "camera.jpg")
    run("convert", png, "-quality", "85", jpeg)
    exif(jpeg, "-Make=FUJIFILM", "-Model=X-T5", "-Software=Digital Camera X-T5 Ver1.10",
         "-DateTimeOriginal=2024:06:07 08:09:10", "-ExposureTime=1/250", "-FNumber=5.6", "-ISO=400",
         "-FocalLength=23", "-LensModel=XF23mmF1.4 R LM WR", "-Artist=Kim Lee", "-Copyright=Kim Lee 2024",
         "-GPSLatitude=35.0116", "-GPSLatitudeRef=N", "-GPSLongitude=135.7681", "-GPSLongitudeRef=E",
         "-GPSAltitude=48", "-GPSAltitudeRef=0")
    for name, extra in (("from_jpeg.heic", ["-t", "160"]), ("from_jpeg.avif", ["-A"])):
        out = os.path.join(d, name)
        run("heif-enc", "-q", "60", *extra, jpeg, "-o", out)
        made.append(out)
    if cr3:
        raw = os.path.join(d, "camera.cr3")
        shutil.copyfile(cr3, raw)
        exif(raw, "-Make=Canon", "-Model=Canon EOS R6m2", "-Software=Firmware Version 1.2.0",
             "-DateTimeOriginal=2024:08:09 10:11:12", "-ExposureTime=1/1000", "-FNumber=2.8", "-ISO=800",
             "-FocalLength=50", "-LensModel=RF50mm F1.2 L USM", "-Artist=Sam Roe", "-Copyright=Sam Roe",
             "-Orientation#=8", "-GPSLatitude=64.1466", "-GPSLatitudeRef=N", "-GPSLongitude=21.9426",
             "-GPSLongitudeRef=W", "-GPSAltitude=20", "-GPSAltitudeRef=0")
        made.append(raw)
    avif = os.path.join(d, "photo.avif")
    run("convert", png, avif)
    exif(avif, "-Make=Google", "-Model=Pixel 8", "-DateTimeOriginal=2024:02:03 04:05:06", "-ISO=50")
    made.append(avif)
    return made


def readable_of(cli, paths):
    out = subprocess.run([cli, "--json", "-", *paths], capture_output=True, text=True).stdout
    return {json.loads(line)["path"]: json.loads(line).get("metadata", {}) for line in out.splitlines()}


def exiftool_of(paths, numeric):
    args = ["exiftool", "-j", "-G", "-api", "LargeFileSupport=1"] + (["-n"] if numeric else [])
    out = subprocess.run(args + paths, capture_output=True, text=True).stdout
    return {os.path.abspath(e["SourceFile"]): e for e in json.loads(out)}


def first(e, *keys):
    for k in keys:
        if k in e and str(e[k]).strip() not in ("", "0000:00:00 00:00:00"):
            return e[k]
    return None


FILE_TYPES = {"HEIC": "HEIC image", "AVIF": "AVIF image", "MP4": "MP4 video", "MOV": "QuickTime video",
              "3GP": "3GP video", "M4A": "M4A audio", "CR3": "Canon CR3 raw"}
VIDEO = {"avc1": "H.264", "hvc1": "HEVC", "hev1": "HEVC", "av01": "AV1", "mp4v": "MPEG-4 Visual", "vp09": "VP9",
         "s263": "H.263", "apcn": "ProRes", "apch": "ProRes", "apcs": "ProRes", "apco": "ProRes", "ap4h": "ProRes"}
AUDIO = {"mp4a": "AAC", "ac-3": "AC-3", "ec-3": "E-AC-3", "alac": "ALAC", "Opus": "Opus", "fLaC": "FLAC",
         "lpcm": "PCM", "sowt": "PCM", "twos": "PCM", "samr": "AMR", ".mp3": "MP3"}


def num(s):
    m = re.search(r"-?\d+(\.\d+)?", str(s))
    return float(m.group(0)) if m else None


def close(a, b, rel=0.01, absolute=0.0):
    return a is not None and b is not None and abs(a - b) <= max(abs(b) * rel, absolute)


def kbps(v):
    return None if v is None else float(v) / 1000


def fields():
    """(field, our key, exiftool value from (printed, numeric), agreement test)."""
    eq = lambda ours, theirs: ours == str(theirs).strip()

    def size(which):
        def get(p, n):
            w, h = first(n, "QuickTime:ImageWidth", "File:ImageWidth"), first(n, "QuickTime:ImageHeight",
                                                                             "File:ImageHeight")
            if w is None or h is None:
                return None
            if p.get("File:FileType") in ("HEIC", "AVIF"):
                return w if which == "w" else h
            turned = int(num(first(n, "Composite:Rotation") or 0)) % 180 == 90
            if turned:
                w, h = h, w
            return w if which == "w" else h
        return get

    def track(tag):
        return lambda p, n: (str(p[tag]).replace(" of ", "/") if tag in p else None)

    def orientation(p, n):
        return first(p, "EXIF:Orientation")

    return [
        ("Format", "Format", lambda p, n: FILE_TYPES.get(p.get("File:FileType")), eq),
        ("Image Width", "Image Width", size("w"), lambda o, t: o == str(int(t))),
        ("Image Height", "Image Height", size("h"), lambda o, t: o == str(int(t))),
        ("Duration", "Duration", lambda p, n: first(p, "QuickTime:Duration") if "QuickTime:VideoFrameRate" in n or
         "QuickTime:AudioFormat" in n else None, eq),
        ("Create Date", "Create Date", lambda p, n: first(p, "QuickTime:CreateDate"), eq),
        ("Modify Date", "Modify Date", lambda p, n: first(p, "QuickTime:ModifyDate"), eq),
        ("Video Codec", "Video Codec", lambda p, n: VIDEO.get(first(n, "QuickTime:CompressorID") or "", first(n, "QuickTime:CompressorID")), eq),
        ("Audio Codec", "Audio Codec", lambda p, n: AUDIO.get(first(n, "QuickTime:AudioFormat") or "", first(n, "QuickTime:AudioFormat")), eq),
        ("Frame Rate", "Frame Rate", lambda p, n: first(n, "QuickTime:VideoFrameRate"),
         lambda o, t: close(num(o), float(t), 0.0005)),
        ("Sample Rate", "Sample Rate", lambda p, n: first(n, "QuickTime:AudioSampleRate"),
         lambda o, t: close(num(o), float(t), 0)),
        ("Channels", "Channels", lambda p, n: first(n, "QuickTime:AudioChannels"), lambda o, t: o == str(t)),
        ("Avg Bitrate (video files)", "Avg Bitrate", lambda p, n: kbps(first(n, "Composite:AvgBitrate"))
         if "QuickTime:CompressorID" in n and p.get("File:FileType") not in ("M4A", "HEIC", "AVIF", "CR3") else None,
         lambda o, t: close(num(o), t, 0.01, 1)),
        ("Audio Bitrate (audio files)", "Audio Bitrate", lambda p, n: kbps(first(n, "Composite:AvgBitrate"))
         if "QuickTime:CompressorID" not in n and "QuickTime:AudioFormat" in n else None,
         lambda o, t: close(num(o), t, 0.01, 1)),
        ("GPS Position", "GPS Position", lambda p, n: first(n, "Composite:GPSPosition"),
         lambda o, t: all(close(float(a), float(b), 0, 2e-5) for a, b in zip(o.split(","), str(t).split()))),
        ("GPS Altitude", "GPS Altitude", lambda p, n: first(n, "Composite:GPSAltitude"),
         lambda o, t: close(num(o), abs(float(t)), 0, 0.06)),
        ("Camera Make", "Camera Make", lambda p, n: first(p, "EXIF:Make", "QuickTime:Make"), eq),
        ("Camera Model", "Camera Model", lambda p, n: first(p, "EXIF:Model", "QuickTime:Model"), eq),
        ("DateTime Original", "DateTime Original",
         lambda p, n: first(p, "EXIF:DateTimeOriginal", "QuickTime:CreationDate"), eq),
        ("Exposure Time", "Exposure Time", lambda p, n: first(p, "EXIF:ExposureTime"), eq),
        ("F Number", "F Number", lambda p, n: first(p, "EXIF:FNumber"), lambda o, t: close(num(o), float(t), 0, 0.01)),
        ("ISO", "ISO", lambda p, n: first(p, "EXIF:ISO"), lambda o, t: o == str(t)),
        ("Focal Length", "Focal Length", lambda p, n: first(p, "EXIF:FocalLength"),
         lambda o, t: close(num(o), num(t), 0, 0.05)),
        ("Lens Model", "Lens Model", lambda p, n: first(p, "EXIF:LensModel"), eq),
        ("Orientation", "Orientation", orientation, eq),
        ("Software", "Software", lambda p, n: first(p, "EXIF:Software", "QuickTime:Software"), eq),
        ("Artist", "Artist", lambda p, n: first(p, "EXIF:Artist", "QuickTime:Artist"), eq),
        ("Copyright", "Copyright", lambda p, n: first(p, "EXIF:Copyright"), eq),
        ("Title", "Title", lambda p, n: first(p, "QuickTime:Title"), eq),
        ("Album Artist", "Album Artist", lambda p, n: first(p, "QuickTime:AlbumArtist"), eq),
        ("Album", "Album", lambda p, n: first(p, "QuickTime:Album"), eq),
        ("Composer", "Composer", lambda p, n: first(p, "QuickTime:Composer"), eq),
        ("Track", "Track", track("QuickTime:TrackNumber"), eq),
        ("Disc", "Disc", track("QuickTime:DiskNumber"), lambda o, t: o == t or o == t.split("/")[0] + "/" + t.split("/")[1]),
        ("Year", "Year", lambda p, n: first(p, "QuickTime:ContentCreateDate", "QuickTime:Year"), lambda o, t: o == str(t)),
        ("Genre", "Genre", lambda p, n: first(p, "QuickTime:Genre"), eq),
        ("Comment", "Comment", lambda p, n: first(p, "QuickTime:Comment"), eq),
        ("Encoder", "Encoder", lambda p, n: first(p, "QuickTime:Encoder"), eq),
        ("Media Language Code", "Media Language Code",
         lambda p, n: p.get("QuickTime:MediaLanguageCode") if re.fullmatch(r"[a-z]{3}", str(
             p.get("QuickTime:MediaLanguageCode", ""))) and p.get("QuickTime:MediaLanguageCode") != "und" else None, eq),
        ("Picture MIME Type", "Picture MIME Type", lambda p, n: "image/*" if "QuickTime:CoverArt" in p else None,
         lambda o, t: o in ("image/jpeg", "image/png")),
    ]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", default="build/native/quorvath-cli")
    ap.add_argument("--dir")
    ap.add_argument("--cr3")
    ap.add_argument("extra", nargs="*")
    a = ap.parse_args()
    d = a.dir or tempfile.mkdtemp(prefix="bmff-real-")
    os.makedirs(d, exist_ok=True)
    paths = make_files(d, a.cr3) + [os.path.abspath(p) for p in a.extra]
    ours = readable_of(a.cli, paths)
    printed, numeric = exiftool_of(paths, False), exiftool_of(paths, True)
    total_given = total_values = total_agree = 0
    print("%-28s %7s %7s %7s" % ("field", "values", "given", "agree"))
    problems = []
    for name, key, theirs, agrees in fields():
        values = given = agree = 0
        for p in paths:
            # A raw photo's track timing (exiftool's 1 s, 1 frame per second, CRAW) is no field a user looks for.
            if name in ("Duration", "Video Codec", "Frame Rate") and printed[p].get("File:FileType") == "CR3":
                continue
            t = theirs(printed[p], numeric[p])
            if t is None:
                continue
            values += 1
            o = ours[p].get(key)
            if o is None:
                problems.append("%s: %s missing (exiftool %r)" % (os.path.basename(p), name, t))
                continue
            given += 1
            try:
                ok = agrees(o, t)
            except (TypeError, ValueError):
                ok = False
            if ok:
                agree += 1
            else:
                problems.append("%s: %s ours %r exiftool %r" % (os.path.basename(p), name, o, t))
        if values:
            print("%-28s %7d %7d %7d" % (name, values, given, agree))
        total_values += values
        total_given += given
        total_agree += agree
    print("%-28s %7d %7d %7d   given %.1f %%, agreeing %.1f %%" % (
        "all", total_values, total_given, total_agree, 100.0 * total_given / max(total_values, 1),
        100.0 * total_agree / max(total_given, 1)))
    print("files: %d in %s" % (len(paths), d))
    for line in problems:
        print("  " + line)


if __name__ == "__main__":
    main()
