"""The large-file layer between processes: byte-range write locks against a second process, and
standard output switched to unbuffered mode."""
import fcntl
import os
import re
import select
import subprocess
import time

import kxtest

DRIVER = kxtest.driver("kx_iodrv")


def start(args, cwd):
    return subprocess.Popen([str(DRIVER)] + [str(a) for a in args], cwd=str(cwd),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=kxtest.base_env())


def result(text):
    m = re.search(r"status=(-?\d+) unlock=(-?\d+) ms=(\d+)", text)
    assert m, text
    return int(m.group(1)), int(m.group(2)), int(m.group(3))


def test_write_into_a_range_locked_elsewhere_is_refused_at_once(tmp_path):
    target = tmp_path / "shared.img"
    target.write_bytes(bytes(100))
    with open(target, "r+b") as f:
        # bytes 10..29 (0-based) held by this process
        fcntl.lockf(f.fileno(), fcntl.LOCK_EX | fcntl.LOCK_NB, 20, 10, os.SEEK_SET)
        r = kxtest.run([DRIVER, "lockwrite", target, 16, 8, 42], tmp_path, timeout=20)
        assert r.status == 0, r.stderr
        status, unlock, ms = result(r.stdout)
        assert (status, unlock) == (1, 0)
        assert ms < 1000  # no waiting for the lock
        lines = r.stdout.split("\n")
        i = lines.index(" **ERROR: Failure on process 42 with error 11: (c_write_imfile_at)")
        assert lines[i - 1] == ""
        assert lines[i + 1] == "          Resource temporarily unavailable"
        assert target.read_bytes() == bytes(100)

        # a range next to the held one is written, and its lock released
        r = kxtest.run([DRIVER, "lockwrite", target, 31, 8, 42], tmp_path, timeout=20)
        assert result(r.stdout)[:2] == (0, 0)
        assert "**ERROR" not in r.stdout
    assert target.read_bytes() == bytes(30) + b"K" * 8 + bytes(62)


def test_lock_is_released_after_the_write(tmp_path):
    target = tmp_path / "release.img"
    target.write_bytes(bytes(64))
    p = start(["lockwrite", target, 5, 10, 3, "hold"], tmp_path)
    try:
        line = p.stdout.readline().decode()
        assert result(line)[:2] == (0, 0)
        # the writer is still running and holds its descriptor: the range it wrote is free again
        with open(target, "r+b") as f:
            fcntl.lockf(f.fileno(), fcntl.LOCK_EX | fcntl.LOCK_NB, 10, 4, os.SEEK_SET)
            fcntl.lockf(f.fileno(), fcntl.LOCK_UN, 10, 4, os.SEEK_SET)
        p.stdin.write(b"\n")
        p.stdin.flush()
        assert p.wait(timeout=20) == 0
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    assert target.read_bytes() == bytes(4) + b"K" * 10 + bytes(50)


def first_output_delay(tmp_path, unbuffered):
    """Seconds until the driver's first output reaches the pipe, and all its output."""
    p = start(["flush", "1" if unbuffered else "0"], tmp_path)
    t0 = time.monotonic()
    try:
        ready, _, _ = select.select([p.stdout], [], [], 10)
        delay = time.monotonic() - t0
        out, _ = p.communicate(timeout=20)
        return delay, out.decode()
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()


def test_messages_go_out_at_once_after_the_switch(tmp_path):
    expected = "\n **ERROR: Unit 9 is not open (c_file_size)\n"
    delay, out = first_output_delay(tmp_path, unbuffered=True)
    assert delay < 1.0
    assert out == expected
    # without the switch, output to a pipe waits in the buffer until the end of the run
    delay, out = first_output_delay(tmp_path, unbuffered=False)
    assert delay > 1.5
    assert out == expected
