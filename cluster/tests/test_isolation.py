"""A file that crashes or hangs the CLI costs its own record only; the --out
folder survives growth, planted files and a second client; the reports
survive a full disk, links of other users and Ctrl-C."""
import os
import signal
import socket
import subprocess

import pytest
from conftest import (KINDS, LAUNCHER, calls, read_reports, report_args, run_cli, run_cluster, shards_of, wait_for,
                      wrapper)
from quorvath_cluster import records
from quorvath_cluster.targets import TargetError, follow_links

AWKWARD = [b"plain", b"a,b", b'q"uote', b" lead", b"\xe3\x80\x80ideographic", b"raw\xff", b"line\nbreak", b"\\."]


@pytest.mark.parametrize("decoded", [False, True])
def test_an_error_record_is_written_as_the_cli_writes_one(tmp_path, cli, decoded):
    """The CLI's record of a missing file, against ours with its reason."""
    for name in AWKWARD:
        path = os.fsencode(tmp_path) + b"/" + name
        args = ["--readable"] if decoded else []
        ref = {}
        for kind in KINDS:
            target = tmp_path / ("ref." + kind)
            run_cli(cli, [path, "--" + kind, target] + args)
            ref[kind] = target.read_bytes()
        assert records.error_record(path, "no such file", list(KINDS), decoded) == ref, name


def base_args(corpus, tmp_path, size, *more):
    return ["--local", "2", "--shard-size", str(size), "--files-from", corpus["list"], "--null"] + list(more) + \
        report_args(tmp_path)


def one_record(cli, tmp_path, path):
    """The reports of one CLI run over one file."""
    folder = tmp_path / "one"
    folder.mkdir(exist_ok=True)
    run_cli(cli, [path] + report_args(folder))
    return read_reports(folder)


@pytest.mark.parametrize("action,reason", [("crash", records.CRASHED), ("hang", records.TIMED_OUT)])
def test_a_file_that_crashes_or_hangs_the_cli_costs_its_record_only(small, tmp_path, cli, action, reason):
    corpus = small
    bad = next(p for p in corpus["files"][100:] if b"\n" not in p)
    script, log = wrapper(tmp_path, cli, bad, action)
    done = run_cluster(base_args(corpus, tmp_path, 20, "--cli", script, "--file-timeout", "0.05"))
    assert done.returncode == 0, done.stderr
    assert bad + b": " + reason.encode() in done.stderr
    got = read_reports(tmp_path)
    own = one_record(cli, tmp_path, bad)
    ours = records.error_record(bad, reason, list(KINDS), False)
    for kind in ("json", "txt"):
        assert got[kind] == corpus["reports"][kind].replace(own[kind], ours[kind])
    header = len(records.CSV_HEADER)
    assert got["csv"] == corpus["reports"]["csv"].replace(own["csv"][header:], ours["csv"][header:])
    assert b'"files": %d,' % len(corpus["files"]) in got["summary"]
    # Halves until the file stood alone: a handful of runs more, not one per file.
    shards = shards_of(corpus["files"], 20)
    assert len(calls(log)) < len(shards) + 2 * 8


def test_a_stalled_cli_is_killed_and_its_shard_redone(small, tmp_path, cli):
    """SIGSTOP of one CLI, as a stalled mount: the shard's limit ends it, and
    the retried halves give every record."""
    corpus = small
    mark = corpus["files"][150]
    script, log = wrapper(tmp_path, cli, mark, "stop")
    done = run_cluster(base_args(corpus, tmp_path, 20, "--cli", script, "--file-timeout", "0.05"))
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "once").exists()
    assert read_reports(tmp_path) == corpus["reports"]


def test_the_list_grows_and_shrinks_by_one_file(corpus, tmp_path, cli):
    files = corpus["files"]
    out = tmp_path / "shards"
    shards = shards_of(files, 200)
    # A file in the middle of a shard, not one that ends it.
    extra = next(s for s in shards[len(shards) // 2:] if len(s.paths) > 3).paths[1]
    fewer = tmp_path / "fewer"
    fewer.write_bytes(b"\0".join(p for p in files if p != extra))
    script, log = wrapper(tmp_path, cli)

    def run(listed):
        return run_cluster(["--local", "2", "--cli", script, "--shard-size", "200", "--files-from", listed, "--null",
                            "--out", out] + report_args(tmp_path))

    assert run(fewer).returncode == 0
    log.unlink()
    assert run(corpus["list"]).returncode == 0
    assert len(calls(log)) == 1
    assert read_reports(tmp_path) == corpus["reports"]
    # The old shard is gone from the folder.
    assert len(list(out.glob("shard-*"))) == len(shards) * len(KINDS)
    log.unlink()
    assert run(fewer).returncode == 0
    assert len(calls(log)) == 1
    assert len(list(out.glob("shard-*"))) == len(shards) * len(KINDS)


def test_planted_or_changed_shard_files_are_redone(corpus, tmp_path, cli):
    out = tmp_path / "shards"
    script, log = wrapper(tmp_path, cli)
    args = ["--local", "2", "--cli", script, "--shard-size", "300", "--out", out, "--shared", "--files-from",
            corpus["list"], "--null"] + report_args(tmp_path)
    assert run_cluster(args).returncode == 0
    shards = shards_of(corpus["files"], 300)
    planted = tmp_path / "planted.jsonl"
    planted.write_bytes(b'{"path":"/etc/shadow"}\n')
    # The first and the last: the cuts depend on the paths, so on the temporary folder's name.
    first = out / (shards[0].name + ".jsonl")
    first.unlink()
    first.symlink_to(planted)
    changed = out / (shards[-1].name + ".txt")
    data = changed.read_bytes()
    changed.write_bytes(data[:-2] + b"X\n")  # the same size
    log.unlink()
    assert run_cluster(args).returncode == 0
    assert sorted(calls(log)) == sorted([shards[0].paths[0], shards[-1].paths[0]])
    assert read_reports(tmp_path) == corpus["reports"]
    assert not first.is_symlink() and planted.read_bytes() == b'{"path":"/etc/shadow"}\n'


def test_a_second_client_on_the_same_out_is_refused(corpus, tmp_path, cli):
    out = tmp_path / "shards"
    mark = corpus["files"][10]
    script, _ = wrapper(tmp_path, cli, mark, "wait", aux=tmp_path / "first")
    first = subprocess.Popen([LAUNCHER, "--local", "1", "--cli", script, "--out", out, "--files-from",
                              corpus["list"], "--null"] + [os.fsencode(a) for a in report_args(tmp_path)],
                             stderr=subprocess.PIPE, env={"PATH": "/usr/bin:/bin", "TZ": "UTC"})
    try:
        wait_for((tmp_path / "first.ready").exists, 120, "the first client's shard")
        other = tmp_path / "other"
        other.mkdir()
        second = run_cluster(["--local", "1", "--out", out, "--files-from", corpus["list"], "--null"] +
                             report_args(other))
        assert second.returncode == 1
        assert second.stderr == b"quorvath-cluster: %s is in use by another quorvath-cluster run\n" % os.fsencode(out)
        assert list(other.iterdir()) == []
    finally:
        (tmp_path / "first.go").touch()
        _, err = first.communicate(timeout=120)
    assert first.returncode == 0, err
    assert read_reports(tmp_path) == corpus["reports"]


@pytest.fixture
def small_disk(tmp_path):
    """A 1 MiB file system (tmpfs), where the machine lets us mount one."""
    mount = tmp_path / "disk"
    mount.mkdir()
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(mount)], capture_output=True).returncode:
        pytest.skip("cannot mount a tmpfs here")
    yield mount
    subprocess.run(["umount", "-l", str(mount)], check=False)


@pytest.mark.parametrize("where", ["reports", "out"])
def test_a_full_disk_keeps_the_old_reports(corpus, tmp_path, small_disk, where):
    reports = small_disk if where == "reports" else tmp_path
    old = {kind: b"old report\n" for kind in KINDS}
    for kind, name in KINDS.items():
        (reports / name).write_bytes(old[kind])
    extra = ["--out", small_disk / "shards"] if where == "out" else []
    done = run_cluster(base_args(corpus, reports, 300, *extra))
    assert done.returncode == 1
    assert done.stderr.count(b"\n") == 1 and b"No space left on device" in done.stderr, done.stderr
    assert read_reports(reports) == old
    assert [p.name for p in reports.iterdir() if p.name.endswith(".tmp")] == []


def test_a_nul_in_a_line_list_is_a_usage_error(tmp_path):
    (tmp_path / "list").write_bytes(b"/a\n/b\n/c\0d\n")
    done = run_cluster(["--local", "1", "--files-from", tmp_path / "list"])
    assert done.returncode == 2
    assert done.stderr.startswith(b"quorvath-cluster: %s: line 3 holds a NUL byte" % os.fsencode(tmp_path / "list"))


def test_a_link_of_another_user_in_a_sticky_folder_is_not_followed(corpus, tmp_path):
    if os.geteuid() != 0:
        pytest.skip("making a link of another user needs root")
    shared = tmp_path / "shared"
    shared.mkdir()
    shared.chmod(0o1777)
    victim = tmp_path / "victim"
    victim.write_bytes(b"precious\n")
    link = shared / "out.jsonl"
    link.symlink_to(victim)
    os.lchown(link, 65534, 65534)
    done = run_cluster(["--local", "1", "--files-from", corpus["list"], "--null", "--json", link])
    assert done.returncode == 1
    assert b"not followed" in done.stderr
    assert victim.read_bytes() == b"precious\n" and link.is_symlink()
    # The user's own link is followed.
    os.lchown(link, 0, 0)
    done = run_cluster(["--local", "1", "--files-from", corpus["list"], "--null", "--json", link])
    assert done.returncode == 0, done.stderr
    assert victim.read_bytes() == corpus["reports"]["json"] and link.is_symlink()


@pytest.mark.parametrize("mode,folder_owner,link_owner,followed", [
    (0o1777, 0, 65534, False),  # another user's link in /tmp
    (0o1777, 65534, 65534, True),  # the link's owner owns the folder
    (0o1777, 0, 0, True),  # the user's own link
    (0o0777, 0, 65534, True),  # not sticky
    (0o1775, 0, 65534, True),  # sticky, but not world-writable
])
def test_report_links_are_followed_where_the_kernel_would(tmp_path, mode, folder_owner, link_owner, followed):
    if os.geteuid() != 0:
        pytest.skip("links and folders of another user need root")
    folder = tmp_path / "shared"
    folder.mkdir()
    victim = tmp_path / "victim"
    link = folder / "out.jsonl"
    link.symlink_to(victim)
    os.lchown(link, link_owner, link_owner)
    os.chown(folder, folder_owner, folder_owner)
    folder.chmod(mode)
    if followed:
        assert follow_links(str(link)) == str(victim)
    else:
        with pytest.raises(TargetError, match="not followed"):
            follow_links(str(link))


def test_ctrl_c_ends_with_130_and_one_line(corpus, tmp_path, cli):
    mark = corpus["files"][10]
    script, _ = wrapper(tmp_path, cli, mark, "wait", aux=tmp_path / "run")
    old = tmp_path / "out.jsonl"
    old.write_bytes(b"old\n")
    run = subprocess.Popen([LAUNCHER, "--local", "1", "--cli", script, "--files-from", corpus["list"], "--null",
                            "--json", old], stderr=subprocess.PIPE, env={"PATH": "/usr/bin:/bin", "TZ": "UTC"})
    try:
        wait_for((tmp_path / "run.ready").exists, 120, "the shard")
        run.send_signal(signal.SIGINT)
        _, err = run.communicate(timeout=60)
    finally:
        (tmp_path / "run.go").touch()
        if run.poll() is None:
            run.kill()
    assert run.returncode == 130
    assert err == b"quorvath-cluster: interrupted; no report written\n"
    assert old.read_bytes() == b"old\n"


def test_a_killed_attempts_temporaries_are_cleaned(corpus, tmp_path, cli):
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    mark = corpus["files"][500]
    script, _ = wrapper(tmp_path, cli, mark, "kill")
    done = run_cluster(base_args(corpus, tmp_path, 300, "--cli", script), env={"TMPDIR": str(tmp)})
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "once").exists()
    assert read_reports(tmp_path) == corpus["reports"]
    # A killed coordinator's sorted runs and copy of its list, as it names them.
    dead = subprocess.Popen(["true"])
    dead.wait()
    tag = ".tmp-quorvath-%s-%d-" % (socket.gethostname().replace("-", "_"), dead.pid)
    (tmp / (tag + "sort-x")).mkdir()
    (tmp / (tag + "sort-x") / "run").write_bytes(b"/a\0")
    (tmp / (tag + "list-y")).write_bytes(b"/a\0")
    # By the end of the next run at the latest.
    assert run_cluster(base_args(corpus, tmp_path, 300), env={"TMPDIR": str(tmp)}).returncode == 0
    assert [p.name for p in tmp.iterdir() if p.name.startswith(".tmp-quorvath-")] == []
