"""The progress line on standard error, in quorvath-cli's style."""
import sys
import time


def group_thousands(n):
    return "{:,}".format(n)


class ProgressLine:
    REDRAW_EVERY = 0.25

    def __init__(self, stream=None):
        self.stream = stream or sys.stderr
        self.shown = self.stream.isatty()
        self.started = time.monotonic()
        self.width = 0
        self.last = 0.0

    def note(self, text, force=False):
        """A line of its own (the listing, before there are shards)."""
        if not self.shown:
            return
        now = time.monotonic()
        if not force and now - self.last < self.REDRAW_EVERY:
            return
        self.last = now
        self._show("\r" + text)

    def _show(self, line):
        # Blanks over whatever a longer line left behind.
        length = len(line)
        if length < self.width:
            line += " " * (self.width - length)
        self.width = length
        self.stream.write(line)
        self.stream.flush()

    def draw(self, shards_done, shards_total, files_done, files_total, files_this_run, more=False, force=False):
        """more: the list is still being read, so the totals are those so far."""
        if not self.shown:
            return
        now = time.monotonic()
        if not force and now - self.last < self.REDRAW_EVERY:
            return
        self.last = now
        seconds = now - self.started
        rate = files_this_run / seconds if seconds > 0 else 0
        plus = "+" if more else ""
        line = "\r%s of %s%s shard(s), %s of %s%s file(s), %s files/s" % (
            group_thousands(shards_done), group_thousands(shards_total), plus, group_thousands(files_done),
            group_thousands(files_total), plus, group_thousands(int(rate + 0.5)))
        self._show(line)

    def erase(self):
        if self.width == 0:
            return
        self.stream.write("\r" + " " * self.width + "\r")
        self.stream.flush()
        self.width = 0
