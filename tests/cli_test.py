"""quorvath-cli end to end: reports, options, exit statuses, path lists, JSON
Lines, terminal output, read back by real consumers (csv, json)."""
import base64
import csv
import datetime
import io
import json
import os
import pty
import re
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import tty
import unittest
import zipfile
import zlib

CLI = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/native/quorvath-cli")
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The test build whose analyzer never returns on a file named *.stall.*.
STALLING = os.environ.get("QUORVATH_STALLING_CLI") or os.path.join(os.path.dirname(CLI), "tests",
                                                                    "quorvath-cli-stalling")


def reachable_by_others(path):
    """Whether a user who is neither owner nor group may run path: every folder above it searchable."""
    path = os.path.abspath(path)
    if not os.stat(path).st_mode & 0o001:
        return False
    folder = os.path.dirname(path)
    while True:
        if not os.stat(folder).st_mode & 0o001:
            return False
        parent = os.path.dirname(folder)
        if parent == folder:
            return True
        folder = parent


def run(*args, timeout=60, **kw):
    return subprocess.run([CLI, *args], capture_output=True, timeout=timeout, **kw)


def json_lines(data):
    """Every line parsed on its own, as a JSON Lines reader does."""
    text = data.decode("utf-8")
    assert text.endswith("\n") or text == "", text
    return [json.loads(line) for line in text.split("\n")[:-1]]


def lossless(v):
    """The bytes a lossless JSON field holds."""
    if isinstance(v, dict):
        return base64.b64decode(v["base64"], validate=True)
    return v.encode("utf-8")


def png_with_text(*pairs):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    body = b"".join(chunk(b"tEXt", k + b"\0" + v) for k, v in pairs)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) + body +
            chunk(b"IEND", b""))


class CliTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, data=b"x"):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_text_report_to_standard_output_by_default(self):
        self.write("b.txt", b"hello")
        self.write("a/x.bin", b"")
        out = run(self.dir)
        self.assertEqual(out.returncode, 0, out.stderr)
        text = out.stdout.decode()
        self.assertTrue(text.startswith("FILE: x.bin\nPATH: " + os.path.join(self.dir, "a", "x.bin") + "\n"))
        self.assertIn("File Signature: 68656c6c6f\n", text)
        self.assertEqual(text.count("-" * 40 + "\n"), 2)

    def test_csv_read_back_by_a_real_consumer(self):
        names = ["plain.txt", "com,ma.txt", 'quo"te.txt', " lead.txt", "\u00a0nbsp.txt",
                 "line\nbreak.txt", "\\.", "noext"]
        for n in names:
            self.write(n, b"data")
        out = run("--csv", "-", self.dir)
        self.assertEqual(out.returncode, 0, out.stderr)
        rows = list(csv.reader(io.StringIO(out.stdout.decode("utf-8"), newline="")))
        self.assertEqual(rows[0], ["File Name", "Path", "Size", "Modified", "Type", "MIME",
                                   "Metadata Summary", "Status"])
        self.assertEqual(sorted(r[0] for r in rows[1:]), sorted(names))
        for r in rows[1:]:
            self.assertEqual(len(r), 8)
            self.assertEqual(r[1], os.path.join(self.dir, r[0]))
            self.assertEqual(r[6], "Basic file metadata only")
            self.assertEqual(r[7], "OK")
        noext = next(r for r in rows if r[0] == "noext")
        self.assertEqual(noext[4], " file")
        self.assertEqual(noext[5], "")
        self.assertIn(b'," file",,Basic', out.stdout)

    def test_both_reports_to_files(self):
        self.write("a.txt")
        txt, csvf = os.path.join(self.dir, "r.txt"), os.path.join(self.dir, "r.csv")
        out = run("--txt", txt, "--csv", csvf, os.path.join(self.dir, "a.txt"))
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout, b"")
        with open(txt, "rb") as f:
            self.assertTrue(f.read().startswith(b"FILE: a.txt\n"))
        with open(csvf, "rb") as f:
            self.assertEqual(f.read().count(b"\n"), 2)

    def full_device(self):
        """/dev/full, or a node of that device made here where /dev lacks it."""
        if os.path.exists("/dev/full") and stat.S_ISCHR(os.stat("/dev/full").st_mode):
            return "/dev/full"
        node = os.path.join(self.dir, "full")
        try:
            os.mknod(node, stat.S_IFCHR | 0o666, os.makedev(1, 7))
        except OSError:
            self.skipTest("no full device available")
        return node

    def test_full_device_is_a_failure_not_a_success(self):
        self.write("in/a.txt")
        full = self.full_device()
        for opt in ("--csv", "--txt", "--json"):
            out = run(opt, full, os.path.join(self.dir, "in"))
            self.assertEqual(out.returncode, 1)
            self.assertIn(b"cannot write " + full.encode(), out.stderr)

    def test_full_disk_keeps_the_old_report_byte_for_byte(self):
        """A report into a full file system (a small tmpfs in a private mount
        namespace) fails and leaves the old report and no temporary file."""
        for i in range(40):
            self.write("in/file%02d_%s.txt" % (i, "n" * 60))
        disk = os.path.join(self.dir, "disk")
        os.mkdir(disk)
        # A hard-linked report is written in place: it too stays whole.
        for link in ("", "r.link"):
            script = r"""
                mount -t tmpfs -o size=64k tmpfs "$1" || exit 77
                head -c 3000 /dev/urandom > "$1/r.txt"; cp "$1/r.txt" "$3/old.bin"
                [ -z "$4" ] || ln "$1/r.txt" "$1/$4"
                head -c 1000000 /dev/zero > "$1/fill" 2>/dev/null
                "$2" --txt "$1/r.txt" "$3/in" 2>"$3/err"; echo $? > "$3/rc"
                rm -f "$3/cmp"; cmp -s "$1/r.txt" "$3/old.bin" && echo same > "$3/cmp"
                ls -A "$1" > "$3/names"
            """
            try:
                done = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", disk, CLI, self.dir, link],
                                      capture_output=True, timeout=60)
            except FileNotFoundError:
                self.skipTest("no unshare")
            if done.returncode != 0 or not os.path.exists(os.path.join(self.dir, "rc")):
                self.skipTest("cannot mount a small file system here: %r" % done.stderr)

            def read(name):
                with open(os.path.join(self.dir, name)) as f:
                    return f.read()
            self.assertEqual(read("rc").strip(), "1", link)
            self.assertIn("cannot write", read("err"))
            self.assertTrue(os.path.exists(os.path.join(self.dir, "cmp")), "the old report changed: " + link)
            self.assertEqual(read("names").split(), sorted(["fill", "r.txt"] + ([link] if link else [])))

    def test_report_that_cannot_be_created(self):
        self.write("a.txt")
        out = run("--txt", os.path.join(self.dir, "missing", "r.txt"), self.dir)
        self.assertEqual(out.returncode, 1)
        self.assertIn(b"cannot create", out.stderr)

    def test_decoded_reports(self):
        # A UTF-16 title with its byte-order mark, in an ID3 version 2.3 tag.
        body = b"\x01\xff\xfe" + "T\u00edtulo".encode("utf-16-le")
        frame = b"TIT2" + len(body).to_bytes(4, "big") + b"\0\0" + body
        song = self.write("song.mp3", b"ID3\x03\0\0" + bytes([0, 0, 0, len(frame)]) + frame)
        raw = run("--txt", "-", song)
        self.assertIn(b"Title: \x01\xff\xfeT\0", raw.stdout)
        decoded = run("--decoded", "--txt", "-", "--csv", os.path.join(self.dir, "r.csv"), song)
        self.assertEqual(decoded.returncode, 0, decoded.stderr)
        self.assertIn("Title: T\u00edtulo\n", decoded.stdout.decode())
        with open(os.path.join(self.dir, "r.csv"), encoding="utf-8", newline="") as f:
            self.assertEqual(list(csv.DictReader(f))[0]["Metadata Summary"], "Title=T\u00edtulo")

    def test_usage_errors(self):
        for args in ([], ["--txt"], ["--bogus", self.dir], ["--jobs", "0", self.dir], ["--jobs", "x", self.dir],
                     ["--jobs", "257", self.dir], ["--jobs"]):
            out = run(*args)
            self.assertEqual(out.returncode, 2, args)
            self.assertEqual(out.stderr.count(b"\n"), 2)

    def mixed_tree(self, count):
        for i in range(count):
            kind = i % 5
            if kind == 0:
                self.write(f"d{i % 7}/p{i}.jpg", b"\xff\xd8\xff\xe1" + bytes(i % 300))
            elif kind == 1:
                self.write(f"d{i % 7}/s{i}.mp3", b"ID3\x03\x00\x00\x00\x00\x00\x10TIT2" + bytes(i % 50))
            elif kind == 2:
                self.write(f"d{i % 7}/f{i}.pdf", b"%PDF-1.4 /Title (x) /Type /Page" * (i % 4))
            elif kind == 3:
                self.write(f"d{i % 7}/w{i}.wav", b"RIFF\x10\x00\x00\x00WAVEfmt " + bytes(i % 30))
            else:
                self.write(f"d{i % 7}/t{i}.txt", b"t" * (i % 40))

    def test_reports_are_identical_for_any_number_of_workers(self):
        self.mixed_tree(400)
        outputs = []
        reports = tempfile.TemporaryDirectory()
        self.addCleanup(reports.cleanup)
        for jobs in ("1", "2", "8"):
            csv_path = os.path.join(reports.name, f"r{jobs}.csv")
            out = run("--jobs", jobs, "--txt", "-", "--csv", csv_path, self.dir)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertEqual(out.stderr, b"", "no progress line when standard error is not a terminal")
            with open(csv_path, "rb") as f:
                outputs.append((out.stdout, f.read()))
        self.assertEqual(outputs[0], outputs[1])
        self.assertEqual(outputs[0], outputs[2])

    def test_progress_line_only_on_a_terminal_and_erased(self):
        import pty
        self.mixed_tree(3000)
        plain = run("--csv", "-", self.dir)
        leader, follower = pty.openpty()
        try:
            proc = subprocess.run([CLI, "--jobs", "1", "--csv", "-", self.dir], stdout=subprocess.PIPE,
                                  stderr=follower, timeout=120)
            os.close(follower)
            shown = b""
            while True:
                try:
                    chunk = os.read(leader, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
        finally:
            os.close(leader)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(proc.stdout, plain.stdout)
        # A run shorter than one redraw shows nothing; a longer one ends erased.
        if shown:
            self.assertRegex(shown, rb"\r[0-9,]+ of 3,000 file\(s\), [0-9,]+ files/s")
            self.assertRegex(shown, rb"\r +\r$")

    def test_pipe_socket_and_device_never_block(self):
        self.write("a.txt")
        os.mkfifo(os.path.join(self.dir, "fifo"))
        import socket
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(os.path.join(self.dir, "sock"))
        try:
            out = run("--csv", "-", self.dir, "/dev/zero", timeout=20)
        finally:
            sock.close()
        # Each of them is a file that could not be read.
        self.assertEqual(out.returncode, 3, out.stderr)
        rows = {r[0]: r for r in csv.reader(io.StringIO(out.stdout.decode(), newline=""))}
        for name in ("fifo", "sock", "zero"):
            self.assertEqual(rows[name][7], "Error", name)
        self.assertEqual(rows["a.txt"][7], "OK")


class TempCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        for root, dirs, _ in os.walk(self.dir):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        self.tmp.cleanup()

    def write(self, name, data=b"x"):
        path = os.path.join(os.fsencode(self.dir), os.fsencode(name))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return os.fsdecode(path)

    def records(self, *args, **kw):
        out = run("--json", "-", *args, **kw)
        return out, json_lines(out.stdout)


class ArgumentsTest(TempCase):
    def test_file_timeout_takes_seconds_above_zero(self):
        self.write("a.txt")
        for value in ("0", "0.000", "-1", "1e3", "1.5s", ".", "1000001", "x"):
            out = run("--file-timeout", value, os.path.join(self.dir, "a.txt"))
            self.assertEqual(out.returncode, 2, value)
            self.assertIn(b"--file-timeout", out.stderr)
        for value in ("0.001", ".5", "30", "1000000"):
            out = run("--file-timeout", value, os.path.join(self.dir, "a.txt"))
            self.assertEqual(out.returncode, 0, (value, out.stderr))


    def test_white_space_is_part_of_a_name(self):
        names = ["report", "report ", " report", "\u00a0report", "report\u00a0", "report\t"]
        for n in names:
            self.write(n, n.encode())
        for n in names:
            out, recs = self.records(os.path.join(self.dir, n))
            self.assertEqual(out.returncode, 0, (n, out.stderr))
            self.assertEqual([r["name"] for r in recs], [n])
            self.assertEqual(recs[0]["size"], len(n.encode()))
        # A name that exists only with a trailing space is not found without it.
        self.write("only ", b"")
        out, recs = self.records(os.path.join(self.dir, "only"))
        self.assertEqual(out.returncode, 3)
        self.assertEqual(recs[0]["status"], "Error")

    def test_two_options_naming_one_target(self):
        self.write("a.txt")
        target = os.path.join(self.dir, "r")
        cases = [["--txt", target, "--csv", target],
                 ["--txt", target, "--json", os.path.join(self.dir, ".", "x", "..", "r")],
                 ["--csv", "-", "--json", "-"],
                 ["--txt", "-", "--csv", "-"],
                 ["--txt", target, "--txt", target + "2"]]
        for args in cases:
            out = run(*args, os.path.join(self.dir, "a.txt"))
            self.assertEqual(out.returncode, 2, args)
            self.assertEqual(out.stdout, b"")
            self.assertEqual(out.stderr.count(b"\n"), 2, out.stderr)
            self.assertFalse(os.path.exists(target), args)

    def test_help_and_version(self):
        for opt in ("-h", "--help"):
            out = run(opt)
            self.assertEqual(out.returncode, 0)
            self.assertEqual(out.stderr, b"")
            self.assertTrue(out.stdout.startswith(b"usage: quorvath-cli "))
            for option in (b"--txt", b"--csv", b"--json", b"--files-from", b"--null", b"--help", b"--version"):
                self.assertIn(option, out.stdout)
        # The README shows the help as the program prints it.
        with open(os.path.join(ROOT, "README.md"), "rb") as f:
            self.assertIn(run("--help").stdout, f.read())
        with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
            version = re.search(r"project\(quorvath VERSION ([0-9.]+)", f.read()).group(1)
        out = run("--version")
        self.assertEqual((out.returncode, out.stdout), (0, f"quorvath-cli (Quorvath Metadata Analyzer) {version}\n".encode()))
        # "/?" is a path here: only Windows takes it as a request for help.
        out = run("/?")
        self.assertEqual(out.returncode, 3)

    def test_exit_statuses(self):
        good = self.write("a.txt")
        missing = os.path.join(self.dir, "typo.txt")
        self.assertEqual(run(good).returncode, 0)
        self.assertEqual(run("--txt", os.path.join(self.dir, "no", "r.txt"), good).returncode, 1)
        for args in ([], ["--nope", good], ["--json"], ["--txt", "", good], ["--null", good]):
            out = run(*args)
            self.assertEqual(out.returncode, 2, args)
            self.assertEqual(out.stdout, b"")
        out, recs = self.records(good, missing, missing)
        self.assertEqual(out.returncode, 3)
        self.assertEqual(out.stderr, ("quorvath-cli: %s: no such file or folder\n" % missing).encode())
        self.assertEqual([(r["name"], r["status"]) for r in recs], [("a.txt", "OK"), ("typo.txt", "Error")])
        # A report that cannot be written outranks a missing path.
        self.assertEqual(run("--csv", os.path.join(self.dir, "no", "r"), missing).returncode, 1)

    def test_one_folder_walked_beside_the_run_gives_the_queued_reports(self):
        # Names that sort around the separator, within their first eight bytes and past them.
        names = ["b/x", "b-c", "b.txt", "b0", "B", "a b/c.png", "abcdefgh/y", "abcdefgh-z", "\u00e9/t", "c/d/e"]
        names += ["many/%04d.txt" % i for i in range(700)]
        for n in names:
            self.write("tree/" + n, png_with_text((b"Title", n.encode())) if n.endswith(".png") else n.encode())
        tree = os.path.join(self.dir, "tree")
        for jobs in (["--jobs", "1"], []):
            for opt in ("--txt", "--csv", "--json"):
                alone = run(*jobs, opt, "-", tree)
                # Named twice, the folder is queued whole and sorted first.
                queued = run(*jobs, opt, "-", tree, tree)
                self.assertEqual(alone.returncode, 0, alone.stderr)
                self.assertEqual(alone.stdout, queued.stdout, (jobs, opt))
            paths = [r["path"] for r in json_lines(run(*jobs, "--json", "-", tree).stdout)]
            want = sorted(os.path.join(tree, n).encode() for n in names)
            self.assertEqual([p.encode() for p in paths], want)

    def test_folder_that_cannot_be_listed(self):
        self.write("tree/a.txt")
        self.write("tree/locked/hidden.txt")
        self.write("tree/z.txt")
        locked = os.path.join(self.dir, "tree", "locked")
        os.chmod(locked, 0)
        preexec = None
        if os.geteuid() == 0:
            # Root lists any folder: the program runs as an ordinary user instead,
            # which needs a build that others may reach (a checkout under a 0700
            # folder, such as mktemp -d makes, is not).
            if not reachable_by_others(CLI):
                self.skipTest("the build under %s is out of an ordinary user's reach" % CLI)
            os.chmod(self.dir, 0o755)
            def preexec():
                os.setgid(65534)
                os.setuid(65534)
        out, recs = self.records(os.path.join(self.dir, "tree"), preexec_fn=preexec)
        self.assertEqual(out.returncode, 3, out.stderr)
        self.assertEqual(out.stderr, ("quorvath-cli: %s: cannot list folder: Permission denied\n" % locked).encode())
        self.assertEqual([r["name"] for r in recs], ["a.txt", "z.txt"])
        # A named folder that cannot be listed says so too.
        out = run(locked, preexec_fn=preexec)
        self.assertEqual(out.returncode, 3)
        self.assertIn(b"cannot list folder", out.stderr)


class ColumnsAndWalkTest(TempCase):
    """--columns, --tsv, --ext and --max-depth, and status 3 for a file that cannot be read."""

    def tree(self):
        png = png_with_text((b"Title", "J\u00f6rg M\u00fcller".encode("latin-1")))
        for n in ("t/A.PNG", "t/n.txt", "t/sub/b.png", "t/sub/deep/c.png", "t/sub/deep/d.TXT"):
            self.write(n, png if n.lower().endswith(".png") else b"text")
        return os.path.join(self.dir, "t")

    def names(self, *args):
        out = run("--json", "-", *args)
        self.assertEqual(out.returncode, 0, out.stderr)
        return [r["name"] for r in json_lines(out.stdout)]

    def test_ext_and_max_depth_limit_the_walk(self):
        t = self.tree()
        cases = [([], ["A.PNG", "n.txt", "b.png", "c.png", "d.TXT"]),
                 (["--ext", "png"], ["A.PNG", "b.png", "c.png"]),
                 (["--ext", ".TXT, png"], ["A.PNG", "n.txt", "b.png", "c.png", "d.TXT"]),
                 (["--max-depth", "0"], ["A.PNG", "n.txt"]),
                 (["--max-depth=1", "--ext", "png"], ["A.PNG", "b.png"])]
        for args, want in cases:
            # One folder alone is walked beside the run; with a second path it is queued first.
            self.assertEqual(self.names(*args, t), want, args)
            other = self.write("z.bin")
            self.assertEqual(self.names(*args, t, other), want + ["z.bin"], args)
        # A file named on its own is kept whatever its extension.
        self.assertEqual(self.names("--ext", "png", os.path.join(t, "n.txt")), ["n.txt"])
        for bad in (["--max-depth", "-1", t], ["--max-depth", "x", t], ["--ext", ",", t], ["--ext", "a/b", t],
                    ["--columns", "name", t], ["--columns", ",", "--csv", "-", t]):
            out = run(*bad)
            self.assertEqual(out.returncode, 2, bad)
            self.assertEqual(out.stdout, b"")

    def test_columns_write_one_field_per_column(self):
        t = self.tree()
        out = run("--columns", "name,size,PNG Title,Dimensions,modified,nosuch", "--csv", "-", "--ext", "png", t)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertTrue(out.stdout.endswith(b"\r\n"))
        rows = list(csv.reader(io.StringIO(out.stdout.decode("utf-8"), newline="")))
        self.assertEqual(rows[0], ["File Name", "Size", "PNG Title", "Dimensions", "Modified", "nosuch"])
        self.assertEqual([r[0] for r in rows[1:]], ["A.PNG", "b.png", "c.png"])
        size = os.path.getsize(os.path.join(t, "A.PNG"))
        self.assertEqual(rows[1][1:4], [str(size), "J\u00f6rg M\u00fcller", "1 \u00d7 1"])
        datetime.datetime.strptime(rows[1][4], "%Y-%m-%d %H:%M:%S")
        self.assertEqual(rows[1][5], "")
        # TSV: the table's default columns, or the named ones.
        out = run("--tsv", "-", os.path.join(t, "A.PNG"))
        lines = out.stdout.decode("utf-8").split("\n")
        self.assertEqual(lines[0].split("\t"), ["File Name", "Path", "Size", "Modified", "Type", "MIME", "Metadata",
                                                "Status"])
        self.assertEqual(lines[1].split("\t")[2], str(size))
        self.assertEqual(lines[2:], [""])
        tsv = os.path.join(self.dir, "r.tsv")
        out = run("--columns", "name,status", "--tsv", tsv, "--csv", "-", os.path.join(t, "n.txt"))
        self.assertEqual(out.returncode, 0, out.stderr)
        with open(tsv, "rb") as f:
            self.assertEqual(f.read(), b"File Name\tStatus\nn.txt\tOK\n")
        self.assertEqual(out.stdout, b"File Name,Status\r\nn.txt,OK\r\n")
        # Without --columns, --csv is the stored CSV report.
        self.assertTrue(run("--csv", "-", tsv).stdout.startswith(b"File Name,Path,Size,Modified,Type,MIME,"
                                                                  b"Metadata Summary,Status\n"))

    def test_a_file_that_cannot_be_read_gives_status_3(self):
        good = self.write("a.txt")
        pipe = os.path.join(self.dir, "p.txt")
        os.mkfifo(pipe)
        out, recs = self.records(good, pipe)
        self.assertEqual(out.returncode, 3, out.stderr)
        self.assertEqual([r["status"] for r in recs], ["OK", "Error"])
        self.assertEqual(run(good).returncode, 0)


class TerminalTest(TempCase):
    NAME = b"e\x1b]0;title\x07\x1b[2Jx\x7f\xc2\x9b\x9b\xe6\x97\xa5\tz"
    SHOWN = b"e\\x1b]0;title\\x07\\x1b[2Jx\\x7f\\xc2\\x9b\\x9b\xe6\x97\xa5\tz"

    def on_pty(self, *args):
        """Runs the program with standard output and error on a terminal."""
        master, slave = pty.openpty()
        tty.setraw(slave)  # no LF to CR LF: the bytes as the program wrote them
        proc = subprocess.Popen([CLI, *args], stdout=slave, stderr=slave, stdin=subprocess.DEVNULL)
        os.close(slave)
        data = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the other end closed
                break
            if not chunk:
                break
            data += chunk
        os.close(master)
        return proc.wait(timeout=60), data

    def test_controls_escaped_on_a_terminal_exact_on_a_pipe(self):
        path = self.write(self.NAME, b"1")
        rc, shown = self.on_pty(os.fsdecode(path))
        self.assertEqual(rc, 0)
        self.assertIn(b"FILE: " + self.SHOWN + b"\n", shown)
        self.assertNotIn(b"\x1b", shown)
        self.assertNotIn(b"\x07", shown)
        out = run(os.fsdecode(path))
        self.assertIn(b"FILE: " + self.NAME + b"\n", out.stdout)
        # Standard error on a terminal is escaped the same way.
        rc, shown = self.on_pty(os.fsdecode(path) + "-missing")
        self.assertEqual(rc, 3)
        self.assertIn(b"quorvath-cli: " + os.path.join(os.fsencode(self.dir), self.SHOWN) + b"-missing: no such",
                      shown)
        # JSON needs no escaping of its own: its strings carry no raw control.
        rc, shown = self.on_pty("--json", "-", os.fsdecode(path))
        self.assertEqual(rc, 0)
        self.assertEqual(json_lines(shown)[0]["size"], 1)


class FilesFromTest(TempCase):
    def test_separators_union_and_duplicates(self):
        names = ["a.txt", "b c.txt", " lead.txt", "trail.txt ", "\u00a0nb.txt", "d.txt"]
        paths = [self.write(n) for n in names]
        listed = paths[1:5]
        cases = {
            "lf": ("\n".join(listed) + "\n").encode(),
            "crlf": ("\r\n".join(listed)).encode(),  # no ending on the last line
            "blank lines": ("\n\n" + "\n\n".join(listed) + "\n\n").encode(),
        }
        for label, data in cases.items():
            lst = os.path.join(self.dir, "list")
            with open(lst, "wb") as f:
                f.write(data)
            out, recs = self.records("--files-from", lst, paths[0], paths[1])
            self.assertEqual(out.returncode, 0, (label, out.stderr))
            self.assertEqual(sorted(r["name"] for r in recs), sorted(names[:5]), label)
        nul = "\0".join(listed).encode() + b"\0"
        out, recs = self.records("--files-from", "-", "--null", paths[5], input=nul)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(sorted(r["name"] for r in recs), sorted(names[1:]))
        # With --null a line feed is part of a name.
        weird = self.write("two\nlines")
        out, recs = self.records("--null", "--files-from=-", input=weird.encode() + b"\0")
        self.assertEqual([r["name"] for r in recs], ["two\nlines"])

    def test_list_from_standard_input_and_missing_entries(self):
        a = self.write("a.txt")
        missing = os.path.join(self.dir, "gone")
        out, recs = self.records("--files-from", "-", input=(a + "\n" + missing + "\n").encode())
        self.assertEqual(out.returncode, 3)
        self.assertEqual(out.stderr, ("quorvath-cli: %s: no such file or folder\n" % missing).encode())
        self.assertEqual([r["status"] for r in recs], ["OK", "Error"])
        out, recs = self.records("--files-from", "-", input=b"")
        self.assertEqual((out.returncode, recs), (0, []))
        out = run("--files-from", os.path.join(self.dir, "no-list"))
        self.assertEqual(out.returncode, 2)
        self.assertIn(b"cannot read", out.stderr)

    def test_an_endless_list_or_an_over_long_entry_is_a_usage_error(self):
        a = self.write("a.txt")
        cases = (
            (["--files-from", "/dev/zero"], b"", b"entry 1 is longer than 32,767 bytes"),
            (["--files-from", "/dev/zero", "--null"], b"", b"more than 32,767 empty entries before entry 1"),
            (["--files-from", "-"], (a + "\n\n" + a + "\r\n" + "x" * 32768 + "\n").encode(),
             b"entry 3 is longer than 32,767 bytes"),
            (["--files-from", "-", "--null"], (a + "\0" + "y" * 40000).encode(), b"entry 2 is longer"),
            # A NUL in a line would open the name before it under the name after it.
            (["--files-from", "-"], (a + "\n\n" + a + "\0" + self.write("b.txt") + "\n").encode(),
             b"line 3 holds a NUL byte (for a list of NUL-separated names, use --null)"),
        )
        for args, data, message in cases:
            out = run(*args, "--csv", os.devnull, input=data)
            self.assertEqual(out.returncode, 2, (args, out.stderr))
            self.assertIn(message, out.stderr, args)
            self.assertNotIn(b"Aborted", out.stderr)
        # At the limit, with the CR of its line, an entry is still a path (one that names nothing here).
        out = run("--files-from", "-", "--csv", os.devnull, input=("z" * 32767 + "\r\n" + a).encode())
        self.assertEqual(out.returncode, 3, out.stderr)


class JsonTest(TempCase):
    def test_fields_and_raw_bytes_read_back(self):
        odd = b"a\0b\xff\xfe\x1b"
        png = self.write("p.png", png_with_text((b"Title", "caf\u00e9\0\u65e5\U0001F600".encode()),
                                                (b"Raw", odd), (b"Bad\xff", b"v")))
        bad_name = self.write(b"n\xff.bin", b"\0\1")
        out, recs = self.records(self.dir)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(len(recs), 2)
        by = {lossless(r["name"]): r for r in recs}
        rec = by[b"p.png"]
        self.assertEqual(rec["path"], png)
        self.assertEqual((rec["type"], rec["mime"], rec["status"]), ("PNG image", "image/png", "OK"))
        raw = {lossless(e["key"]): lossless(e["value"]) for e in rec["raw"]}
        self.assertEqual(raw[b"PNG Title"], "caf\u00e9\0\u65e5\U0001F600".encode())
        self.assertEqual(raw[b"PNG Raw"], odd)
        self.assertEqual(raw[b"PNG Bad\xff"], b"v")
        self.assertIsInstance(rec["raw"][0]["value"], (str, dict))
        # metadata is the decoded reading: tEXt is Latin-1 whatever bytes it holds.
        self.assertEqual(rec["metadata"]["PNG Title"], "caf\u00e9\0\u65e5\U0001F600".encode().decode("latin-1"))
        self.assertEqual(rec["metadata"]["PNG Raw"], odd.decode("latin-1"))
        self.assertEqual(lossless(by[b"n\xff.bin"]["path"]), os.fsencode(bad_name))
        self.assertEqual(set(rec), {"path", "name", "size", "sizeText", "modified", "modifiedText", "type", "mime",
                                    "status", "metadata", "raw"})
        # No raw control byte on any line, so a terminal shows it safely.
        self.assertIsNone(re.search(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]", out.stdout))

    def test_jq_reads_every_line(self):
        import shutil
        if not shutil.which("jq"):
            self.skipTest("jq is not installed")
        self.write("p.png", png_with_text((b"Raw", b"a\0b\xff\x1b"), (b"T\xc3\xa9", "\u2028\U0001F600".encode())))
        self.write(b"n\xff\x1b.bin", b"")
        out, recs = self.records(self.dir)
        jq = subprocess.run(["jq", "-c", "."], input=out.stdout, capture_output=True, timeout=60)
        self.assertEqual(jq.returncode, 0, jq.stderr)
        self.assertEqual([json.loads(line) for line in jq.stdout.decode().split("\n") if line], recs)

    def test_sizes_and_times_against_the_file_system(self):
        times = {"old.txt": -86400 * 365 * 10 - 17, "epoch.txt": 0, "now.txt": None, "late.txt": 4102444800 + 59}
        for name, t in times.items():
            p = self.write(name, b"x" * (len(name) * 1000))
            if t is not None:
                os.utime(p, (t, t))
        for tz, suffix in (("UTC0", "+00:00"), ("QQQ+03:30", "-03:30"), ("QQQ-05:45", "+05:45")):
            env = dict(os.environ, TZ=tz)
            out, recs = self.records(self.dir, env=env)
            self.assertEqual(out.returncode, 0, out.stderr)
            for r in recs:
                st = os.stat(r["path"])
                self.assertEqual(r["size"], st.st_size)
                self.assertTrue(r["modified"].endswith(suffix), (tz, r["modified"]))
                when = datetime.datetime.fromisoformat(r["modified"])
                self.assertEqual(when.timestamp(), int(st.st_mtime), (tz, r))
                self.assertEqual(r["modified"][:19].replace("T", " "), r["modifiedText"])
        out, recs = self.records(os.path.join(self.dir, "missing"))
        self.assertEqual((recs[0]["size"], recs[0]["modified"], recs[0]["sizeText"]), (None, None, ""))

    def test_json_file_next_to_other_reports(self):
        self.write("in/a.txt", b"abc")
        target = os.path.join(self.dir, "out.jsonl")
        out = run("--json", target, "--csv", "-", os.path.join(self.dir, "in"))
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertTrue(out.stdout.startswith(b"File Name,"))
        with open(target, "rb") as f:
            self.assertEqual(json_lines(f.read())[0]["size"], 3)
        out = run("--json", os.path.join(self.dir, "no", "x"), os.path.join(self.dir, "in"))
        self.assertEqual(out.returncode, 1)
        self.assertIn(b"cannot create", out.stderr)


@unittest.skipUnless(os.access(STALLING, os.X_OK), "needs the test build quorvath-cli-stalling")
class FileTimeoutTest(TempCase):
    def reports(self, cli, tag, *args):
        targets = [os.path.join(self.dir, "out", tag + ext) for ext in (".json", ".txt", ".csv")]
        os.makedirs(os.path.dirname(targets[0]), exist_ok=True)
        # A generous bound on the whole run: it must end, not be quick.
        out = subprocess.run([cli, "--json", targets[0], "--txt", targets[1], "--csv", targets[2], *args],
                             capture_output=True, timeout=120)
        data = []
        for t in targets:
            with open(t, "rb") as f:
                data.append(f.read())
        return out, json_lines(data[0]), data[1].split(b"-" * 40 + b"\n"), data[2].splitlines()

    def test_a_file_that_hangs_is_an_error_and_the_rest_as_without_the_option(self):
        for i in range(40):
            self.write("in/f%02d.png" % i, png_with_text((b"Title", b"n%d" % i)))
        # Songs with a cover: --previews writes one for each song it reads again.
        body = b"\0image/jpeg\0\x03\0\xff\xd8\xff\xe0cover\xff\xd9"
        song = (b"ID3\x03\0\0\0\0\0" + bytes([10 + len(body)]) + b"APIC" + struct.pack(">I", len(body)) +
                b"\0\0" + body + b"\0" * 64)
        for name in ("f05.stall.png", "f06.stall.mp3", "f30.stall.txt"):
            self.write("in/" + name, song if name.endswith(".mp3") else png_with_text((b"Title", b"stalled")))
        self.write("in/f07.mp3", song)
        folder = os.path.join(self.dir, "in")
        for jobs, reading in (("1", []), ("4", ["--readable"])):
            base, recs, blocks, rows = self.reports(CLI, "base" + jobs, *reading, folder)
            self.assertEqual(base.returncode, 0, base.stderr)
            # --previews reads each file again: never one that hung.
            os.makedirs(os.path.join(self.dir, "previews" + jobs))
            out, t_recs, t_blocks, t_rows = self.reports(STALLING, "timed" + jobs, "--file-timeout", "0.5",
                                                         "--jobs", jobs, "--previews",
                                                         os.path.join(self.dir, "previews" + jobs), *reading, folder)
            # Done, but files could not be read: status 3.
            self.assertEqual(out.returncode, 3, out.stderr)
            self.assertEqual((len(t_recs), len(t_blocks), len(t_rows)), (len(recs), len(blocks), len(rows)))
            for i, (rec, t_rec) in enumerate(zip(recs, t_recs)):
                # The CSV's first row is its header.
                if ".stall." not in rec["name"]:
                    self.assertEqual((t_rec, t_blocks[i], t_rows[i + 1]), (rec, blocks[i], rows[i + 1]))
                    continue
                self.assertEqual((t_rec["path"], t_rec["status"], t_rec["error"]),
                                 (rec["path"], "Error", "analysis timed out"))
                self.assertIn(b"quorvath-cli: " + os.fsencode(rec["path"]) + b": analysis timed out\n", out.stderr)
                self.assertEqual((t_rec["metadata"], t_rec["raw"]), ({}, []))
                self.assertIn(b"STATUS: Error\n", t_blocks[i])
                self.assertIn(b"Error", t_rows[i + 1])
                if reading:
                    self.assertIn(b"ERROR: analysis timed out\n", t_blocks[i])
                    self.assertIn(b"Error=analysis timed out", t_rows[i + 1])
            names = sorted(os.listdir(os.path.join(self.dir, "previews" + jobs)))
            self.assertEqual([n.split("-", 1)[1] for n in names], ["f07.mp3.jpg"])


def temporaries(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith(".tmp"))


class ReportTargetTest(TempCase):
    """How a report reaches its target: streamed, through a temporary that
    replaces the old file only when whole, and straight into pipes."""

    def tree(self, count, name="in"):
        for i in range(count):
            self.write(f"{name}/f{i:05d}_{'n' * 40}.txt", b"t" * (i % 50))
        return os.path.join(self.dir, name)

    def test_streamed_reports_are_identical_for_any_target_and_jobs(self):
        self.write("in/a.png", png_with_text((b"Title", b"caf\xe9")))
        self.write("in/b.mp3", b"ID3\x03\x00\x00\x00\x00\x00\x10TIT2" + bytes(30))
        for i in range(300):
            self.write(f"in/d{i % 7}/f{i}.txt", b"t" * (i % 40))
        self.write("in/locked.txt")
        os.chmod(os.path.join(self.dir, "in", "locked.txt"), 0)
        src = os.path.join(self.dir, "in")
        seen = {}
        for jobs in ("1", "3", "16"):
            for readable in ([], ["--readable"]):
                files = [os.path.join(self.dir, f"r{jobs}.{ext}") for ext in ("txt", "csv", "jsonl")]
                out = run("--jobs", jobs, *readable, "--txt", files[0], "--csv", files[1], "--json", files[2], src)
                self.assertEqual(out.returncode, 0, out.stderr)
                got = []
                for f in files:
                    with open(f, "rb") as fh:
                        got.append(fh.read())
                for opt, data in zip(("--txt", "--csv", "--json"), got):
                    self.assertEqual(run("--jobs", jobs, *readable, opt, "-", src).stdout, data, (jobs, opt))
                key = tuple(readable)
                seen.setdefault(key, got)
                self.assertEqual(seen[key], got, jobs)
                self.assertEqual(temporaries(self.dir), [])
        self.assertEqual(len(json_lines(seen[()][2])), 303)

    def test_failed_write_keeps_every_old_report(self):
        src = self.tree(200)
        limit = 4000

        def limited():
            import resource
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        for opt in ("--json", "--txt", "--csv"):
            target = os.path.join(self.dir, "old.report")
            with open(target, "wb") as f:
                f.write(b"OLD REPORT\n")
            out = subprocess.run([CLI, opt, target, src], capture_output=True, timeout=60, preexec_fn=limited)
            self.assertEqual(out.returncode, 1, (opt, out.stderr))
            self.assertIn(b"cannot write " + target.encode(), out.stderr)
            with open(target, "rb") as f:
                self.assertEqual(f.read(), b"OLD REPORT\n", opt)
            self.assertEqual(temporaries(self.dir), [], opt)

    def test_fifo_waits_for_its_reader_and_fails_when_it_leaves(self):
        import threading
        src = self.tree(1500)
        whole = run("--txt", "-", src).stdout
        self.assertGreater(len(whole), 200000, "more than a pipe holds")
        fifo = os.path.join(self.dir, "fifo")
        os.mkfifo(fifo)
        for read_all in (True, False):
            got = []

            def reader():
                with open(fifo, "rb") as f:
                    got.append(f.read() if read_all else f.read(1000))
            proc = subprocess.Popen([CLI, "--txt", fifo, src], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            time.sleep(0.3)
            self.assertIsNone(proc.poll(), "the report waits for a reader")
            t = threading.Thread(target=reader)
            t.start()
            out, err = proc.communicate(timeout=60)
            t.join()
            if read_all:
                self.assertEqual((proc.returncode, got[0]), (0, whole), err)
            else:
                self.assertEqual(proc.returncode, 1, err)
                self.assertIn(b"cannot write " + fifo.encode(), err)
            self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))

    def test_a_stop_signal_removes_the_temporary(self):
        src = self.tree(1500)
        target = os.path.join(self.dir, "out.txt")
        for sig in (signal.SIGTERM, signal.SIGINT):
            with open(target, "wb") as f:
                f.write(b"OLD\n")
            # Standard output is a pipe nobody reads: the run stops on it with
            # its temporary open.
            proc = subprocess.Popen([CLI, "--txt", target, "--json", "-", src], stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, preexec_fn=lambda: signal.signal(signal.SIGINT,
                                                                                             signal.SIG_DFL))
            deadline = time.time() + 30
            while not temporaries(self.dir) and time.time() < deadline:
                time.sleep(0.01)
            self.assertEqual(len(temporaries(self.dir)), 1)
            time.sleep(0.2)
            proc.send_signal(sig)
            proc.communicate(timeout=30)
            self.assertEqual(proc.returncode, -sig)
            self.assertEqual(temporaries(self.dir), [], sig)
            with open(target, "rb") as f:
                self.assertEqual(f.read(), b"OLD\n")

    def test_leftovers_of_a_killed_run_are_taken_over(self):
        src = self.tree(3)
        target = os.path.join(self.dir, "out.txt")
        for n in (1, 2):
            self.write(f".out.txt.{n}.tmp", b"left by a killed run")
        for _ in range(3):
            out = run("--txt", target, src)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertLessEqual(len(temporaries(self.dir)), 1)
        self.assertEqual(temporaries(self.dir), [".out.txt.2.tmp"], "each run takes one over, none is added")

    def test_replacement_keeps_owner_and_permission_bits_never_set_id_bits(self):
        src = self.tree(3)
        target = os.path.join(self.dir, "r.txt")
        for mode, expected in ((0o4640, 0o640), (0o2751, 0o751), (0o1604, 0o604), (0o600, 0o600)):
            with open(target, "wb") as f:
                f.write(b"OLD\n")
            if os.geteuid() == 0:
                os.chown(target, 65534, 65533)
            os.chmod(target, mode)
            out = run("--txt", target, src)
            self.assertEqual(out.returncode, 0, out.stderr)
            st = os.stat(target)
            self.assertEqual(oct(stat.S_IMODE(st.st_mode)), oct(expected))
            if os.geteuid() == 0:
                self.assertEqual((st.st_uid, st.st_gid), (65534, 65533))
            with open(target, "rb") as f:
                self.assertTrue(f.read().startswith(b"FILE: "))

    def test_hard_linked_report_is_written_in_place(self):
        src = self.tree(3)
        target = os.path.join(self.dir, "r.txt")
        with open(target, "wb") as f:
            f.write(b"OLD\n" * 10000)
        os.chmod(target, 0o6754)
        os.link(target, os.path.join(self.dir, "r.hardlink"))
        inode = os.stat(target).st_ino
        out = run("--csv", target, src)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual((os.stat(target).st_ino, os.stat(target).st_nlink), (inode, 2))
        self.assertEqual(oct(stat.S_IMODE(os.stat(target).st_mode)), oct(0o754))
        with open(os.path.join(self.dir, "r.hardlink"), "rb") as f:
            self.assertEqual(f.read(), run("--csv", "-", src).stdout)

    def test_a_link_is_followed_only_where_the_kernel_would(self):
        """Another user's link in a sticky, world-writable folder (as /tmp)
        is never followed: the file it names stays untouched."""
        if os.geteuid() == 0:
            other = 65534
        else:
            self.skipTest("needs a link of another user")
        src = self.tree(2)
        # (folder mode, folder owner, link owner) -> followed
        cases = [(0o1777, 0, other, False), (0o1777, other, other, True), (0o0777, 0, other, True),
                 (0o1775, 0, other, True), (0o1777, 0, 0, True)]
        for mode, folder_owner, link_owner, followed in cases:
            victim = self.write("victim.txt", b"MINE\n")
            shared = os.path.join(self.dir, "shared")
            os.makedirs(shared, exist_ok=True)
            os.chown(shared, folder_owner, folder_owner)
            os.chmod(shared, mode)
            link = os.path.join(shared, "report.txt")
            if os.path.lexists(link):
                os.unlink(link)
            os.symlink(victim, link)
            os.lchown(link, link_owner, link_owner)
            out = run("--txt", link, src)
            with open(victim, "rb") as f:
                text = f.read()
            case = (oct(mode), folder_owner, link_owner)
            if followed:
                self.assertEqual(out.returncode, 0, (case, out.stderr))
                self.assertTrue(text.startswith(b"FILE: "), case)
            else:
                self.assertEqual(out.returncode, 1, case)
                self.assertIn(b"cannot create " + link.encode() + b": a symbolic link of another user", out.stderr)
                self.assertEqual(text, b"MINE\n", case)
            self.assertTrue(os.path.islink(link), case)
        # A chain is refused where any link of it would be.
        os.chown(shared, 0, 0)
        os.chmod(shared, 0o1777)
        os.lchown(link, other, other)
        victim = self.write("victim.txt", b"MINE\n")
        mine = os.path.join(self.dir, "mine.txt")
        os.symlink(link, mine)
        out = run("--csv", mine, src)
        self.assertEqual(out.returncode, 1)
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"MINE\n")

    def test_report_in_a_folder_that_refuses_new_files(self):
        if os.geteuid() == 0:
            self.skipTest("root creates files in any folder")
        src = self.tree(3)
        target = self.write("locked/r.txt", b"OLD\n")
        os.chmod(os.path.dirname(target), 0o555)
        out = run("--txt", target, src)
        self.assertEqual(out.returncode, 0, out.stderr)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), run("--txt", "-", src).stdout)

    def test_links_and_standard_output_are_the_same_target(self):
        a = self.write("a.txt")
        target = self.write("r.txt", b"OLD")
        os.symlink("r.txt", os.path.join(self.dir, "soft"))
        os.link(target, os.path.join(self.dir, "hard"))
        for args in (["--txt", target, "--csv", os.path.join(self.dir, "soft")],
                     ["--txt", target, "--json", os.path.join(self.dir, "hard")],
                     ["--txt", "/dev/stdout", "--json", "-"],
                     ["--csv", "-", "--json", "/proc/self/fd/1"]):
            out = run(*args, a)
            self.assertEqual(out.returncode, 2, args)
            self.assertIn(b"name the same target", out.stderr)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"OLD")
        # Two names of no file yet compare as paths; different files are fine.
        out = run("--txt", os.path.join(self.dir, "new1"), "--csv", os.path.join(self.dir, "new2"), a)
        self.assertEqual(out.returncode, 0, out.stderr)

    def test_far_dates_give_no_json_date(self):
        shm = "/dev/shm"
        if not os.path.isdir(shm):
            self.skipTest("no tmpfs for 64-bit times")
        folder = tempfile.mkdtemp(dir=shm)
        import shutil
        self.addCleanup(shutil.rmtree, folder)
        times = {"far_future.txt": 67768036191676799, "far_past.txt": -67768040609740800,
                 "y10000.txt": 253402300800 + 86400, "y2038.txt": 2 ** 31}
        for name, t in times.items():
            p = os.path.join(folder, name)
            open(p, "wb").close()
            try:
                os.utime(p, (t, t))
            except OSError:
                self.skipTest("this file system keeps no such times")
        out, recs = self.records(folder, env=dict(os.environ, TZ="UTC0"))
        self.assertEqual(out.returncode, 0, out.stderr)
        by = {r["name"]: r for r in recs}
        for name in ("far_future.txt", "far_past.txt", "y10000.txt"):
            self.assertEqual((by[name]["modified"], by[name]["modifiedText"]), (None, ""), name)
        self.assertEqual(by["y2038.txt"]["modified"], "2038-01-19T03:14:08+00:00")

    def test_error_records_say_why_in_the_readable_reports(self):
        ok = self.write("ok.txt")
        missing = os.path.join(self.dir, "missing.txt")
        os.mkfifo(os.path.join(self.dir, "fifo"))
        fifo = os.path.join(self.dir, "fifo")
        out, recs = self.records(ok, missing, fifo)
        by = {r["name"]: r for r in recs}
        self.assertNotIn("error", by["ok.txt"])
        self.assertEqual(by["missing.txt"]["error"], "no such file")
        self.assertEqual(by["fifo"]["error"], "not a regular file")
        readable = run("--readable", "--txt", "-", missing).stdout
        self.assertIn(b"STATUS: Error\nERROR: no such file\n", readable)
        self.assertEqual(run("--decoded", "--txt", "-", missing).stdout, readable)
        self.assertNotIn(b"ERROR:", run("--txt", "-", missing).stdout)
        rows = list(csv.DictReader(io.StringIO(run("--readable", "--csv", "-", missing).stdout.decode())))
        self.assertEqual((rows[0]["Metadata Summary"], rows[0]["Status"]), ("Error=no such file", "Error"))
        rows = list(csv.DictReader(io.StringIO(run("--csv", "-", missing).stdout.decode())))
        self.assertEqual(rows[0]["Metadata Summary"], "Basic file metadata only")


class PreviewsTest(TempCase):
    COVER = b"\xff\xd8\xff\xe0cover\xff\xd9"
    THUMB = b"\x89PNG\r\n\x1a\nthumb"

    def song(self):
        body = b"\0image/jpeg\0\x03\0" + self.COVER
        frame = b"APIC" + struct.pack(">I", len(body)) + b"\0\0" + body
        size = len(frame)
        synchsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
        return b"ID3\x03\0\0" + synchsafe + frame + b"\0" * 64

    def document(self):
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w") as z:
            z.writestr("docProps/thumbnail.jpeg", self.THUMB)
        return buf.getvalue()

    def test_embedded_pictures_written_as_stored_never_overwritten(self):
        files = [self.write("song.mp3", self.song()), self.write("plain.png", png_with_text((b"Title", b"x"))),
                 self.write("letter.docx", self.document()), self.write("notes.txt", b"text")]
        out = os.path.join(self.dir, "out")
        os.mkdir(out)
        first = run("--previews", out, "--json", "-", *files)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertEqual(len(json_lines(first.stdout)), 4)
        # Numbered by queue position (the queue sorts by name); the PNG carries
        # no embedded picture, and the image itself is not written.
        self.assertEqual(sorted(os.listdir(out)), ["000001-letter.docx.png", "000004-song.mp3.jpg"])
        with open(os.path.join(out, "000004-song.mp3.jpg"), "rb") as f:
            self.assertEqual(f.read(), self.COVER)
        with open(os.path.join(out, "000001-letter.docx.png"), "rb") as f:
            self.assertEqual(f.read(), self.THUMB)
        with open(os.path.join(out, "000004-song.mp3.jpg"), "wb") as f:
            f.write(b"mine")
        again = run("--previews", out, "--json", "-", *files)
        self.assertEqual(again.returncode, 0)
        self.assertIn(b"exists, preview not written", again.stderr)
        with open(os.path.join(out, "000004-song.mp3.jpg"), "rb") as f:
            self.assertEqual(f.read(), b"mine")
        missing = run("--previews", os.path.join(self.dir, "nowhere"), "--json", "-", files[0])
        self.assertEqual(missing.returncode, 1)
        self.assertIn(b"cannot write", missing.stderr)

    def test_a_long_name_is_shortened_on_a_character_boundary(self):
        # 251 bytes, legal; with the number and extension it would pass 255.
        name = "a" + "\u00e9" * 123 + ".mp3"
        self.assertEqual(len(name.encode()), 251)
        song = self.write(name, self.song())
        out = os.path.join(self.dir, "out")
        os.mkdir(out)
        done = run("--previews", out, "--csv", os.devnull, song)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.listdir(out), ["000001-a" + "\u00e9" * 121 + ".jpg"])
        self.assertEqual(len(os.fsencode(os.listdir(out)[0])), 254)

    def test_the_run_writes_at_most_its_limit_of_previews(self):
        song = self.write("song.mp3", self.song())
        for i in range(3):
            os.symlink(song, os.path.join(self.dir, "link%d.mp3" % i))
        out = os.path.join(self.dir, "out")
        os.mkdir(out)
        cover = len(self.COVER)
        done = run("--previews", out, "--previews-limit", str(2 * cover + 1), "--csv", os.devnull, self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(sorted(os.listdir(out)), ["000001-link0.mp3.jpg", "000002-link1.mp3.jpg"])
        self.assertEqual(done.stderr.count(b"preview left out, past --previews-limit of %d bytes" % (2 * cover + 1)), 2)
        for bad in ("-1", "1e6", "x", "9" * 19):
            done = run("--previews", out, "--previews-limit", bad, self.dir)
            self.assertEqual(done.returncode, 2, bad)
            self.assertIn(b"--previews-limit needs a number of bytes", done.stderr)


if __name__ == "__main__":
    unittest.main()
