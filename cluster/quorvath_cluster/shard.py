"""The task a worker runs: one shard of the list through quorvath-cli.

This module is sent to the workers by value (cloudpickle), so a `dask worker`
needs nothing of this package installed; it uses the standard library only.
"""
import os
import shutil
import subprocess
import tempfile

# The output kinds, in the order a finished shard's files are renamed into
# place: the JSON Lines file last, so that its presence means the shard is done.
KINDS = ("txt", "csv", "summary", "json")
SUFFIX = {"txt": ".txt", "csv": ".csv", "summary": ".summary.json", "json": ".jsonl"}


def shard_file(folder, name, kind):
    return os.path.join(folder, name + SUFFIX[kind])


def run_shard(cli, paths, name, kinds, extra_args, shared_dir=None):
    """Runs quorvath-cli over paths (NUL separated bytes) in a process of its
    own. Returns {kind: bytes}, or with shared_dir, renames the outputs into
    that folder and returns the number of files. Raises RuntimeError when the
    CLI fails, so that Dask retries the task."""
    work = tempfile.mkdtemp(prefix=".tmp-" + name + "-", dir=shared_dir)
    try:
        outputs = {kind: shard_file(work, name, kind) for kind in kinds}
        command = [cli, "--files-from", "-", "--null"]
        for kind in kinds:
            command += ["--" + kind, outputs[kind]]
        command += list(extra_args)
        try:
            done = subprocess.run(command, input=paths, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                  check=False)
        except OSError as e:
            raise RuntimeError("cannot run %s: %s" % (cli, e.strerror)) from None
        # 3 is a path that does not exist: its record is there, with status Error.
        if done.returncode not in (0, 3):
            why = ("killed by signal %d" % -done.returncode if done.returncode < 0 else
                   "exit status %d" % done.returncode)
            last = done.stderr.decode("utf-8", "replace").strip().splitlines()[-1:]
            raise RuntimeError("quorvath-cli: " + why + (": " + last[0] if last else ""))
        if shared_dir is None:
            result = {}
            for kind in kinds:
                with open(outputs[kind], "rb") as f:
                    result[kind] = f.read()
            return result
        for kind in KINDS:
            if kind in outputs:
                os.replace(outputs[kind], shard_file(shared_dir, name, kind))
        return paths.count(b"\0") + 1 if paths else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)
