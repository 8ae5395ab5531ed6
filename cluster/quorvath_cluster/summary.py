"""The run summary of a whole list from the summaries of its shards.

Each shard's quorvath-cli writes its summary (--summary); merged in list order,
they give byte for byte the summary one run over the whole list writes: counts
add up, keys join, and a date replaces the one held only when strictly earlier
(or later), so a tie stays with the first file, as in one run.
"""
import json

GROUPS = ("People", "Software", "Devices", "Places")


def _digits(s, at, n):
    part = s[at:at + n]
    if len(part) != n or not all("0" <= c <= "9" for c in part):
        return None
    return int(part)


def _days_in_month(y, m):
    if m == 2 and ((y % 4 == 0 and y % 100 != 0) or y % 400 == 0):
        return 29
    return (31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)[m - 1]


def _day_number(y, m, d):
    if m <= 2:
        y, m = y - 1, m + 12
    yy = y + 400
    return yy * 365 + yy // 4 - yy // 100 + yy // 400 + (153 * (m - 3) + 2) // 5 + d - 1


def date_instant(s):
    """Seconds for ordering, as quorvath-cli reads a date: a full calendar date
    ("YYYY-MM-DD" or "YYYY:MM:DD"), then optionally " " or "T" and hh:mm[:ss[.f]],
    then optionally "Z" or an offset; None when the text is no such date."""
    y, mo, d = _digits(s, 0, 4), _digits(s, 5, 2), _digits(s, 8, 2)
    if y is None or len(s) < 10 or s[4] not in "-:" or s[7] != s[4] or mo is None or d is None:
        return None
    if not 1 <= mo <= 12 or not 1 <= d <= _days_in_month(y, mo):
        return None
    seconds = _day_number(y, mo, d) * 86400
    at = 10
    if at < len(s) and s[at] in " T":
        h, mi, sec = _digits(s, at + 1, 2), _digits(s, at + 4, 2), 0
        if h is None or at + 3 >= len(s) or s[at + 3] != ":" or mi is None:
            return None
        at += 6
        if at < len(s) and s[at] == ":":
            sec = _digits(s, at + 1, 2)
            if sec is None:
                return None
            at += 3
            if at < len(s) and s[at] == ".":
                at += 1
                while at < len(s) and "0" <= s[at] <= "9":
                    at += 1
        if h > 23 or mi > 59 or sec > 60:
            return None
        seconds += h * 3600 + mi * 60 + sec
    if at < len(s) and s[at] == " ":
        at += 1
    if at < len(s) and s[at] == "Z":
        at += 1
    elif at < len(s) and s[at] in "+-":
        west = s[at] == "-"
        oh, om = _digits(s, at + 1, 2), 0
        if oh is None:
            return None
        at += 3
        if at < len(s) and s[at] == ":":
            at += 1
        if at < len(s):
            om = _digits(s, at, 2)
            if om is None:
                return None
            at += 2
        if oh > 23 or om > 59:
            return None
        seconds += (oh * 3600 + om * 60) * (1 if west else -1)
    return seconds if at == len(s) else None


def _string(s):
    out = ['"']
    for c in s:
        cp = ord(c)
        if c == '"':
            out.append('\\"')
        elif c == "\\":
            out.append("\\\\")
        elif c == "\n":
            out.append("\\n")
        elif c == "\r":
            out.append("\\r")
        elif c == "\t":
            out.append("\\t")
        elif cp < 0x20 or 0x7F <= cp <= 0x9F or cp in (0x2028, 0x2029):
            out.append("\\u%04x" % cp)
        else:
            out.append(c)
    out.append('"')
    return "".join(out)


def _lossless(v):
    if isinstance(v, dict):
        return '{"base64":"%s"}' % v["base64"]
    return _string(v)


def _date(name, d):
    return '"%s": {"value": %s, "key": %s, "path": %s}' % (name, _string(d["value"]), _string(d["key"]),
                                                         _lossless(d["path"]))


class SummaryMerge:
    """The summary of a whole list, fed the shards' summaries (bytes) in list
    order; holds the distinct values only."""

    def __init__(self):
        self.files = 0
        self.groups = {g: {} for g in GROUPS}
        self.earliest = self.latest = None

    def add(self, piece):
        s = json.loads(piece)
        self.files += s["files"]
        for g in GROUPS:
            for v in s["groups"][g]:
                entry = self.groups[g].setdefault(v["value"], [set(), 0])
                entry[0].update(v["keys"])
                entry[1] += v["files"]
        for name in ("earliest", "latest"):
            d = s["dates"].get(name)
            if d is None:
                continue
            t = date_instant(d["value"])
            if name == "earliest" and (self.earliest is None or t < self.earliest[0]):
                self.earliest = (t, d)
            if name == "latest" and (self.latest is None or t > self.latest[0]):
                self.latest = (t, d)

    def result(self):
        parts = []
        for g in GROUPS:
            ordered = sorted(self.groups[g].items(),
                             key=lambda kv: (-kv[1][1], kv[0].encode("utf-8", "surrogatepass")))
            values = ", ".join('{"value": %s, "keys": [%s], "files": %d}' % (
                _string(value), ", ".join(_string(k) for k in sorted(keys, key=lambda k: k.encode())), n)
                for value, (keys, n) in ordered)
            parts.append('"%s": [%s]' % (g, values))
        dates = ", ".join(_date(name, d[1]) for name, d in (("earliest", self.earliest), ("latest", self.latest))
                          if d)
        text = '{"files": %d, "groups": {%s}, "dates": {%s}}\n' % (self.files, ", ".join(parts), dates)
        return text.encode("utf-8")


def merge_summaries(pieces):
    """The summary JSON (bytes) of the shards' summaries (bytes), in list order."""
    merge = SummaryMerge()
    for piece in pieces:
        merge.add(piece)
    return merge.result()
