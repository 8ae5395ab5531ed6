"""The progress line and the help text."""
import io
import os
import re

from conftest import ROOT, run_cluster
from quorvath_cluster.main import terminal_safe
from quorvath_cluster.progress import ProgressLine


class Terminal(io.StringIO):
    def isatty(self):
        return True


def test_progress_line_draws_over_itself_and_steps_aside():
    term = Terminal()
    line = ProgressLine(term)
    line.draw(12, 1500, 24000, 3000000, 24000, force=True)
    first = term.getvalue()
    assert re.fullmatch(r"\r12 of 1,500 shard\(s\), 24,000 of 3,000,000 file\(s\), [\d,]+ files/s", first)
    line.draw(13, 1500, 26000, 3000000, 26000)  # too soon: not drawn again
    assert term.getvalue() == first
    line.draw(2, 3, 2, 3, 0, force=True)
    second = term.getvalue()[len(first):]
    assert second.startswith("\r2 of 3 shard(s), 2 of 3 file(s), 0 files/s")
    assert len(second) == len(first)  # blanks over the longer line
    line.erase()
    assert term.getvalue().endswith("\r" + " " * len("\r2 of 3 shard(s), 2 of 3 file(s), 0 files/s") + "\r")


def test_no_progress_line_off_a_terminal():
    out = io.StringIO()
    line = ProgressLine(out)
    line.draw(1, 2, 3, 4, 3, force=True)
    line.erase()
    assert out.getvalue() == ""


def test_terminal_escaping_is_the_clis():
    assert terminal_safe(b"a\tb\n\x1b[2J\x7f\xc2\x9b\xff\xc3\xa9") == b"a\tb\n\\x1b[2J\\x7f\\xc2\\x9b\\xff\xc3\xa9"


def test_readme_shows_the_help():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    assert run_cluster(["--help"]).stdout.decode() in readme
