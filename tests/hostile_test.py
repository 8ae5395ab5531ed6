"""Hostile files through quorvath-cli: loops, bombs, absurd lengths and counts,
and files cut at every header boundary. Each file must finish with bounded
memory, and a run over all of them must go on to the end with one record each.

    hostile_test.py CLI [--keep DIR]

Prints the slowest file and the largest peak memory, so a run doubles as the
measurement; the limits below only catch hangs and runaway allocation.
"""
import csv
import io
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

CLI = sys.argv.pop(1) if len(sys.argv) > 1 and sys.argv[1] != "--generate" else "build/native-asan/quorvath-cli"
KEEP = None
if "--keep" in sys.argv:
    i = sys.argv.index("--keep")
    KEEP = sys.argv[i + 1]
    del sys.argv[i:i + 2]

# Catch hangs and unbounded growth, not slowness: sanitizer builds are slow.
PER_FILE_SECONDS = 60
PEAK_RSS_LIMIT = 512 << 20

GIB = 1 << 30
MIB = 1 << 20


# --- JPEG / EXIF -----------------------------------------------------------

def tiff(entries_per_ifd, big=False):
    """A TIFF block of directories laid out one after another. Each directory
    is (entries, next): entries are (tag, type, count, 4 value bytes), next is
    an offset or None for the following directory (0 after the last)."""
    e = ">" if big else "<"
    out = (b"MM" if big else b"II") + struct.pack(e + "HI", 42, 8)
    offsets, pos = [], 8
    for entries, _ in entries_per_ifd:
        offsets.append(pos)
        pos += 2 + 12 * len(entries) + 4
    for i, (entries, nxt) in enumerate(entries_per_ifd):
        out += struct.pack(e + "H", len(entries))
        for tag, typ, count, value in entries:
            out += struct.pack(e + "HHI", tag, typ, count) + value
        if nxt is None:
            nxt = offsets[i + 1] if i + 1 < len(offsets) else 0
        out += struct.pack(e + "I", nxt)
    return out


def u32le(v):
    return struct.pack("<I", v)


def jpeg_with_exif(block):
    app1 = b"Exif\0\0" + block
    assert len(app1) + 2 <= 0xFFFF
    return (b"\xff\xd8\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 +
            b"\xff\xc0\x00\x11\x08\x00\x10\x00\x20\x03" + b"\x01\x11\x00" * 3 +
            b"\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00" + b"\x00" * 64 + b"\xff\xd9")


def camera_jpeg():
    ascii_ = lambda s: s.encode() + b"\0"
    return jpeg_with_exif(tiff([
        ([(0x010F, 2, 4, b"Cam\0"), (0x0112, 3, 1, b"\x06\x00\x00\x00"), (0x8769, 4, 1, u32le(8 + 2 + 36 + 4)),
          (0x8825, 4, 1, u32le(8 + 2 + 36 + 4 + 2 + 12 + 4))], 0),
        ([(0x9003, 2, 4, b"2023")], 0),
        ([(0x0001, 2, 2, b"N\0\0\0")], 0),
    ]))


def jpeg_files():
    ifd_entry = lambda tag, typ, count, value: (tag, typ, count, value)
    yield "exif_ifd_loop.jpg", jpeg_with_exif(tiff([([ifd_entry(0x010F, 2, 4, b"Cam\0")], 8)]))
    # Directories that point at each other through both the next link and the
    # Exif and GPS pointers.
    yield "exif_pointer_loop.jpg", jpeg_with_exif(tiff([
        ([ifd_entry(0x8769, 4, 1, u32le(8)), ifd_entry(0x8825, 4, 1, u32le(8))], 8)]))
    chain = [([ifd_entry(0x0112, 3, 1, b"\x01\x00\x00\x00")], None) for _ in range(3500)]
    yield "exif_deep_chain.jpg", jpeg_with_exif(tiff(chain))
    for count in (0xFFFFFFFF, 0x7FFFFFFF):
        yield f"exif_count_{count:x}.jpg", jpeg_with_exif(tiff([(
            [ifd_entry(0x010F, 2, count, u32le(8)), ifd_entry(0x829A, 5, count, u32le(8)),
             ifd_entry(0x0002, 5, count, u32le(8))], 0)]))
        yield f"exif_offset_{count:x}.jpg", jpeg_with_exif(tiff([(
            [ifd_entry(0x010F, 2, 8, u32le(count)), ifd_entry(0x8769, 4, 1, u32le(count))], count)]))
    # The directory's entry count says 65535 while the block holds one entry.
    block = bytearray(tiff([([ifd_entry(0x010F, 2, 4, b"Cam\0")], 0)]))
    block[8:10] = b"\xff\xff"
    yield "exif_entry_count_ffff.jpg", jpeg_with_exif(bytes(block))
    yield "jpeg_segment_ffff.jpg", b"\xff\xd8\xff\xe1\xff\xff" + b"Exif\0\0" + b"\0" * 100
    yield "jpeg_fill_bytes.jpg", b"\xff\xd8" + b"\xff" * (2 * MIB)
    yield "jpeg_many_segments.jpg", b"\xff\xd8" + b"\xff\xfe\x00\x02" * (3 * MIB // 4)


# --- PNG -------------------------------------------------------------------

def chunk(kind, data, length=None):
    n = len(data) if length is None else length
    return struct.pack(">I", n) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


PNG_SIG = b"\x89PNG\r\n\x1a\n"
IHDR = chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))


def zeros_deflated(n, wbits=15):
    c = zlib.compressobj(9, zlib.DEFLATED, wbits)
    block = bytes(MIB)
    parts = [c.compress(block) for _ in range(n // MIB)]
    parts.append(c.flush())
    return b"".join(parts)


def png_files():
    for n in (0xFFFFFFFF, 0x7FFFFFFF, 0xFFFFFFF0):
        yield f"png_length_{n:x}.png", PNG_SIG + IHDR + chunk(b"tEXt", b"Title\0x", length=n) + b"\0" * 64
    yield "png_itxt_bomb.png", PNG_SIG + IHDR + chunk(b"iTXt", b"Title\0\x01\0\0\0" + zeros_deflated(GIB)) + \
        chunk(b"IEND", b"")
    yield "png_many_text_chunks.png", PNG_SIG + IHDR + chunk(b"tEXt", b"Title\0x") * 200000 + chunk(b"IEND", b"")


# --- PDF -------------------------------------------------------------------

CATALOG = b"<< /Type /Catalog /Pages 2 0 R >>"


def pdf_object(number, body):
    return b"%d 0 obj\n" % number + body + b"\nendobj\n"


def pdf_stream(number, entries, data):
    return pdf_object(number, b"<< %s /Length %d >>\nstream\n" % (entries, len(data)) + data + b"\nendstream")


def xref_rows(rows, widths=(1, 4, 2)):
    return b"".join(b"".join(v.to_bytes(w, "big") for v, w in zip(row, widths)) for row in rows)


def pdf_end(section_at):
    return b"startxref\n%d\n%%%%EOF\n" % section_at


def pdf_xref_stream_file(objects, stream_entries, rows, data=None):
    """objects: bytes before the xref stream, object 9; rows: (type, a, b) for
    objects 0 upwards, the stream's own row added last."""
    head = b"%PDF-1.7\n" + objects
    rows = rows + [(1, len(head), 0)]
    body = zlib.compress(xref_rows(rows)) if data is None else data
    # The first of two equal keys counts: the entries given come first.
    entries = stream_entries + b" /Type /XRef /W [1 4 2] /Size %d /Root 1 0 R /Filter /FlateDecode" % len(rows)
    return head + pdf_stream(9, entries, body) + pdf_end(len(head))


def pdf_prev_loop():
    """Two table sections whose /Prev entries name each other."""
    head = b"%PDF-1.7\n" + pdf_object(1, CATALOG)
    table = lambda prev: b"xref\n0 2\n0000000000 65535 f\r\n0000000009 00000 n\r\ntrailer\n<< /Root 1 0 R /Prev %d >>\n" % prev
    first_at = len(head)
    second_at = first_at + len(table(10 ** 9))
    out = head + table(second_at).ljust(second_at - first_at) + table(first_at)
    return out + pdf_end(second_at)


def pdf_long_chain(n=5000):
    """Every update's section points back at the one before it."""
    out = b"%PDF-1.7\n" + pdf_object(1, CATALOG)
    prev = None
    for _ in range(n):
        at = len(out)
        out += b"xref\n0 1\n0000000000 65535 f\r\ntrailer\n<< /Root 1 0 R%s >>\n" % (
            b"" if prev is None else b" /Prev %d" % prev)
        prev = at
    return out + pdf_end(prev)


def object_stream(number, header, body, entries=b""):
    data = header + body
    return pdf_stream(number, b"/Type /ObjStm /Filter /FlateDecode " + entries, zlib.compress(data))


def pdf_object_stream_files():
    pages = b"<< /Type /Pages /Count 3 >>"
    # The catalog is said to be in stream 5, and stream 5 in itself.
    stm = object_stream(5, b"1 0 ", CATALOG, b"/N 1 /First 4")
    yield "pdf_objstm_in_itself.pdf", pdf_xref_stream_file(stm, b"", [(0, 0, 65535), (2, 5, 0), (2, 5, 1), (0, 0, 0),
                                                                      (0, 0, 0), (2, 5, 0)])
    # Stream 5 lists itself at offset 0: its own dictionary is the "object".
    head = b"%PDF-1.7\n"
    stm = object_stream(5, b"5 0 1 0 2 0 ", CATALOG, b"/N 3 /First 12")
    yield "pdf_objstm_holds_itself.pdf", pdf_xref_stream_file(stm, b"", [(0, 0, 65535), (2, 5, 1), (2, 5, 2),
                                                                         (0, 0, 0), (0, 0, 0), (1, len(head), 0)])
    for n, first in ((10 ** 18, 10 ** 18), (2 ** 64 - 1, 0), (5, 2 ** 63)):
        stm = object_stream(5, b"1 0 2 40 ", CATALOG.ljust(40) + pages, b"/N %d /First %d" % (n, first))
        yield f"pdf_objstm_n_{n}_first_{first}.pdf", pdf_xref_stream_file(
            stm, b"", [(0, 0, 65535), (2, 5, 0), (2, 5, 65535), (0, 0, 0), (0, 0, 0), (1, len(head), 0)])
    # 1 GiB of zeros behind the object stream's header: the inflate budget ends it.
    c = zlib.compressobj(9)
    bomb = c.compress(b"1 0 2 40 " + CATALOG.ljust(40) + pages) + b"".join(c.compress(bytes(MIB)) for _ in range(1024))
    bomb += c.flush()
    stm = pdf_stream(5, b"/Type /ObjStm /Filter /FlateDecode /N 2 /First 9", bomb)
    yield "pdf_objstm_deflate_bomb.pdf", pdf_xref_stream_file(stm, b"", [(0, 0, 65535), (2, 5, 0), (2, 5, 1),
                                                                         (0, 0, 0), (0, 0, 0), (1, len(head), 0)])


def pdf_xref_stream_absurd():
    rows = [(0, 0, 65535), (1, 9, 0)]
    for name, entries in (("w_huge", b"/W [255 4294967295 18446744073709551615]"),
                          ("w_zero", b"/W [0 0 0]"),
                          ("size_huge", b"/Size 18446744073709551615"),
                          ("index_huge", b"/Index [0 18446744073709551615 18446744073709551615 10]"),
                          ("columns_huge", b"/DecodeParms << /Predictor 12 /Columns 18446744073709551615 >>"),
                          ("length_huge", b"/Length 18446744073709551615")):
        yield f"pdf_xref_stream_{name}.pdf", pdf_xref_stream_file(pdf_object(1, CATALOG), entries, rows)
    # Rows enough for every object a /Size could name, inflated past the budget.
    c = zlib.compressobj(9)
    data = b"".join(c.compress(b"\x01" * MIB) for _ in range(64)) + c.flush()
    yield "pdf_xref_stream_bomb.pdf", pdf_xref_stream_file(pdf_object(1, CATALOG), b"", rows, data=data)


def pdf_files():
    yield "pdf_prev_loop.pdf", pdf_prev_loop()
    yield "pdf_prev_chain.pdf", pdf_long_chain()
    yield "pdf_many_subsections.pdf", b"%PDF-1.7\nxref\n" + b"0 0\n" * MIB + pdf_end(9)
    yield from pdf_object_stream_files()
    yield from pdf_xref_stream_absurd()
    yield "pdf_unclosed_value.pdf", b"%PDF-1.7\n/Title (" + b"x" * (5 * MIB)
    yield "pdf_open_parentheses.pdf", b"%PDF-1.7\n" + b"/Title (" * (MIB // 8) + b"(" * (3 * MIB)
    yield "pdf_many_names.pdf", b"%PDF-1.7\n" + b"/Type /Page /Count 99999999999999999999 " * (100000)
    yield "pdf_slashes.pdf", b"%PDF" + b"/" * (4 * MIB)


# --- MP3 -------------------------------------------------------------------

def id3(frames, size=None, version=3, flags=0):
    body = b"".join(frames)
    n = len(body) if size is None else size
    ss = bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])
    return b"ID3" + bytes([version, 0, flags]) + ss + body


def frame(fid, data, size=None):
    return fid + struct.pack(">I", len(data) if size is None else size) + b"\0\0" + data


def mp3_files():
    for n in (0xFFFFFFFF, 0x7FFFFFFF):
        yield f"id3_frame_size_{n:x}.mp3", id3([frame(b"TIT2", b"\0T", size=n)]) + b"\0" * 1024
    yield "id3_tag_size_max.mp3", id3([frame(b"TIT2", b"\0T")], size=0x0FFFFFFF) + b"\0" * 1024
    yield "id3_extended_header_huge.mp3", id3([struct.pack(">I", 0xFFFFFFFF) + b"\0" * 6, frame(b"TIT2", b"\0T")],
                                               flags=0x40)
    yield "id3_many_frames.mp3", id3([frame(b"TXXX", b"\0a")] * 150000)
    yield "id3_only_trailer_tag.mp3", b"TAG" + b"\xff" * 125
    # The first audio frame is looked for behind the tag: over garbage, over
    # headers that no next frame confirms, and with frame counts that would
    # make the duration absurd.
    tag = id3([frame(b"TIT2", b"\0T")])
    yield "mp3_sync_over_ff_garbage.mp3", tag + b"\xff" * (8 * MIB)
    yield "mp3_sync_unconfirmed_headers.mp3", tag + b"\xff\xfb\x90\x64\x00" * (2 * MIB)
    yield "mp3_sync_past_the_bound.mp3", id3([frame(b"APIC", b"\0image/png\0\3\0" + b"\xff" * (3 * MIB))]) + \
        b"\xff\xfb\x90\x64\x00" * MIB
    yield "mp3_tag_ends_past_the_file.mp3", id3([frame(b"TIT2", b"\0T")], size=0x0FFFFFFF) + b"\xff\xfb\x90\x64" * 64
    audio = b"\xff\xfb\x90\x64" + b"\0" * 413
    for n in (0xFFFFFFFF, 0x80000000):
        yield f"mp3_xing_frames_{n:x}.mp3", tag + audio[:36] + b"Xing" + struct.pack(">II", 1, n) + audio[48:] + \
            audio * 4
        yield f"mp3_vbri_frames_{n:x}.mp3", tag + audio[:36] + b"VBRI" + struct.pack(">HHHII", 1, 0, 75, 0, n) + \
            audio[54:] + audio * 4


# --- RIFF / WAV ------------------------------------------------------------

def riff(form, chunks, size=None):
    body = form + b"".join(chunks)
    return b"RIFF" + u32le(len(body) if size is None else size) + body


def rchunk(cid, data, size=None):
    return cid + u32le(len(data) if size is None else size) + data + (b"\0" if len(data) % 2 else b"")


def riff_files():
    fmt = rchunk(b"fmt ", struct.pack("<HHIIHH", 1, 2, 44100, 176400, 4, 16))
    for n in (0xFFFFFFFF, 0x7FFFFFFF):
        yield f"riff_size_{n:x}.wav", riff(b"WAVE", [fmt], size=n)
        yield f"riff_chunk_{n:x}.wav", riff(b"WAVE", [rchunk(b"data", b"\0" * 16, size=n), fmt])
        yield f"riff_list_{n:x}.wav", riff(b"WAVE", [rchunk(b"LIST", b"INFO" + rchunk(b"INAM", b"x", size=n)),
                                                     rchunk(b"LIST", b"INFO", size=n)])
    yield "riff_many_chunks.wav", riff(b"WAVE", [rchunk(b"junk", b"")] * 600000)
    yield "riff_many_info_entries.wav", riff(b"WAVE", [rchunk(b"LIST", b"INFO" + rchunk(b"INAM", b"x") * 300000)])


# --- ZIP / Office ----------------------------------------------------------

def zip_archive(entries, central=None, eocd_count=None, zip64_count=None):
    """entries: (name, stored bytes, method, crc, uncompressed size).
    central: positions of entries listed by the central directory."""
    out, offsets = b"", []
    for name, data, method, crc, usize in entries:
        offsets.append(len(out))
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0x21, crc, len(data), usize,
                           len(name), 0) + name + data
    # Each listed entry's record is built once: a directory may list one a million times.
    records_ = [struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0x21, crc, len(data), usize,
                            len(name), 0, 0, 0, 0, 0, offsets[i]) + name
                for i, (name, data, method, crc, usize) in enumerate(entries)]
    cd_start = len(out)
    cd = b"".join(records_[i] for i in (central if central is not None else range(len(entries))))
    out += cd
    count = len(central if central is not None else entries)
    if zip64_count is not None:
        eocd64_at = len(out)
        out += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, zip64_count, zip64_count, len(cd), cd_start)
        out += struct.pack("<IIQI", 0x07064B50, 0, eocd64_at, 1)
        out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    else:
        n = count if eocd_count is None else eocd_count
        out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, n, n, len(cd), cd_start, 0)
    return out


CORE = (b'<?xml version="1.0" encoding="UTF-8"?><cp:coreProperties '
        b'xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
        b'xmlns:dc="http://purl.org/dc/elements/1.1/">%s</cp:coreProperties>')


def stored(name, data):
    return (name, data, 0, zlib.crc32(data), len(data))


def deflated_zeros(name, prefix, n, suffix):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = b" " * MIB
    parts = [c.compress(prefix)] + [c.compress(block) for _ in range(n // MIB)]
    parts += [c.compress(suffix), c.flush()]
    return (name, b"".join(parts), 8, 0, 0xFFFFFFFF)


def office_files():
    core = b"docProps/core.xml"
    yield "zip_bomb_part.docx", zip_archive([
        deflated_zeros(core, CORE.split(b"%s")[0] + b"<dc:title>", 3 * GIB, b"</dc:title>" + CORE.split(b"%s")[1]),
        stored(b"docProps/app.xml", b"<Properties><Pages>3</Pages></Properties>")])
    part = stored(core, CORE % b"<dc:title>t</dc:title>")
    yield "zip_repeated_name.docx", zip_archive([part], central=[0] * 60000)
    yield "zip_claims_65535_entries.docx", zip_archive([part], eocd_count=0xFFFF)
    yield "zip64_claims_billions.docx", zip_archive([part], zip64_count=1 << 40)
    yield "zip_size_ffffffff.docx", zip_archive([(core, b"x" * 64, 0, 0, 0xFFFFFFFF)])
    yield "zip_compressed_size_lies.docx", zip_archive([(core, b"x", 8, 0, 0x7FFFFFFF)])
    laughs = b'<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "aaaaaaaaaa">' + b"".join(
        b'<!ENTITY %c "%s">' % (ord("b") + i, (b"&%c;" % (ord("a") + i)) * 10) for i in range(9)) + \
        b']><r><title>&j;</title></r>'
    yield "xml_entity_expansion.docx", zip_archive([stored(core, laughs)])
    yield "xml_external_entity.docx", zip_archive([stored(
        core, b'<?xml version="1.0"?><!DOCTYPE r [<!ENTITY e SYSTEM "file:///etc/passwd">]><r><title>&e;</title></r>')])
    nested = b"<r>" + b"<a>" * 500000 + b"</a>" * 500000 + b"<title>t</title></r>"
    yield "xml_deep_nesting.docx", zip_archive([stored(core, nested)])


FAMILIES = [jpeg_files, png_files, pdf_files, mp3_files, riff_files, office_files]


# --- Costly files and amplifying folders --------------------------------------
# Files within every read bound whose cost once grew far past their size: each
# has a limit of its own on CPU time and peak memory, well above what it costs
# now (in the sanitizer build) and well below what it cost before.

COSTLY_CPU_SECONDS = 10
COSTLY_RSS_LIMIT = 160 << 20
# A run over many files that each inflate to megabytes of text keeps at most
# a bounded record per file (it held 16 MiB for each PNG and 8 MiB for each
# document before). Many files take a while in the sanitizer build.
AMPLIFY_RSS_LIMIT = 256 << 20
AMPLIFY_SECONDS = 600


def exif_overlapping_directories(segments=127):
    """APP1 blocks of 255 overlapping directories over one array of entries,
    each a GPS pointer back at a directory already entered: every directory
    walks thousands of entries, and each entry looks its target up."""
    size, base, dirs = 65535 - 2 - 6, 4096, 255
    blk = bytearray(size)
    blk[0:8] = b"MM" + struct.pack(">HI", 42, base)
    blk[base:base + 2] = b"\xff\xff"
    for j in range((size - base - 2) // 12):
        target = base + 12 * min(j + 1, dirs - 1)
        blk[base + 2 + 12 * j:base + 14 + 12 * j] = struct.pack(">HHIHH", 0x8825, 4, 1, 0, target)
    app1 = b"Exif\0\0" + bytes(blk)
    seg = b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1
    return b"\xff\xd8" + seg * segments + b"\xff\xd9"


def png_cut_streams(total=(16 << 20) - 4096):
    """Compressed iTXt chunks whose streams each inflate 1 MiB and then stop
    short of their end, filling the PNG read bound."""
    c = zlib.compressobj(9)
    stream = c.compress(b" " * (MIB - 1)) + c.flush(zlib.Z_SYNC_FLUSH)
    one = chunk(b"iTXt", b"K\0\x01\0\0\0" + stream)
    head = PNG_SIG + IHDR
    return head + one * ((total - len(head) - 12) // len(one)) + chunk(b"IEND", b"")


def png_amplifier():
    """18 KB: 17 compressed iTXt chunks under distinct keys, 1 MiB each inflated."""
    stream = zlib.compress(b" " * MIB, 9)
    return PNG_SIG + IHDR + b"".join(chunk(b"iTXt", b"K%02d\0\x01\0\0\0" % i + stream) for i in range(17)) + \
        chunk(b"IEND", b"")


def docx_amplifier():
    """9 KB: the core properties part eight times, each filling another
    property with 1 MiB."""
    fields = [b"title", b"creator", b"subject", b"description", b"lastModifiedBy", b"created", b"modified",
              b"Application"]
    parts = []
    for f in fields:
        xml = b"<r><%s>" % f + b"x" * (MIB - 64) + b"</%s></r>" % f
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        parts.append((b"docProps/core.xml", c.compress(xml) + c.flush(), 8, zlib.crc32(xml), len(xml)))
    return zip_archive(parts)


def zip_many_entries(n):
    """One entry, listed n times by a ZIP64 central directory."""
    return zip_archive([stored(b"docProps/core.xml", CORE % b"<dc:title>t</dc:title>")], central=[0] * n,
                       zip64_count=n)


def costly_files():
    yield "exif_overlapping_directories.jpg", exif_overlapping_directories()
    yield "png_cut_streams.png", png_cut_streams()
    yield "zip_million_entries.docx", zip_many_entries(1000000)


def amplifying_folders():
    yield "png_amplify", "amp{:04d}.png", png_amplifier(), 60
    yield "docx_amplify", "amp{:04d}.docx", docx_amplifier(), 40


def truncations():
    """Valid files of each family cut after every byte of their headers."""
    base = {
        "jpeg": camera_jpeg(),
        "png": PNG_SIG + IHDR + chunk(b"tEXt", b"Title\0T") + chunk(b"iTXt", b"Author\0\0\0\0\0A") +
        chunk(b"IEND", b""),
        "pdf": b"%PDF-1.4\n/Title (T) /Author (A) /Type /Page /Count 2",
        "mp3": id3([frame(b"TIT2", b"\0T"), frame(b"TPE1", b"\0A")]) + b"\xff\xfb" * 64 + b"TAG" + b"t" * 125,
        "wav": riff(b"WAVE", [rchunk(b"fmt ", struct.pack("<HHIIHH", 1, 2, 44100, 176400, 4, 16)),
                              rchunk(b"LIST", b"INFO" + rchunk(b"INAM", b"T\0") + rchunk(b"IART", b"A")),
                              rchunk(b"data", b"\0" * 8)]),
        "docx": zip_archive([stored(b"docProps/core.xml", CORE % b"<dc:title>T</dc:title>")]),
    }
    for family, data in base.items():
        for n in range(len(data)):
            yield f"{family}_cut_{n:04d}.{family}", data[:n]


def records(csv_bytes):
    rows = list(csv.reader(io.StringIO(csv_bytes.decode("utf-8", "replace"), newline="")))
    return rows[1:]


def generate(folder):
    """Writes the files: hostile and cut ones, and apart from them the costly
    files and the amplifying folders."""
    hostile, cut = os.path.join(folder, "hostile"), os.path.join(folder, "cut")
    os.makedirs(hostile, exist_ok=True)
    os.makedirs(cut, exist_ok=True)
    costly = os.path.join(folder, "costly")
    os.makedirs(costly, exist_ok=True)
    for name, data in costly_files():
        with open(os.path.join(costly, name), "wb") as f:
            f.write(data)
    for sub, pattern, data, n in amplifying_folders():
        os.makedirs(os.path.join(folder, "amplify", sub), exist_ok=True)
        for i in range(n):
            with open(os.path.join(folder, "amplify", sub, pattern.format(i)), "wb") as f:
                f.write(data)
    for family in FAMILIES:
        for name, data in family():
            with open(os.path.join(hostile, name), "wb") as f:
                f.write(data)
    for name, data in truncations():
        with open(os.path.join(cut, name), "wb") as f:
            f.write(data)


class HostileFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = None
        if KEEP:
            os.makedirs(KEEP, exist_ok=True)
            cls.dir = KEEP
        else:
            cls.tmp = tempfile.TemporaryDirectory()
            cls.dir = cls.tmp.name
        # Written by another process: a child's peak memory counts the memory
        # of the process it was forked from, which must stay small.
        subprocess.run([sys.executable, __file__, "--generate", cls.dir], check=True)
        cls.hostile = os.path.join(cls.dir, "hostile")
        cls.cut = os.path.join(cls.dir, "cut")
        cls.names = sorted(os.listdir(cls.hostile))
        cls.cut_names = sorted(os.listdir(cls.cut))

    @classmethod
    def tearDownClass(cls):
        if cls.tmp:
            cls.tmp.cleanup()

    def run_one(self, *paths, env=None, limit=PER_FILE_SECONDS, options=()):
        start = time.monotonic()
        proc = subprocess.Popen([CLI, "--csv", "-", *options, *paths], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        # The record comes at the end, so the read below waits on a child that
        # hangs: the timer ends it.
        timer = threading.Timer(limit, proc.kill)
        timer.start()
        out = b""
        # Read while waiting so a full pipe never stalls the child.
        while True:
            chunk_ = proc.stdout.read(65536)
            if not chunk_:
                break
            out += chunk_
        _, status, usage = os.wait4(proc.pid, 0)
        timer.cancel()
        proc.returncode = os.waitstatus_to_exitcode(status)
        err = proc.stderr.read()
        proc.stdout.close()
        proc.stderr.close()
        seconds = time.monotonic() - start
        self.assertLess(seconds, limit, f"{paths}: still running after {limit} s")
        self.assertEqual(proc.returncode, 0, f"{paths}: {err.decode(errors='replace')[-2000:]}")
        self.cpu_seconds = usage.ru_utime + usage.ru_stime
        return out, seconds, usage.ru_maxrss * 1024

    def test_each_hostile_file_finishes_within_bounds(self):
        worst_time, worst_rss = (0, ""), (0, "")
        for name in self.names:
            with self.subTest(name):
                out, seconds, rss = self.run_one(os.path.join(self.hostile, name))
                self.assertEqual(len(records(out)), 1, f"{name}: one record")
                self.assertLess(rss, PEAK_RSS_LIMIT, f"{name}: peak memory {rss >> 20} MiB")
                worst_time = max(worst_time, (seconds, name))
                worst_rss = max(worst_rss, (rss, name))
        print(f"\n{len(self.names)} hostile files: slowest {worst_time[1]} {worst_time[0]:.2f} s, "
              f"largest peak memory {worst_rss[1]} {worst_rss[0] / MIB:.1f} MiB", file=sys.stderr)

    def test_costly_files_stay_within_their_limits(self):
        header = {}
        for name in sorted(os.listdir(os.path.join(self.dir, "costly"))):
            with self.subTest(name):
                out, _, rss = self.run_one(os.path.join(self.dir, "costly", name))
                rows = list(csv.reader(io.StringIO(out.decode("utf-8", "replace"), newline="")))
                self.assertEqual(len(rows), 2, f"{name}: one record")
                header = rows[0]
                record = dict(zip(header, rows[1]))
                print(f"\n{name}: {self.cpu_seconds:.2f} s CPU, peak memory {rss / MIB:.1f} MiB", file=sys.stderr)
                self.assertLess(self.cpu_seconds, COSTLY_CPU_SECONDS, f"{name}: CPU time")
                self.assertLess(rss, COSTLY_RSS_LIMIT, f"{name}: peak memory {rss >> 20} MiB")
                self.assertEqual(record.get("Status"), "OK", name)

    def test_amplifying_folders_keep_a_bounded_record_per_file(self):
        # A small quarantine, so that the peak shows what the run holds rather
        # than the freed memory the sanitizer keeps back to catch late uses.
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "quarantine_size_mb=16"]))
        for sub, _, _, n in amplifying_folders():
            with self.subTest(sub):
                # One worker: the bound is per record and per file in progress, and
                # each further worker may hold one more file's transient text.
                out, _, rss = self.run_one(os.path.join(self.dir, "amplify", sub), env=env,
                                         limit=AMPLIFY_SECONDS, options=("--jobs", "1"))
                self.assertEqual(len(records(out)), n)
                print(f"\n{sub}, {n} files: {self.cpu_seconds:.2f} s CPU, peak memory {rss / MIB:.1f} MiB",
                      file=sys.stderr)
                self.assertLess(rss, AMPLIFY_RSS_LIMIT, f"{sub}: peak memory {rss >> 20} MiB")

    def test_one_run_over_everything_goes_on_to_the_end(self):
        out, seconds, rss = self.run_one(self.hostile, self.cut)
        expected = len(self.names) + len(self.cut_names)
        self.assertEqual(len(records(out)), expected)
        print(f"\none run over {expected} files ({len(self.cut_names)} cut short): {seconds:.2f} s, "
              f"peak memory {rss / MIB:.1f} MiB", file=sys.stderr)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--generate"]:
        generate(sys.argv[2])
    else:
        unittest.main()
