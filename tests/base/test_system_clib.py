"""The system layer as a program meets it: the terminal tag from the environment, a terminal or an
X display; fatal signals; waiting for a changed image file; program arguments; the process end."""
import os
import re
import shutil
import signal
import subprocess
import time

import pytest

import kxtest

DRIVER = kxtest.driver("kx_sysdrv")


def termid(tmp_path, room=60, **kw):
    r = kxtest.run([DRIVER, "termid", str(room)], tmp_path, **kw)
    assert r.status == 0, r.stderr
    m = re.fullmatch(r"id=(\S*) len=(\d+)\n", r.stdout)
    assert m, r.stdout
    assert len(m.group(1)) == int(m.group(2))
    return m.group(1)


# ---- terminal tag ------------------------------------------------------------------------------

@pytest.mark.parametrize("pid, expected", [
    ("../x;rm -rf y", "xrm-rfy"),
    ("job_17-b", "job_17-b"),
    ("a/b c$(d)`e`|f>g", "abcdefg"),
])
def test_korvex_pid_keeps_only_safe_characters(tmp_path, pid, expected):
    assert termid(tmp_path, env={"KORVEX_PID": pid}) == expected
    r = kxtest.run([DRIVER, "tag", "64"], tmp_path, env={"KORVEX_PID": pid})
    assert r.status == 0
    assert r.stdout == "tag=acc_" + expected + "\n"


@pytest.mark.parametrize("pid", [None, "", ";/ ..", "\t"])
def test_terminal_on_standard_error(tmp_path, pid):
    env = {"KORVEX_PID": pid} if pid is not None else None
    r = kxtest.run_pty([DRIVER, "termid", "60"], tmp_path, env=env)
    assert r.status == 0
    m = re.fullmatch(r"id=(devpts\d+) len=(\d+)\n", r.stdout)
    assert m, r.stdout
    r = kxtest.run_pty([DRIVER, "tag", "64"], tmp_path, env=env)
    assert re.fullmatch(r"tag=acc_devpts\d+\n", r.stdout), r.stdout


def test_terminal_name_is_examined_within_the_room(tmp_path):
    # Of "/dev/pts/N" only "/dev/" is examined.
    r = kxtest.run_pty([DRIVER, "termid", "5"], tmp_path)
    assert r.stdout == "id=dev len=3\n"


@pytest.mark.parametrize("display", [None, ":97"])
@pytest.mark.parametrize("pid", [None, "", "../;"])
def test_no_terminal_and_no_display_gives_4711(tmp_path, display, pid):
    env = {"DISPLAY": display, "KORVEX_PID": pid}
    assert termid(tmp_path, env=env) == "4711"
    assert termid(tmp_path, room=2, env=env) == "47"
    r = kxtest.run([DRIVER, "tag", "40"], tmp_path, env=env)
    assert r.stdout == "tag=acc_4711\n"


def test_a_tag_field_without_room_for_an_id_is_fatal(tmp_path):
    r = kxtest.run([DRIVER, "tag", "4"], tmp_path, env={"KORVEX_PID": "abc"})
    assert r.status == 1
    assert r.stdout.startswith("\n **ERROR: Invalid tty name\n")
    assert "GETERMNAL" in r.stdout


@pytest.fixture
def xdisplay():
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        pytest.skip("Xvfb is not installed")
    read_end, write_end = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        server.kill()
        server.wait()
        pytest.skip("Xvfb did not start")
    yield ":" + number.decode().strip()
    server.terminate()
    server.wait(timeout=10)


def test_window_with_the_input_focus(tmp_path, xdisplay):
    env = {"DISPLAY": xdisplay}
    r = kxtest.run([DRIVER, "focus", "root"], tmp_path, env=env)
    assert r.status == 0
    root = r.stdout.strip().split("=")[1]
    assert termid(tmp_path, env=env) == root
    assert termid(tmp_path, room=2, env=env) == root[:2]
    # No window has the focus: the caller still gets an id of digits.
    r = kxtest.run([DRIVER, "focus", "none"], tmp_path, env=env)
    assert r.status == 0
    assert termid(tmp_path, env=env) == "4711"


# ---- fatal signals and the process end ------------------------------------------------------------

@pytest.mark.parametrize("name", ["HUP", "INT", "FPE", "SEGV", "PIPE", "TERM"])
def test_caught_signals_end_with_status_1(tmp_path, name):
    r = kxtest.run([DRIVER, "signal", name], tmp_path)
    assert r.status == 1
    assert "survived" not in r.stdout


def test_a_termination_from_outside_ends_with_status_1(tmp_path):
    p = subprocess.Popen([str(DRIVER), "signal-wait"], cwd=tmp_path, stdout=subprocess.PIPE,
                         env=kxtest.base_env())
    try:
        line = p.stdout.readline().decode()
        assert line == "ready %d\n" % p.pid
        p.send_signal(signal.SIGTERM)
        assert p.wait(timeout=10) == 1
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()


def test_stop_process_flushes_and_ends_with_the_code(tmp_path):
    r = kxtest.run([DRIVER, "stop", "3"], tmp_path)
    assert r.status == 3
    assert r.stdout == "before the stop\n"


def test_mra_placeholder_stops(tmp_path):
    r = kxtest.run([DRIVER, "mra"], tmp_path)
    assert r.status == 1
    assert r.stdout == "\n **ERROR: Non-functional dummy routine (MRA_CPU)\n"


# ---- program arguments ------------------------------------------------------------------------

def test_program_arguments(tmp_path):
    r = kxtest.run([DRIVER, "args"], tmp_path)
    assert r.status == 0
    lines = r.stdout.split("\n")
    assert lines[0] == "ierr=0"
    assert lines[1] == "path=" + str(DRIVER)
    assert lines[2] == "first=" + "args".ljust(80) + "|"
    assert lines[3] == "second=" + "UNCHANGED".ljust(80) + "|"   # not given: left as it was
    r = kxtest.run([DRIVER, "args", "x" * 100 + "   "], tmp_path)
    assert r.stdout.split("\n")[3] == "second=" + "x" * 80 + "|"
    assert "WARNING" not in r.stdout


# ---- waiting for a changed image file --------------------------------------------------------------

class Watcher:
    def __init__(self, tmp_path, interval, mode):
        self.image = tmp_path / "pic.img"
        self.image.write_bytes(b"\0" * 16)
        st = self.image.stat()
        self.times = (st.st_atime, st.st_mtime)
        self.p = subprocess.Popen([str(DRIVER), "fileinfo", str(tmp_path / "pic"), str(interval), str(mode)],
                                  cwd=tmp_path, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  env=kxtest.base_env())
        assert self.p.stdout.readline() == b"waiting\n"
        self.start = time.monotonic()

    def result(self, timeout=20):
        out = self.p.stdout.read().decode()
        self.p.wait(timeout=timeout)
        self.elapsed = time.monotonic() - self.start
        self.p.stdin.close()
        return out

    def running_after(self, seconds):
        time.sleep(seconds)
        return self.p.poll() is None

    def close(self):
        if self.p.poll() is None:
            self.p.kill()
            self.p.wait()


@pytest.mark.parametrize("mode, change, stops_on_change", [
    (0, "modified", True),
    (1, "modified", True),
    (1, "accessed", True),
    (0, "accessed", False),
])
def test_file_change_ends_the_wait(tmp_path, mode, change, stops_on_change):
    w = Watcher(tmp_path, 50, mode)
    try:
        assert w.running_after(0.3)
        atime, mtime = w.times
        if change == "modified":
            os.utime(w.image, (atime, mtime - 100))
        else:
            os.utime(w.image, (atime - 100, mtime))
        if stops_on_change:
            assert w.result() == "stopped=0\n"
        else:
            assert w.running_after(0.5)
            w.p.stdin.write(b"\n")
            w.p.stdin.flush()
            assert w.result() == "stopped=1\n"
    finally:
        w.close()


def test_return_ends_the_wait(tmp_path):
    w = Watcher(tmp_path, 50, 0)
    try:
        assert w.running_after(0.3)
        w.p.stdin.write(b"\n")
        w.p.stdin.flush()
        assert w.result() == "stopped=1\n"
    finally:
        w.close()


def test_end_of_input_ends_the_wait(tmp_path):
    w = Watcher(tmp_path, 50, 0)
    try:
        w.p.stdin.close()
        assert w.result(timeout=10) == "stopped=1\n"
    finally:
        w.close()


def test_long_intervals_pause_whole_seconds(tmp_path):
    # 1500 ms between looks: a change right after the first look is seen about 1.5 s later.
    w = Watcher(tmp_path, 1500, 0)
    try:
        time.sleep(0.2)
        atime, mtime = w.times
        os.utime(w.image, (atime, mtime - 100))
        assert w.result() == "stopped=0\n"
        assert 1.1 <= w.elapsed < 6
    finally:
        w.close()
