"""The coordinator's list against quorvath-cli's own queue."""
import io
import json
import os
import random

import pytest
from conftest import json_paths, run_cli
from quorvath_cluster.intake import (ExternalSort, Intake, NulInLine, all_clean_absolute, clean_path,
                                     is_clean_absolute, read_path_list, split_path_list, walk_sorted, walk_tree)


def make_tree(root):
    """Links to files and folders, a link loop, awkward names, an empty
    folder and a folder that cannot be listed (by an ordinary user)."""
    t = os.fsencode(root)
    for d in [b"a", b"a/b b", b"a/b b/c", b"z\xff", b"empty", b"dup", b"locked", b"-dash"]:
        os.makedirs(os.path.join(t, d), exist_ok=True)
    for f in [b"a/1", b"a/10", b"a/2", b"a/B", b"a/b b/ x ", b"a/b b/c/\n", b"z\xff/\xc3\xa9", b"dup/f",
              b"locked/hidden", b"-dash/--help", b"a/b b/c/deep.txt"]:
        with open(os.path.join(t, f), "wb") as fh:
            fh.write(b"x")
    os.symlink(b"../a", os.path.join(t, b"z\xff/link-to-a"))
    os.symlink(b"1", os.path.join(t, b"a/link-to-1"))
    os.symlink(b"..", os.path.join(t, b"a/b b/up"))
    os.symlink(b"nowhere", os.path.join(t, b"a/dangling"))
    os.chmod(os.path.join(t, b"locked"), 0)


NAMED = [
    [b"."],
    [b"a", b"a/b b", b"./a/../a/1", b"dup", b"dup/f", b"dup/", b"z\xff/link-to-a", b"z\xff/link-to-a/"],
    [b"missing", b"a//2", b"empty", b"a/dangling", b"locked", b"-dash"],
]


@pytest.mark.parametrize("named", NAMED)
def test_the_list_is_the_clis_queue(tmp_path, cli, named):
    make_tree(tmp_path)
    try:
        listed = b"\0".join(named)
        (tmp_path / "list").write_bytes(listed)
        done = run_cli(cli, ["--files-from", tmp_path / "list", "--null", "--json", "-"], cwd=tmp_path)
        intake = Intake(cwd=os.fsencode(tmp_path))
        old = os.getcwd()
        os.chdir(tmp_path)
        try:
            for p in named:
                intake.named(p)
        finally:
            os.chdir(old)
        assert intake.sorted_files() == json_paths(done.stdout)
        # The same messages (the CLI's name aside), and the same status; the
        # CLI's 3 also says that a file could not be read (a dangling link).
        ours = [b"quorvath-cli: " + m + b"\n" for m in intake.warnings]
        assert b"".join(ours) == done.stderr
        unread = any(json.loads(line)["status"] == "Error" for line in done.stdout.splitlines())
        assert (done.returncode == 3) == (intake.missing or unread)
    finally:
        os.chmod(tmp_path / "locked", 0o755)


@pytest.mark.parametrize("path,clean", [
    (b"/", b"/"), (b"//a//b/", b"/a/b"), (b"/a/./b/../c", b"/a/c"), (b"/../..", b"/"), (b"/a/b/../../..", b"/"),
    (b"/ a /. b", b"/ a /. b"), (b"/a/...", b"/a/..."),
])
def test_clean_path(path, clean):
    assert clean_path(path) == clean


@pytest.mark.parametrize("text,nul,paths", [
    (b"a\nb\r\n\n c \r\n", False, [b"a", b"b", b" c "]),
    (b"a\rb\n", False, [b"a\rb"]),
    (b"a\nb\0\0c\0", True, [b"a\nb", b"c"]),
    (b"", True, []),
])
def test_split_path_list(text, nul, paths):
    assert split_path_list(text, nul) == paths


def test_the_list_streams_in_bounded_runs(tmp_path):
    """Runs of three paths, merged every four runs: the same sorted, deduplicated
    list as one sort in memory, and no temporary left once it is read."""
    rng = random.Random(7)
    names = [bytes(rng.choice(b"ab/.\xff") for _ in range(rng.randint(1, 6))) for _ in range(200)]
    paths = [b"/" + n for n in names] + [b"/" + n for n in names[:40]]
    rng.shuffle(paths)
    sort = ExternalSort(run_paths=3, fan_in=4, folder=str(tmp_path))
    for p in paths:
        sort.add(p)
    assert len(os.listdir(tmp_path)) == 1
    assert list(sort.sorted()) == sorted(set(paths))
    sort.close()
    assert os.listdir(tmp_path) == []


def test_the_walk_comes_in_the_order_of_whole_paths(tmp_path):
    """"a-c" sorts before "a/b" ('-' < '/') but "a0" after it: a walk by names
    alone gets this wrong, and the shards' outputs would not concatenate."""
    make_tree(tmp_path)
    t = os.fsencode(tmp_path)
    for f in [b"a-c", b"a0", b"a.", b"a/b b/c-", b"a/b b0"]:
        with open(os.path.join(t, f), "wb") as fh:
            fh.write(b"x")
    try:
        walked = []
        walk_tree(t, walked.append, lambda *_: None)
        assert list(walk_sorted(t, lambda *_: None)) == sorted(walked)
    finally:
        os.chmod(tmp_path / "locked", 0o755)


@pytest.mark.parametrize("text,nul", [
    (b"a\nb\r\n\n c \r\nlast\r", False), (b"one\0two\0\0three", True), (b"x" * 10 + b"\n" + b"y" * 7, False),
])
def test_the_list_is_read_in_blocks(text, nul):
    for block in (1, 2, 3, 1 << 20):
        assert list(read_path_list(io.BytesIO(text), nul, block)) == split_path_list(text, nul)


@pytest.mark.parametrize("text,line", [(b"a\nb\0c\n", 2), (b"a\n\nb\nc\0", 4), (b"\0", 1)])
def test_a_nul_in_a_line_list_names_its_line(text, line):
    for block in (1, 4, 1 << 20):
        with pytest.raises(NulInLine) as e:
            list(read_path_list(io.BytesIO(text), False, block))
        assert e.value.line == line


@pytest.mark.parametrize("entry", [b"/a/b", b"/a/.b", b"/a/..b", b"/a/b.", b"/.a"])
@pytest.mark.parametrize("other", [b"/", b"a/b", b"./a", b"/a//b", b"/a/./b", b"/a/../b", b"/a/", b"/a/.",
                                   b"/a/..", b"/a/b/"])
def test_a_block_is_taken_whole_only_when_every_path_is(entry, other):
    assert is_clean_absolute(entry) and not is_clean_absolute(other)
    assert all_clean_absolute([entry, entry + b"/c"])
    assert not all_clean_absolute([entry, other])
    assert not all_clean_absolute([other, entry])
