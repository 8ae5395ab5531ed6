#!/usr/bin/env python3
"""N small files whose person differs per file, for the run summary's growth:
JPEGs with an EXIF Artist and MP3s with an ID3v2.3 artist, alternately, under DIR
in folders of 1,000, and their list (LF separated) in LIST. Files already there
are kept.

    bench/distinct_values.py DIR N LIST"""
import os
import struct
import sys


def jpeg(artist):
    text = artist.encode() + b"\0"
    # Little-endian TIFF: header, IFD0 with one Artist entry, no next directory,
    # then the text out of line at offset 26.
    tiff = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", 1)
    tiff += struct.pack("<HHII", 0x013B, 2, len(text), 26) + struct.pack("<I", 0) + text
    app1 = b"Exif\0\0" + tiff
    sof = bytes([8, 0, 8, 0, 8, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1])
    sos = bytes([3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0])
    out = b"\xff\xd8"
    for marker, payload in ((0xE1, app1), (0xC0, sof), (0xDA, sos)):
        out += bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload
    return out + b"\x12\x34\xff\xd9"


def mp3(artist):
    body = b"\0" + artist.encode()
    frame = b"TPE1" + struct.pack(">I", len(body)) + b"\0\0" + body
    size = len(frame)
    syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    return b"ID3\3\0\0" + syncsafe + frame + b"\xff\xfb\x90\x64" + bytes(4)


def main():
    d, n, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(out, "w") as lst:
        for i in range(n):
            sub = os.path.join(d, "%04d" % (i // 1000))
            if i % 1000 == 0:
                os.makedirs(sub, exist_ok=True)
            artist = "Person %07d" % i
            p = os.path.join(sub, "f%07d%s" % (i, ".jpg" if i % 2 == 0 else ".mp3"))
            if not os.path.exists(p):
                with open(p, "wb") as f:
                    f.write(jpeg(artist) if i % 2 == 0 else mp3(artist))
            lst.write(p + "\n")


if __name__ == "__main__":
    main()
