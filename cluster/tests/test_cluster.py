"""quorvath-cluster against one quorvath-cli run over the same list."""
import os
import signal
import subprocess

import pytest
from conftest import (KINDS, callers, calls, json_paths, read_reports, report_args, run_cli, run_cluster, shards_of,
                      wait_for, wrapper)

def test_local_cluster_gives_one_runs_reports(corpus, tmp_path):
    done = run_cluster(["--local", "2", "--shard-size", "300", "--files-from", corpus["list"], "--null"] +
                       report_args(tmp_path), env={"TMPDIR": str(tmp_path)})
    assert done.returncode == 0, done.stderr
    assert read_reports(tmp_path) == corpus["reports"]
    # The progress line shows only on a terminal, and nothing went wrong. (Dask
    # itself may say something at shutdown on a loaded machine.)
    assert b"quorvath-cluster" not in done.stderr
    assert [p.name for p in tmp_path.iterdir() if p.name.startswith(".")] == []


def test_shared_folder_decoded_and_stdout(corpus, tmp_path, cli):
    """Workers write into the --out folder; the reports from the decoded
    reading; JSON Lines to standard output."""
    ref = tmp_path / "ref"
    ref.mkdir()
    one = run_cli(cli, ["--files-from", corpus["list"], "--null", "--decoded", "--txt", ref / "out.txt", "--csv",
                        ref / "out.csv"])
    assert one.returncode == 0, one.stderr
    out = tmp_path / "shards"
    done = run_cluster(["--local", "2", "--shard-size", "500", "--files-from", corpus["list"], "--null", "--out", out,
                        "--shared", "--readable", "--json", "-", "--txt", tmp_path / "out.txt", "--csv",
                        tmp_path / "out.csv"])
    assert done.returncode == 0, done.stderr
    assert done.stdout == corpus["reports"]["json"]
    decoded = read_reports(ref, {"txt": "out.txt", "csv": "out.csv"})
    assert decoded != {k: corpus["reports"][k] for k in decoded}
    assert read_reports(tmp_path, {"txt": "out.txt", "csv": "out.csv"}) == decoded
    assert len(list(out.glob("shard-*.jsonl"))) == len(shards_of(corpus["files"], 500, ("json", "txt", "csv")))
    assert [p.name for p in out.iterdir() if p.name.startswith(".")] == [".lock"]


def test_a_worker_killed_mid_run_changes_nothing(corpus, tmp_path, cli):
    mark = corpus["files"][1000]
    script, log = wrapper(tmp_path, cli, mark, "kill")
    out = tmp_path / "shards"
    done = run_cluster(["--local", "2", "--cli", script, "--shard-size", "300", "--files-from", corpus["list"],
                        "--null", "--retries", "0", "--out", out, "--shared"] + report_args(tmp_path))
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "once").exists()
    assert read_reports(tmp_path) == corpus["reports"]
    # No half file of the lost attempt is left.
    shards = shards_of(corpus["files"], 300)
    names = sorted(p.name for p in out.iterdir() if p.name.startswith("shard-"))
    assert len(names) == len(shards) * len(KINDS)
    assert [p.name for p in out.iterdir() if p.name.startswith(".tmp")] == []
    # The killed shard ran again, every other shard at least once: a shard
    # that had finished on the lost worker, its result not yet gathered,
    # may run again too, which costs time and changes nothing.
    killed = next(s for s in shards if mark in s.paths)
    ran = calls(log)
    assert ran.count(killed.paths[0]) >= 2
    assert all(s.paths[0] in ran for s in shards)
    assert len(ran) <= 2 * len(shards)


def test_rerun_resumes_from_the_out_folder(corpus, tmp_path, cli):
    out = tmp_path / "shards"
    script, log = wrapper(tmp_path, cli)
    args = ["--local", "1", "--cli", script, "--shard-size", "400", "--out", out, "--files-from", corpus["list"],
            "--null"] + report_args(tmp_path)
    assert run_cluster(args).returncode == 0
    shards = shards_of(corpus["files"], 400)
    assert len(calls(log)) == len(shards)
    log.unlink()
    for kind in KINDS:
        (tmp_path / KINDS[kind]).unlink()

    assert run_cluster(args).returncode == 0
    assert calls(log) == []
    assert read_reports(tmp_path) == corpus["reports"]

    # A shard whose run was cut short (no JSON Lines renamed into place) is
    # run again, and only it.
    cut = shards[len(shards) // 2]  # the cuts depend on the paths, so on the temporary folder's name
    (out / (cut.name + ".jsonl")).unlink()
    assert run_cluster(args).returncode == 0
    assert calls(log) == [cut.paths[0]]
    assert read_reports(tmp_path) == corpus["reports"]


def test_a_shard_that_always_fails_is_named_and_the_rest_kept(corpus, tmp_path, cli):
    mark = corpus["files"][700]
    script, log = wrapper(tmp_path, cli, mark, "fail")
    out = tmp_path / "shards"
    # 300: at most 1,200 files a shard, so the 2,400 are never one shard that fails alone.
    done = run_cluster(["--local", "2", "--cli", script, "--shard-size", "300", "--out", out, "--retries", "2",
                        "--files-from", corpus["list"], "--null"] + report_args(tmp_path))
    assert done.returncode == 1
    shards = shards_of(corpus["files"], 300)
    bad = next(s for s in shards if mark in s.paths)
    lo = corpus["files"].index(bad.paths[0])
    hi = lo + len(bad.paths)
    assert b"shard %d of %d (%d file(s) " % (bad.index + 1, len(shards), len(bad.paths)) in done.stderr
    assert b"failed: quorvath-cli: exit status 1: refused" in done.stderr
    assert calls(log).count(bad.paths[0]) == 3  # the first attempt and two retries
    assert (out / "failed.lst").read_bytes() == b"".join(p + b"\0" for p in bad.paths)
    got = read_reports(tmp_path)
    assert json_paths(got["json"]) == corpus["files"][:lo] + corpus["files"][hi:]
    whole = corpus["reports"]["json"].splitlines(keepends=True)
    assert got["json"] == b"".join(whole[:lo] + whole[hi:])
    csv_rows = corpus["reports"]["csv"].splitlines(keepends=True)
    assert got["csv"].splitlines(keepends=True)[0] == csv_rows[0]


def test_folders_and_a_missing_path(corpus, tmp_path, cli):
    """Folders are listed by the coordinator as the CLI lists them; a missing
    path gets its Error record and status 3, as from the CLI."""
    tree = corpus["root"] / "tree"
    args = [tree / "d03", "tree/d07/e1/../e2", "no-such-file", tree / "d03" / "e0"]
    ref = tmp_path / "ref"
    ref.mkdir()
    one = subprocess.run([cli] + args + report_args(ref), cwd=corpus["root"], capture_output=True, check=False)
    assert one.returncode == 3
    done = run_cluster(["--local", "1", "--shard-size", "70"] + args + report_args(tmp_path), cwd=corpus["root"])
    assert done.returncode == 3, done.stderr
    assert done.stderr == b"quorvath-cluster: no-such-file: no such file or folder\n"
    assert read_reports(tmp_path) == read_reports(ref)


def test_an_empty_list_gives_the_empty_reports(tmp_path, cli):
    ref = tmp_path / "ref"
    ref.mkdir()
    subprocess.run([cli, "--files-from", "/dev/null"] + report_args(ref), check=True)
    done = run_cluster(["--local", "1", "--files-from", "-"] + report_args(tmp_path), stdin=b"")
    assert done.returncode == 0, done.stderr
    assert read_reports(tmp_path) == read_reports(ref)


@pytest.mark.parametrize("args", [
    [],
    ["--local", "0", "x"],
    ["--shard-size", "many", "x"],
    ["--scheduler", "tcp://127.0.0.1:1", "--local", "2", "x"],
    ["--shared", "x"],
    ["--null", "x"],
    ["--txt", "a", "--csv", "./a", "x"],
    ["--bogus", "x"],
    ["--json"],
    ["--files-from", "/no/such/list"],
    ["--cli", "/no/such/cli", "x"],
])
def test_usage_errors(args):
    done = run_cluster(args)
    assert done.returncode == 2
    assert done.stderr.startswith(b"quorvath-cluster: ")


def test_help():
    done = run_cluster(["--help"])
    assert done.returncode == 0
    assert done.stdout.startswith(b"usage: quorvath-cluster ")


@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_a_scheduler_and_two_workers_as_separate_processes(corpus, tmp_path, cli):
    """As on real machines: `dask scheduler` and two `dask worker ADDRESS`
    processes, each started on its own, on the loopback address."""
    env = dict(os.environ, TZ="UTC", PATH="/usr/bin:/bin")
    info = tmp_path / "scheduler.json"
    procs = []

    def start(args, name):
        log = open(tmp_path / (name + ".log"), "wb")
        procs.append(subprocess.Popen(["/usr/bin/dask"] + args, env=env, stdout=log, stderr=subprocess.STDOUT,
                                      start_new_session=True))

    try:
        start(["scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard", "--scheduler-file", str(info)],
              "scheduler")
        wait_for(info.exists, 60, "the scheduler")
        import json
        address = json.loads(info.read_text())["address"]
        assert address.startswith("tcp://127.0.0.1:")
        for n in (1, 2):
            start(["worker", address, "--nworkers", "1", "--nthreads", "1", "--no-dashboard", "--host", "127.0.0.1",
                   "--local-directory", str(tmp_path / ("w%d" % n))], "worker%d" % n)
        from distributed import Client
        with Client(address, timeout="30s") as client:
            client.wait_for_workers(2, timeout=60)
        script, log = wrapper(tmp_path, cli)
        done = run_cluster(["--scheduler", address, "--cli", script, "--shard-size", "300", "--files-from",
                            corpus["list"], "--null", "--out", tmp_path / "shards"] + report_args(tmp_path))
        assert done.returncode == 0, done.stderr
        assert read_reports(tmp_path) == corpus["reports"]
        assert len(callers(log)) == 2
    finally:
        for p in reversed(procs):
            os.killpg(p.pid, signal.SIGTERM)
        for p in procs:
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()


def test_a_path_that_vanishes_after_listing_gives_status_3_and_the_clis_message(tmp_path, cli):
    tree = tmp_path / "tree"
    tree.mkdir()
    for name in ("a.txt", "b.txt", "c.txt"):
        (tree / name).write_bytes(b"text\n")
    gone = os.fsencode(tree / "b.txt")
    script, _ = wrapper(tmp_path, cli, gone, "vanish")
    done = run_cluster(["--local", "1", "--cli", script, "--json", tmp_path / "out.jsonl", tree])
    assert done.returncode == 3, done.stderr
    # One run over the three, b.txt gone before it began: the same record and message.
    one = run_cli(cli, ["--json", tmp_path / "ref.jsonl"] + [tree / n for n in ("a.txt", "b.txt", "c.txt")])
    assert one.returncode == 3
    assert done.stderr == one.stderr.replace(b"quorvath-cli: ", b"quorvath-cluster: ")
    assert (tmp_path / "out.jsonl").read_bytes() == (tmp_path / "ref.jsonl").read_bytes()


def test_a_list_naming_folders_is_taken_as_the_cli_takes_it(corpus, tmp_path, cli):
    """The workers examine listed paths; one that is a folder starts the run
    again with every path examined here. From standard input too, which is
    then read from the copy kept of it."""
    t = tmp_path / "t"
    (t / "F" / "sub").mkdir(parents=True)
    for name in ("F/a.txt", "F/sub/b.txt", "F-x.txt", "G.txt"):
        (t / name).write_bytes(b"text\n")
    (t / "L").symlink_to("F")
    listed = [t / "F", t / "F-x.txt", t / "F/sub/b.txt", t / "gone", t / "G.txt", t / "L", str(t / "L") + "/",
              corpus["files"][0], corpus["files"][-1]]
    text = b"\0".join(os.fsencode(p) for p in listed)
    ref = tmp_path / "ref"
    ref.mkdir()
    one = run_cli(cli, ["--files-from", "-", "--null"] + report_args(ref), stdin=text)
    assert one.returncode == 3
    # One file a shard: a folder walked inside its shard would come out of place
    # ("F-x.txt" sorts between "F" and "F/a.txt").
    done = run_cluster(["--local", "2", "--shard-size", "1", "--files-from", "-", "--null"] + report_args(tmp_path),
                       stdin=text)
    assert done.returncode == 3, done.stderr
    assert done.stderr == one.stderr.replace(b"quorvath-cli: ", b"quorvath-cluster: ")
    assert read_reports(tmp_path) == read_reports(ref)
    tmp = os.environ.get("TMPDIR", "/tmp")
    assert [n for n in os.listdir(tmp) if n.startswith(".tmp-quorvath-") and "-list-" in n] == []
