"""The record of a file the CLI could not get through (it crashed or hung on
it), written as quorvath-cli writes a file it could not examine: status
Error, every other field empty, and the reason where the report gives one
(JSON's `error`; the text and CSV reports from the readable reading)."""
import base64

from .summary import _string

CRASHED = "analysis crashed"
TIMED_OUT = "analysis timed out"
SEPARATOR = b"-" * 40 + b"\n"
CSV_HEADER = b"File Name,Path,Size,Modified,Type,MIME,Metadata Summary,Status\n"
# The white space that makes a CSV field quoted when it starts with it.
_SPACES = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}


def _lossless(data):
    try:
        return _string(data.decode("utf-8")).encode("utf-8")
    except UnicodeDecodeError:
        return b'{"base64":"' + base64.b64encode(data) + b'"}'


def _starts_with_space(field):
    for n in range(1, min(4, len(field)) + 1):
        try:
            cp = ord(field[:n].decode("utf-8"))
        except (UnicodeDecodeError, TypeError):
            continue
        return cp in _SPACES or 0x2000 <= cp <= 0x200A
    return False


def csv_field(field):
    if not field:
        return field
    if any(c in field for c in b',"\r\n') or _starts_with_space(field) or field == b"\\.":
        return b'"' + field.replace(b'"', b'""') + b'"'
    return field


def error_record(path, reason, kinds, decoded):
    """{kind: bytes} of a one-file run whose only record is an Error."""
    name = path.rsplit(b"/", 1)[-1]
    why = reason.encode()
    out = {}
    if "json" in kinds:
        out["json"] = (b'{"path":' + _lossless(path) + b',"name":' + _lossless(name) +
                       b',"size":null,"sizeText":"","modified":null,"modifiedText":"","type":"","mime":"",'
                       b'"status":"Error","error":' + _string(reason).encode() + b',"metadata":{},"raw":[]}\n')
    if "txt" in kinds:
        out["txt"] = (b"FILE: " + name + b"\nPATH: " + path + b"\nTYPE: \nMIME: \nSIZE: \nMODIFIED: \nSTATUS: Error\n" +
                      (b"ERROR: " + why + b"\n" if decoded else b"") + SEPARATOR)
    if "csv" in kinds:
        summary = b"Error=" + why if decoded else b"Basic file metadata only"
        out["csv"] = (CSV_HEADER + csv_field(name) + b"," + csv_field(path) + b",,,,," + csv_field(summary) +
                      b",Error\n")
    if "summary" in kinds:
        out["summary"] = (b'{"files": 1, "groups": {"People": [], "Software": [], "Devices": [], "Places": []}, '
                          b'"dates": {}}\n')
    return out
