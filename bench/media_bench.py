#!/usr/bin/env python3
"""Music and video files made with Debian's tools, read by quorvath-cli and exiftool.

    bench/media_bench.py WORKDIR --cli CLI [--big] [--costs]

Writes into WORKDIR (kept out of the repository) files made by ffmpeg (MKV,
WebM, AVI, WMA, WMV, MKA, Ogg Theora and Speex, ADTS AAC), mkvmerge (global
tags and a cover attachment), flac, opusenc, oggenc and sox (AIFF, AIFF-C),
each with tags where the tool writes them. Then it prints:

- agreement: for each readable key, how many of exiftool's values the CLI's
  readable reading gives (JSON `metadata`) and how many of those agree, after
  the normalisations below, and every value that differs;
- with --costs: per file, the bytes read (rchar of /proc/PID/io) and the wall
  time of `quorvath-cli --json`, `exiftool -fast2`, `ffprobe` and `mediainfo`;
- with --big: the same for a 2 GiB Matroska and a 2 GiB AVI file (sparse, so
  they cost no disk), whose Clusters and movi list a reader need not read.

Normalisations: dates compare as their digits (exiftool's "2024:05:06
07:08:09Z" and "2024-05-06 07:08:09 +00:00"); durations, bitrates and rates as
numbers (durations within the 0.01 s both round to); a track "3/12" matches a
TrackNumber of 3 when exiftool gives the total apart; and a few codec names
that the readable reading spells as the format's own documents do (see NAMES).
"""
import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import time

# Readable key -> exiftool tags, the first one present is compared. "Video:" and
# "Audio:" name the tags of Matroska's video and audio tracks.
FIELDS = {
    "Title": ["Title"],
    "Artist": ["Artist", "Author"],
    "Album": ["Album", "AlbumTitle"],
    "Album Artist": ["AlbumArtist", "Albumartist"],
    "Composer": ["Composer"],
    "Genre": ["Genre"],
    "Year": ["Year", "Date", "DateReleased"],
    "Track": ["TrackNumber", "Track"],
    "Disc": ["DiscNumber", "PartOfSet"],
    "Comment": ["Comment", "Description", "Annotation"],
    "Copyright": ["Copyright"],
    "Encoder": ["Encoder", "EncodingSettings", "Vendor"],
    "Software": ["Software"],
    "Duration": ["Duration"],
    "Sample Rate": ["SampleRate", "AudioSampleRate", "Audio:AudioSampleRate"],
    "Channels": ["Channels", "AudioChannels", "NumChannels", "Audio:AudioChannels"],
    "Bits Per Sample": ["BitsPerSample", "SampleSize", "AudioBitsPerSample", "Audio:AudioBitsPerSample"],
    "Audio Bitrate": ["NominalBitrate", "AudioBitrate"],
    "Max Bitrate": ["MaxBitrate"],
    "Image Width": ["Video:ImageWidth", "ImageWidth"],
    "Image Height": ["Video:ImageHeight", "ImageHeight"],
    "Frame Rate": ["Video:VideoFrameRate", "VideoFrameRate", "FrameRate"],
    "Video Codec": ["Video:CodecID", "Video:VideoCodecID", "VideoCodecName", "VideoCodec"],
    "Audio Codec": ["Audio:CodecID", "Audio:AudioCodecID", "AudioCodecName", "Encoding", "CompressorName"],
    "Create Date": ["DateTimeOriginal", "CreationDate", "CreateDate"],
    "Writing Application": ["WritingApp"],
    "Muxing Application": ["MuxingApp"],
    "Picture MIME Type": ["PictureMIMEType", "AttachedFileMIMEType"],
}
# The same codec under the name of the format's documents and under exiftool's.
NAMES = {("MPEG Layer 3", "MP3"), ("PCM", "Microsoft PCM"), ("PCM", "not compressed")}
NUMERIC = {"Sample Rate", "Channels", "Bits Per Sample", "Audio Bitrate", "Max Bitrate", "Image Width",
           "Image Height", "Frame Rate"}


def sh(cmd, cwd):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def have(tool):
    return shutil.which(tool) is not None


def make_files(d):
    """Returns the names of the files made; a missing tool skips its files."""
    ff = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"]
    video = ["-f", "lavfi", "-i", "testsrc=size=320x240:rate=25"]
    tone = ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"]
    tone44 = ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"]
    tags = ["-metadata", "title=Test Title", "-metadata", "artist=Some Artist", "-metadata", "album=An Album",
            "-metadata", "date=2023", "-metadata", "genre=Rock", "-metadata", "comment=A comment",
            "-metadata", "copyright=2023 Me", "-metadata", "composer=Comp", "-metadata", "track=3",
            "-metadata", "album_artist=Band"]
    made = []

    def make(name, cmd, tool=None):
        if tool and not have(tool):
            print("skipped %s: no %s" % (name, tool), file=sys.stderr)
            return
        sh(cmd, d)
        made.append(name)

    sh(["convert", "-size", "64x64", "xc:red", "cover.jpg"], d) if have("convert") else None
    sh(["convert", "-size", "48x48", "xc:blue", "cover.png"], d) if have("convert") else None
    make("h264_aac.mkv", ff + video + tone + ["-t", "3", "-c:v", "libx264", "-c:a", "aac"] + tags + ["h264_aac.mkv"],
         "ffmpeg")
    make("vp9_opus.webm", ff + video + tone + ["-t", "3", "-c:v", "libvpx-vp9", "-b:v", "200k", "-c:a", "libopus"]
         + tags[:4] + ["vp9_opus.webm"], "ffmpeg")
    make("vp8_vorbis.webm", ff + video + tone + ["-t", "2", "-c:v", "libvpx", "-c:a", "libvorbis", "-metadata",
         "title=Vp8"] + ["vp8_vorbis.webm"], "ffmpeg")
    make("flac.mka", ff + tone44 + ["-t", "4", "-c:a", "flac"] + tags + ["flac.mka"], "ffmpeg")
    make("opus_audio.webm", ff + tone + ["-t", "4", "-c:a", "libopus"] + tags[:4] + ["opus_audio.webm"], "ffmpeg")
    make("av1.mkv", ff + ["-f", "lavfi", "-i", "testsrc=size=128x96:rate=24"] + ["-t", "1", "-c:v", "libaom-av1",
         "-cpu-used", "8", "-metadata", "title=Av1"] + ["av1.mkv"], "ffmpeg")
    if have("mkvmerge") and "h264_aac.mkv" in made:
        with open(os.path.join(d, "tags.xml"), "w") as f:
            f.write('<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>'
                    '<Simple><Name>ARTIST</Name><String>Merged Artist</String></Simple>'
                    '<Simple><Name>GENRE</Name><String>Documentary</String></Simple>'
                    '<Simple><Name>DATE_RELEASED</Name><String>2022</String></Simple></Tag></Tags>')
        make("mkvmerge_cover.mkv", ["mkvmerge", "-q", "-o", "mkvmerge_cover.mkv", "--title", "Merged Title",
             "--global-tags", "tags.xml", "--attachment-mime-type", "image/jpeg", "--attachment-name", "cover.jpg",
             "--attach-file", "cover.jpg", "--no-global-tags", "h264_aac.mkv"])
    make("mpeg4_mp3.avi", ff + video + tone44 + ["-t", "3", "-c:v", "mpeg4", "-c:a", "libmp3lame"] + tags
         + ["mpeg4_mp3.avi"], "ffmpeg")
    make("mjpeg_pcm.avi", ff + ["-f", "lavfi", "-i", "testsrc=size=160x120:rate=30000/1001", "-f", "lavfi", "-i",
         "sine=sample_rate=22050", "-t", "2", "-c:v", "mjpeg", "-c:a", "pcm_s16le", "-ac", "2", "mjpeg_pcm.avi"],
         "ffmpeg")
    make("wmav2.wma", ff + tone44 + ["-t", "4", "-c:a", "wmav2", "-b:a", "128k"] + tags + ["wmav2.wma"], "ffmpeg")
    make("wmv2.wmv", ff + video + tone + ["-t", "3", "-c:v", "wmv2", "-c:a", "wmav2"] + tags[:4] + ["wmv2.wmv"],
         "ffmpeg")
    make("theora.ogv", ff + video + ["-t", "2", "-c:v", "libtheora", "-metadata", "title=Theora"] + ["theora.ogv"],
         "ffmpeg")
    make("speex.spx", ff + ["-f", "lavfi", "-i", "sine=sample_rate=16000", "-t", "3", "-c:a", "libspeex",
         "-metadata", "title=Speex", "speex.spx"], "ffmpeg")
    make("adts.aac", ff + tone44 + ["-t", "5", "-c:a", "aac", "-b:a", "96k", "adts.aac"], "ffmpeg")
    make("vorbis_ff.ogg", ff + tone44 + ["-t", "3", "-c:a", "libvorbis"] + tags + ["vorbis_ff.ogg"], "ffmpeg")
    make("flac_in.oga", ff + tone44 + ["-t", "3", "-c:a", "flac"] + tags[:4] + ["flac_in.oga"], "ffmpeg")
    make("tone.wav", ff + tone44 + ["-t", "5", "-ac", "2", "tone.wav"], "ffmpeg")
    if "tone.wav" in made:
        made.remove("tone.wav")
        flac_tags = ["-T", "TITLE=Flac Title", "-T", "ARTIST=Flac Artist", "-T", "ALBUM=Flac Album", "-T",
                     "DATE=2021", "-T", "GENRE=Folk", "-T", "TRACKNUMBER=2", "-T", "TRACKTOTAL=10", "-T",
                     "COMMENT=Flac comment", "-T", "ALBUMARTIST=Flac Band", "-T", "COMPOSER=Flac Comp"]
        make("cover.flac", ["flac", "-s", "-f", "--picture=cover.jpg", "-o", "cover.flac"] + flac_tags + ["tone.wav"],
             "flac")
        make("plain.flac", ["flac", "-s", "-f", "-8", "-o", "plain.flac", "-T", "TITLE=Plain", "tone.wav"], "flac")
        make("cover.opus", ["opusenc", "--quiet", "--title", "Opus Title", "--artist", "Opus Artist", "--album",
             "Opus Album", "--date", "2020", "--genre", "Speech", "--tracknumber", "5", "--comment",
             "COMMENT=Opus comment", "--picture", "cover.png", "tone.wav", "cover.opus"], "opusenc")
        make("oggenc.ogg", ["oggenc", "-Q", "-q", "4", "-t", "Vorbis Title", "-a", "Vorbis Artist", "-l",
             "Vorbis Album", "-d", "2019", "-G", "Blues", "-N", "7", "-c", "COMMENT=Vorbis comment", "-o",
             "oggenc.ogg", "tone.wav"], "oggenc")
        make("sox.aiff", ["sox", "tone.wav", "--comment", "Sox comment", "sox.aiff"], "sox")
        make("sox_ulaw.aifc", ["sox", "tone.wav", "-e", "u-law", "sox_ulaw.aifc"], "sox")
        make("sox_24.aiff", ["sox", "tone.wav", "-b", "24", "-r", "96000", "sox_24.aiff"], "sox")
    return made


def ours(cli, paths):
    out = subprocess.run([cli, "--json", "-"] + paths, check=True, capture_output=True).stdout
    records = [json.loads(line) for line in out.splitlines() if line.strip()]
    return {os.path.basename(r["path"]): r.get("metadata", {}) for r in records}


def exiftool(paths):
    """Each file's tags, the first of each name kept: exiftool's JSON keeps only
    the last of tags that share a name and group (Matroska's global ENCODER
    and each track's), so its text output is read instead."""
    out = subprocess.run(["exiftool", "-a", "-G1", "-s", "-charset", "UTF8"] + paths,
                         capture_output=True, text=True).stdout
    result, current, tracks = {}, None, {}

    def finish():
        if current is None:
            return
        flat = result[current]
        # Matroska's tracks: the first video and the first audio one.
        for group in sorted(tracks, key=lambda g: int(g[5:])):
            t = tracks[group]
            kind = t.get("TrackType")
            if kind in ("Video", "Audio"):
                for tag, value in t.items():
                    flat.setdefault("%s:%s" % (kind, tag), value)

    for line in out.splitlines():
        if line.startswith("======== "):
            finish()
            current, tracks = os.path.basename(line[9:]), {}
            result[current] = {}
            continue
        m = re.match(r"\[([^\]]+)\]\s+(\S+)\s*: ?(.*)$", line)
        if not m or current is None:
            continue
        group, tag, value = m.groups()
        if re.fullmatch(r"Track\d+", group):
            tracks.setdefault(group, {}).setdefault(tag, value)
        elif group not in ("System", "ExifTool"):
            result[current].setdefault(tag, value)
    finish()
    if len(paths) == 1 and not result:
        return {}
    return result


def number(text):
    m = re.search(r"[-+]?\d+(\.\d+)?", str(text))
    return float(m.group(0)) if m else None


def seconds(text):
    text = str(text).strip()
    m = re.fullmatch(r"(\d+):(\d\d):(\d\d(?:\.\d+)?)", text)
    if m:
        return int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3))
    m = re.fullmatch(r"([\d.]+) s", text)
    return float(m.group(1)) if m else number(text)


def agree(key, mine, theirs):
    mine, theirs = str(mine).strip(), str(theirs).strip()
    if mine == theirs or (mine, theirs) in NAMES:
        return True
    if key == "Create Date":
        return re.sub(r"\D", "", mine)[:14] == re.sub(r"\D", "", theirs)[:14]
    if key == "Duration":
        a, b = seconds(mine), seconds(theirs)
        # "0:03:20" is rounded to the second, "3.02 s" to 0.01 s.
        return a is not None and b is not None and abs(a - b) <= (0.011 if a < 30 else 0.51)
    if key in NUMERIC:
        a, b = number(mine), number(theirs)
        return a is not None and b is not None and abs(a - b) <= max(0.0015 * abs(b), 0.001)
    if key in ("Track", "Disc"):
        return mine.split("/")[0] == theirs.split("/")[0] and (
            "/" not in theirs or mine == theirs)
    return False


def agreement(cli, d, names):
    paths = [os.path.join(d, n) for n in names]
    mine, theirs = ours(cli, paths), exiftool(paths)
    per_field = {k: [0, 0, 0] for k in FIELDS}  # exiftool's values, given, agreeing
    notes = []
    for name in names:
        m, t = mine.get(name, {}), theirs.get(name, {})
        for key, tags in FIELDS.items():
            # exiftool gives a compressed stream's bits per sample as 0, and an unset date as zeros.
            # AVI's SampleSize ("Variable", "4 bytes") is no bit count.
            def usable(x):
                v = str(t.get(x, "")).strip()
                if v in ("", "0", "0000:00:00 00:00:00Z"):
                    return False
                return key not in NUMERIC or re.fullmatch(r"[\d.]+( kbps)?", v) is not None

            tag = next((x for x in tags if usable(x)), None)
            if tag is None:
                continue
            per_field[key][0] += 1
            if key not in m:
                notes.append("%-22s %-20s missing      exiftool %s=%r" % (name, key, tag, t[tag]))
                continue
            per_field[key][1] += 1
            if agree(key, m[key], t[tag]):
                per_field[key][2] += 1
            else:
                notes.append("%-22s %-20s ours %r  exiftool %s=%r" % (name, key, m[key], tag, t[tag]))
    print("%-20s %8s %8s %8s" % ("field", "exiftool", "given", "agree"))
    total = [0, 0, 0]
    for key, (n, given, agreeing) in per_field.items():
        if n:
            print("%-20s %8d %8d %8d" % (key, n, given, agreeing))
            total = [a + b for a, b in zip(total, (n, given, agreeing))]
    n, given, agreeing = total
    print("%-20s %8d %8d %8d" % ("all", n, given, agreeing))
    print("given: %.1f %% of exiftool's values; agreeing: %.1f %% of those given" % (
        100.0 * given / max(n, 1), 100.0 * agreeing / max(given, 1)))
    for line in notes:
        print("  " + line)


def measure(argv):
    """Wall time and bytes read (rchar) of one run, its output discarded."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)])
    os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
    wall = time.perf_counter() - start
    os.close(devnull)
    with open("/proc/%d/io" % pid) as f:
        rchar = int(dict(line.split(": ") for line in f.read().splitlines())["rchar"])
    os.wait4(pid, 0)
    return wall, rchar


def costs(cli, d, names):
    tools = [("quorvath", lambda p: [cli, "--json", "-", p]),
             ("exiftool-fast2", lambda p: ["exiftool", "-fast2", "-j", p]),
             ("ffprobe", lambda p: ["ffprobe", "-v", "quiet", "-show_format", "-show_streams", p]),
             ("mediainfo", lambda p: ["mediainfo", p])]
    tools = [t for t in tools if have(t[1]("x")[0])]
    empty = os.path.join(d, "empty.bin")
    open(empty, "wb").close()
    # Each tool's start-up (its loader, libraries, scripts) over an empty file.
    base = {name: min(measure(argv(empty))[1] for _ in range(2)) for name, argv in tools}
    print("%-22s %10s" % ("file (bytes read less start-up, KiB / ms)", "size KiB") +
          "".join(" %18s" % name for name, _ in tools))
    for name in names:
        path = os.path.join(d, name)
        row = "%-22s %10.0f" % (name, os.path.getsize(path) / 1024)
        for tool, argv in tools:
            runs = [measure(argv(path)) for _ in range(3)]
            wall = sorted(r[0] for r in runs)[1]
            read = max(runs[0][1] - base[tool], 0)
            row += " %10.1f %7.0f" % (read / 1024, wall * 1000)
        print(row)


def big_files(d):
    """A 2 GiB Matroska file (Tags behind the Clusters, found by the SeekHead)
    and a 2 GiB AVI file (INFO before movi), sparse on disk."""
    gib2 = 2 << 30

    def el(eid, body, size_len=8):
        idb = eid.to_bytes((eid.bit_length() + 7) // 8, "big")
        size = (len(body) | (1 << (7 * size_len))).to_bytes(size_len, "big")
        return idb + size + body

    def uint(eid, v):
        return el(eid, v.to_bytes(8, "big"), 1)

    def text(eid, s):
        return el(eid, s.encode(), 1)

    header = el(0x1A45DFA3, text(0x4282, "matroska"), 1)
    info = el(0x1549A966, uint(0x2AD7B1, 1000000) + el(0x4489, struct.pack(">d", 7200000.0), 1)
              + text(0x7BA9, "Big") + text(0x4D80, "bench") + text(0x5741, "bench"))
    tracks = el(0x1654AE6B, el(0xAE, uint(0xD7, 1) + uint(0x83, 1) + text(0x86, "V_MPEG4/ISO/AVC")
                               + uint(0x23E383, 40000000) + el(0xE0, uint(0xB0, 1920) + uint(0xBA, 1080))))
    tags = el(0x1254C367, el(0x7373, el(0x67C8, text(0x45A3, "ARTIST") + text(0x4487, "Far Behind"))))
    seek_len = len(el(0x114D9B74, b"".join(el(0x4DBB, el(0x53AB, b"\0\0\0\0", 1) + uint(0x53AC, 0), 1)
                                           for _ in range(3))))
    cluster_at = seek_len + len(info) + len(tracks)
    cluster_head = el(0x1F43B675, b"")[:4] + (gib2 | (1 << 56)).to_bytes(8, "big")
    tags_at = cluster_at + len(cluster_head) + gib2
    seek = el(0x114D9B74, b"".join(
        el(0x4DBB, el(0x53AB, i.to_bytes(4, "big"), 1) + uint(0x53AC, p), 1)
        for i, p in ((0x1549A966, seek_len), (0x1654AE6B, seek_len + len(info)), (0x1254C367, tags_at))))
    segment_body_len = tags_at + len(tags)
    with open(os.path.join(d, "big.mkv"), "wb") as f:
        f.write(header + b"\x18\x53\x80\x67" + (segment_body_len | (1 << 56)).to_bytes(8, "big"))
        f.write(seek + info + tracks + cluster_head)
        f.seek(gib2, os.SEEK_CUR)
        f.write(tags)

    def chunk(cid, body):
        return cid + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")

    avih = chunk(b"avih", struct.pack("<14I", 40000, 180000, 0, 0x10, 180000, 0, 1, 0, 1920, 1080, 0, 0, 0, 0))
    strh = chunk(b"strh", b"vidsH264" + struct.pack("<10I", 0, 0, 0, 1, 25, 0, 180000, 0, 0, 0) + b"\0" * 8)
    strf = chunk(b"strf", struct.pack("<IiiHH4s", 40, 1920, 1080, 1, 24, b"H264") + b"\0" * 20)
    hdrl = chunk(b"LIST", b"hdrl" + avih + chunk(b"LIST", b"strl" + strh + strf))
    info_list = chunk(b"LIST", b"INFO" + chunk(b"INAM", b"Big AVI\0") + chunk(b"ISFT", b"bench\0"))
    movi_head = b"LIST" + struct.pack("<I", gib2 + 4) + b"movi"
    with open(os.path.join(d, "big.avi"), "wb") as f:
        body = b"AVI " + hdrl + info_list + movi_head
        f.write(b"RIFF" + struct.pack("<I", len(body) + gib2 + 8 + 16) + body)
        f.seek(gib2, os.SEEK_CUR)
        f.write(chunk(b"idx1", b"\0" * 16))
    return ["big.mkv", "big.avi"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("workdir")
    ap.add_argument("--cli", required=True)
    ap.add_argument("--big", action="store_true")
    ap.add_argument("--costs", action="store_true")
    args = ap.parse_args()
    os.makedirs(args.workdir, exist_ok=True)
    cli = os.path.abspath(args.cli)
    names = make_files(args.workdir)
    print("files: %d in %s" % (len(names), args.workdir))
    agreement(cli, args.workdir, names)
    if args.costs:
        costs(cli, args.workdir, names)
    if args.big:
        big = big_files(args.workdir)
        costs(cli, args.workdir, big)
        print(json.dumps(ours(cli, [os.path.join(args.workdir, n) for n in big]), indent=1))


if __name__ == "__main__":
    main()
