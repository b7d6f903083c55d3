"""fx2fx ended by SIGTERM (the front end's Abort) while it converts: it stops at the next image as a
failed run does. A new export is removed, an export that was to replace a file leaves that file as it
was and no temporary behind, and the log it leaves says that the run was aborted."""
import os
import signal
import subprocess
import time

import numpy as np
import pytest

import korvex_pair as kp
import kxtest
from fx2fx_run import FX2FX, KORVEX_STACK, TAG


def start(tmp_path):
    text = "".join("%s: %s\n" % (k, v) for k, v in KORVEX_STACK.items() if v is not None)
    (tmp_path / "answers.txt").write_text(text)
    return subprocess.Popen([str(FX2FX), "ZUNO_INP", "answers.txt"], cwd=str(tmp_path),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=kxtest.base_env({"KORVEX_PID": TAG}, ("KORVEX_BATCH",)))


def written(tmp_path, replacing):
    """The bytes the export has written into its data file so far (0: none yet)."""
    names = list(tmp_path.glob("fx2fx-tmp-*.img")) if replacing else [tmp_path / "out.img"]
    sizes = [n.stat().st_size for n in names if n.exists()]
    return max(sizes, default=0)


def stopped_while_converting(tmp_path, replacing, old):
    """fx2fx stopped (SIGSTOP) after its export began and with at most half of it written, so
    that images are still to come when it goes on; None when every try went too far first (the
    input is made larger each time). A try that went too far replaced the user's files `old`:
    they are put back for the next."""
    for images in (64, 256, 1024, 4096):
        kp.write_pair(tmp_path / "in", np.random.default_rng(1).normal(size=(images, 128, 128)).astype(np.float32))
        half = images * 128 * 128 * 4 // 2
        p = start(tmp_path)
        deadline = time.monotonic() + 60
        while not written(tmp_path, replacing) and p.poll() is None and time.monotonic() < deadline:
            time.sleep(0.001)
        os.kill(p.pid, signal.SIGSTOP)
        if p.poll() is None and 0 < written(tmp_path, replacing) <= half:
            return p
        os.kill(p.pid, signal.SIGCONT)
        p.communicate(timeout=60)
        for name in ("out.hed", "out.img"):
            if not replacing and (tmp_path / name).exists():
                (tmp_path / name).unlink()
        for name, data in old.items():
            (tmp_path / name).write_bytes(data)
        for log in tmp_path.glob("fx2fx_*.log"):
            log.unlink()
    return None


@pytest.mark.parametrize("replacing", [False, True], ids=["new", "replacing"])
def test_sigterm_removes_what_the_run_wrote(tmp_path, replacing):
    old = {}
    if replacing:
        for name in ("out.hed", "out.img"):
            old[name] = b"the user's old file\n" * 4
            (tmp_path / name).write_bytes(old[name])
    p = stopped_while_converting(tmp_path, replacing, old)
    if p is None:
        pytest.fail("fx2fx finished every conversion before it could be stopped")
    os.kill(p.pid, signal.SIGTERM)
    os.kill(p.pid, signal.SIGCONT)
    out, _ = p.communicate(timeout=60)
    out = out.decode("latin-1")
    assert p.returncode == 1, out
    assert "**ERROR: The conversion was aborted (signal 15)." in out
    assert not list(tmp_path.glob("fx2fx-tmp-*"))
    if replacing:
        for name, data in old.items():
            assert (tmp_path / name).read_bytes() == data
    else:
        assert not (tmp_path / "out.hed").exists() and not (tmp_path / "out.img").exists()
    for log in tmp_path.glob("fx2fx_*.log"):
        assert "Conversion aborted (signal 15)" in log.read_text(errors="replace")
