"""quorvath-cli end to end: reports, exit statuses, and a real CSV reader."""
import csv
import io
import os
import stat
import subprocess
import sys
import tempfile
import unittest

CLI = sys.argv.pop(1) if len(sys.argv) > 1 else "build/native/quorvath-cli"


def run(*args, timeout=60):
    return subprocess.run([CLI, *args], capture_output=True, timeout=timeout)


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
        for opt in ("--csv", "--txt"):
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
        script = r"""
            mount -t tmpfs -o size=64k tmpfs "$1" || exit 77
            head -c 3000 /dev/urandom > "$1/r.txt"; cp "$1/r.txt" "$3/old.bin"
            head -c 1000000 /dev/zero > "$1/fill" 2>/dev/null
            "$2" --txt "$1/r.txt" "$3/in" 2>"$3/err"; echo $? > "$3/rc"
            cmp -s "$1/r.txt" "$3/old.bin" && echo same > "$3/cmp"
            ls -A "$1" > "$3/names"
        """
        try:
            done = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", disk, CLI, self.dir],
                                  capture_output=True, timeout=60)
        except FileNotFoundError:
            self.skipTest("no unshare")
        if done.returncode != 0 or not os.path.exists(os.path.join(self.dir, "rc")):
            self.skipTest("cannot mount a small file system here: %r" % done.stderr)

        def read(name):
            with open(os.path.join(self.dir, name)) as f:
                return f.read()
        self.assertEqual(read("rc").strip(), "1")
        self.assertIn("cannot write", read("err"))
        self.assertTrue(os.path.exists(os.path.join(self.dir, "cmp")), "the old report changed")
        self.assertEqual(read("names").split(), ["fill", "r.txt"])

    def test_report_that_cannot_be_created(self):
        self.write("a.txt")
        out = run("--txt", os.path.join(self.dir, "missing", "r.txt"), self.dir)
        self.assertEqual(out.returncode, 1)
        self.assertIn(b"cannot create", out.stderr)

    def test_usage_errors(self):
        for args in ([], ["--txt"], ["--bogus", self.dir]):
            out = run(*args)
            self.assertEqual(out.returncode, 2, args)
            self.assertEqual(out.stderr.count(b"\n"), 2)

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
        self.assertEqual(out.returncode, 0, out.stderr)
        rows = {r[0]: r for r in csv.reader(io.StringIO(out.stdout.decode(), newline=""))}
        for name in ("fifo", "sock", "zero"):
            self.assertEqual(rows[name][7], "Error", name)
        self.assertEqual(rows["a.txt"][7], "OK")


if __name__ == "__main__":
    unittest.main()
