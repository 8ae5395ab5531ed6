#!/usr/bin/env python3
"""Writes the saved inputs of tests/fuzz/crashes/ that stand for mended faults,
each named after what it attacks, in the layout its target reads.
    tests/fuzz/make_regressions.py [CRASHES_DIR]"""
import os
import struct
import sys
import zipfile
import io
import zlib

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "crashes")


def save(target, name, data):
    assert len(data) < 64 << 10, (target, name, len(data))
    os.makedirs(os.path.join(out, target), exist_ok=True)
    with open(os.path.join(out, target, name), "wb") as f:
        f.write(data)


class Provider:
    """What libFuzzer's FuzzedDataProvider reads: strings from the front
    (a backslash and another byte end one), integers from the back, most
    significant byte first."""

    def __init__(self):
        self.front, self.back = bytearray(), bytearray()

    def integer(self, value, top):
        n = 0
        while n < 8 and top >> (8 * n):
            n += 1
        for k in reversed(range(n)):
            self.back.append(value >> (8 * k) & 0xFF)

    def string(self, text, longest):
        self.front += text.replace(b"\\", b"\\\\")
        if len(text) < longest:
            self.front += b"\\x"

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def stretched(reader, file, at, gap, pattern):
    """The large target's input for file, whose gap bytes [at, at + gap)
    repeat the pattern bytes before at (zeros for none)."""
    assert gap % 4 == 0 and at <= 0xFFFF and pattern <= at
    fill = file[at - pattern:at] if pattern else b"\0"
    assert file[at:at + gap] == (fill * (gap // len(fill) + 1))[:gap]
    g = gap // 4
    return bytes([reader, g & 0xFF, g >> 8 & 0xFF, g >> 16 & 0xFF, at & 0xFF, at >> 8, pattern & 0xFF,
                  pattern >> 8]) + file[:at] + file[at + gap:]


def synchsafe(v):
    return bytes([v >> 21 & 0x7F, v >> 14 & 0x7F, v >> 7 & 0x7F, v & 0x7F])


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


# The run summary: three files naming a 500 KB author of three-byte characters.
p = Provider()
p.integer(3, 3000)
for _ in range(3):
    p.integer(1, 4)          # one key
    p.integer(0, 20)         # Author
    p.integer(4, 4)          # a long value
    p.string(b"ab", 8)       # its unit, then the euro sign
    p.integer(3, 5)
    p.integer(500000, 600 << 10)
save("summary", "author_500k_cut", p.bytes())
# 3,000 files, each naming an author of its own: 1,000 kept, 2,000 counted.
p = Provider()
p.integer(3000, 3000)
save("summary", "group_3000_authors", p.bytes())

# Previews: [extension byte << 1][limit, 4 bytes][name length in pairs][name][file].
ext = {".mp3": 1, ".jpg": 4, ".docx": 8}


def preview(extension, limit, name, file):
    assert len(name) % 2 == 0
    return bytes([ext[extension] << 1]) + struct.pack("<I", limit) + bytes([len(name) // 2]) + name + file


# A document thumbnail of 17 MiB inflated, past any picture's bound.
zipped = io.BytesIO()
with zipfile.ZipFile(zipped, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    # A fixed time, so that the script writes the same bytes every time.
    for name, data in (("[Content_Types].xml", b'<?xml version="1.0"?><Types/>'),
                       ("docProps/thumbnail.jpeg", b"\xff\xd8\xff\xe0" + bytes((17 << 20) - 4))):
        z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED, 9)
save("previews", "office_thumb_bomb", preview(".docx", 0xFFFFFFFF, b"doc.docx", zipped.getvalue()))

# A 1,000-byte cover under a run limit of 500: left out, with a warning.
cover = b"\0image/jpeg\0\3\0" + b"\xff\xd8\xff\xe0" + bytes(996)
frame = b"APIC" + struct.pack(">I", len(cover)) + b"\0\0" + cover
mp3 = b"ID3\3\0\0" + synchsafe(len(frame)) + frame + b"\xff\xfb\x90\x64" + bytes(413)
save("previews", "cover_past_run_limit", preview(".mp3", 500, b"song.mp3", mp3))

# A JPEG's EXIF thumbnail under a 252-byte name whose cut falls inside a character.
thumb = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xd9"
ifd1 = 8 + 2 + 12 + 4
at = ifd1 + 2 + 24 + 4
tiff = b"MM" + struct.pack(">HI", 42, 8) + struct.pack(">H", 1) + struct.pack(">HHIHH", 0x0112, 3, 1, 1, 0)
tiff += struct.pack(">I", ifd1) + struct.pack(">H", 2) + struct.pack(">HHII", 0x0201, 4, 1, at)
tiff += struct.pack(">HHII", 0x0202, 4, 1, len(thumb)) + struct.pack(">I", 0) + thumb
app1 = b"Exif\0\0" + tiff
jpeg = b"\xff\xd8\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + b"\xff\xd9"
save("previews", "long_name_cut_in_character",
     preview(".jpg", 0xFFFFFFFF, b"a" * 243 + "é".encode() + b"bbb.jpg", jpeg))

# Large files: [reader][stretched file]; reader 0 PDF, 1 MP3, 2 RIFF, 3 PNG.
# An ID3v2.4 title listing a million one-letter texts in 2 MiB.
body = b"\x03" + b"a\x00" * ((2 << 20) // 2 - 64)
frame = b"TIT2" + synchsafe(len(body)) + b"\x00\x00" + body
tag = b"ID3\x04\x00\x00" + synchsafe(len(frame)) + frame
mp3 = tag + b"\xff\xfb\x90\x00" + bytes(413)
start = len(tag) - len(body) + 3
save("large", "mp3_textlist_amplify", stretched(1, mp3, start, (len(body) - 3 - 8) // 4 * 4, 2))

# A WAV whose INFO comment is 4 MiB of byte 0x80, each three bytes decoded.
limit = 4 << 20
fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16)
data = b"data" + struct.pack("<I", 4) + bytes(4)
text_len = limit - 12 - len(fmt) - len(data) - 12 - 8 - 64
icmt = b"ICMT" + struct.pack("<I", text_len) + b"\x80" * text_len
info = b"LIST" + struct.pack("<I", 4 + len(icmt)) + b"INFO" + icmt
wave = b"WAVE" + fmt + data + info
wav = b"RIFF" + struct.pack("<I", len(wave)) + wave
start = len(wav) - text_len + 1
save("large", "riff_info_amplify", stretched(2, wav, start, (text_len - 8) // 4 * 4, 1))

# A PNG whose one text chunk is 16 MiB of byte 0xFF.
text = b"Comment\0" + b"\xff" * ((16 << 20) - 200)
png = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)) + \
    png_chunk(b"tEXt", text) + png_chunk(b"IEND", b"")
start = 8 + 25 + 8 + 9
save("large", "png_text_transient", stretched(3, png, start, (len(text) - 9 - 8) // 4 * 4, 1))

# A 17 KB PDF whose cross-reference stream inflates to 16 MiB of Paeth rows.
head = b"%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [] /Count 7 >>\nendobj\n"
rows = (16 << 20) // 6
packed = zlib.compress((b"\x04" + bytes(5)) * rows, 9)
pdf = head + b"3 0 obj\n<< /Type /XRef /W [1 3 1] /Size %d /Length %d /Filter /FlateDecode /DecodeParms " \
    b"<< /Columns 5 /Predictor 12 >> /Root 1 0 R >>\nstream\n" % (rows, len(packed))
pdf += packed + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % len(head)
save("large", "pdf_xref_bomb", stretched(0, pdf, 0, 0, 0))


# Plain 1 s PCM WAVs whose average bytes per second is wrong: the duration
# comes from the sample rate and block align (the target checks it).
def pcm(avg):
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, avg, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", 176400) + \
        bytes(176400)
    return b"RIFF" + struct.pack("<I", len(body)) + body


save("large", "wav_avgbytes_1_lasts_1s", stretched(2, pcm(1), 44, 176400, 0))
save("large", "wav_avgbytes_0_lasts_1s", stretched(2, pcm(0), 44, 176400, 0))

# A PNG header declaring 8000 x 8000 pixels of 16-bit RGBA, whose decode
# cost the analysis works out from the header alone.
png = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 8000, 8000, 16, 6, 0, 0, 0)) + \
    png_chunk(b"IEND", b"")
save("analyze", "png_decode_cost_64mpx", bytes([6]) + png)
