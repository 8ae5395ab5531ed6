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

    def test_report_that_cannot_be_created(self):
        self.write("a.txt")
        out = run("--txt", os.path.join(self.dir, "missing", "r.txt"), self.dir)
        self.assertEqual(out.returncode, 1)
        self.assertIn(b"cannot create", out.stderr)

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
        self.assertEqual(out.returncode, 0, out.stderr)
        rows = {r[0]: r for r in csv.reader(io.StringIO(out.stdout.decode(), newline=""))}
        for name in ("fifo", "sock", "zero"):
            self.assertEqual(rows[name][7], "Error", name)
        self.assertEqual(rows["a.txt"][7], "OK")


if __name__ == "__main__":
    unittest.main()
