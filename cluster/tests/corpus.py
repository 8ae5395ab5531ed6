"""Small files of every family quorvath-cli reads, written by the tests."""
import io
import os
import random
import struct
import zipfile
import zlib


def jpeg(rng):
    def asc(tag, text):
        b = text.encode() + b"\0"
        return tag, 2, len(b), b

    entries = [asc(0x010F, rng.choice(["Canon", "NIKON", "SONY"])), asc(0x0110, "Model %d" % rng.randint(1, 99)),
               asc(0x0132, "2024:%02d:%02d 10:00:00" % (rng.randint(1, 12), rng.randint(1, 28)))]
    data_off = 8 + 2 + 12 * len(entries) + 4
    ifd, extra = struct.pack("<H", len(entries)), b""
    for tag, typ, count, value in entries:
        ifd += struct.pack("<HHII", tag, typ, count, data_off + len(extra))
        extra += value
    tiff = b"II*\0" + struct.pack("<I", 8) + ifd + struct.pack("<I", 0) + extra
    app1 = b"Exif\0\0" + tiff
    return (b"\xFF\xD8\xFF\xE1" + struct.pack(">H", len(app1) + 2) + app1 + b"\xFF\xDA\x00\x02" +
            rng.randbytes(rng.randint(10, 300)) + b"\xFF\xD9")


def png(rng):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    ihdr = struct.pack(">IIBBBBB", rng.randint(1, 4000), rng.randint(1, 4000), 8, 2, 0, 0, 0)
    text = b"Title\0" + ("picture %d" % rng.randint(0, 10**6)).encode() + b"\xe9"  # Latin-1
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"tEXt", text) +
            chunk(b"IDAT", zlib.compress(rng.randbytes(50))) + chunk(b"IEND", b""))


def pdf(rng):
    info = "<< /Title (Report %d) /Author (A. Writer) /Producer (\\344 tool) >>" % rng.randint(0, 999)
    body = "%PDF-1.4\n1 0 obj\n" + info + "\nendobj\n"
    return (body + "trailer\n<< /Info 1 0 R >>\n%%EOF\n").encode("latin-1")


def mp3(rng):
    def frame(fid, text):
        body = b"\x00" + text.encode("latin-1")
        return fid + struct.pack(">I", len(body)) + b"\0\0" + body

    frames = frame(b"TIT2", "Song %d" % rng.randint(0, 999)) + frame(b"TPE1", "Band")
    size = len(frames)
    syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    return b"ID3\x03\x00\x00" + syncsafe + frames + b"\xFF\xFB\x90\x00" + rng.randbytes(200)


def wav(rng):
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
    name = ("Take %d" % rng.randint(0, 99)).encode() + b"\0"
    info = b"INFO" + b"INAM" + struct.pack("<I", len(name)) + name
    data = rng.randbytes(64)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"LIST" + struct.pack("<I", len(info)) + info +
            b"data" + struct.pack("<I", len(data)) + data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def office(rng):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types/>')
        z.writestr("docProps/core.xml",
                   '<?xml version="1.0"?><cp:coreProperties xmlns:cp="x" xmlns:dc="y">'
                   '<dc:title>Doc %d</dc:title><dc:creator>Me</dc:creator></cp:coreProperties>' % rng.randint(0, 99))
        z.writestr("word/document.xml", "<w:document/>")
    return buf.getvalue()


def plain(rng):
    return rng.randbytes(rng.randint(0, 40))


MAKERS = [(".jpg", jpeg), (".png", png), (".pdf", pdf), (".mp3", mp3), (".wav", wav), (".docx", office),
          (".bin", plain), ("", plain)]


def make_corpus(root, count, seed=7):
    """count files in a tree two levels deep, some with awkward names; the
    same seed gives the same files. Returns their paths (bytes)."""
    rng = random.Random(seed)
    root = os.fsencode(root)
    paths = []
    for i in range(count):
        ext, make = MAKERS[i % len(MAKERS)]
        folder = os.path.join(root, b"d%02d" % (i % 23), b"e%d" % (i % 3))
        os.makedirs(folder, exist_ok=True)
        stem = rng.choice([b"f%05d" % i, b"name %d " % i, b"caf\xc3\xa9 %d" % i, b"raw\xff%d" % i,
                           b"line\nbreak%d" % i, b"\xe5\xb9\xb4%d" % i])
        path = os.path.join(folder, stem + ext.encode())
        with open(path, "wb") as f:
            f.write(make(rng))
        paths.append(path)
    return paths
