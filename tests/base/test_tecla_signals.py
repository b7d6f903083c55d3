"""The line editor's signal handlers and the dispositions a parent leaves: a signal ignored when the
program starts (nohup, a background job) stays ignored, between answers and while a line is read;
the file-size signal never ends the run. kx_editdrv sets up the handlers before each step."""
import os
import pty
import select
import signal
import subprocess
import time

import pytest

import kxtest

DRIVER = kxtest.driver("kx_editdrv")


def run_signalled(tmp_path, steps, sig, wait_for, ignored=(), typed=b""):
    """Starts the driver on a terminal with the signals `ignored` as its parent's, waits for
    `wait_for`, sends the signal, then types `typed`; returns the status and the print-out."""
    def parent():
        for s in ignored:
            signal.signal(s, signal.SIG_IGN)
    master, slave = pty.openpty()
    p = subprocess.Popen([str(DRIVER)] + steps, cwd=str(tmp_path), stdin=slave, stdout=slave, stderr=slave,
                         env=kxtest.base_env(), start_new_session=True, preexec_fn=parent)
    os.close(slave)
    out = b""

    def read_for(seconds):
        nonlocal out
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if select.select([master], [], [], 0.05)[0]:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    return
                if not chunk:
                    return
                out += chunk
    try:
        deadline = time.monotonic() + 20
        while wait_for not in out:
            assert time.monotonic() < deadline, out
            read_for(0.1)
        time.sleep(0.3)
        p.send_signal(sig)
        read_for(0.3)
        if typed:
            os.write(master, typed)
        status = None
        deadline = time.monotonic() + 20
        while status is None and time.monotonic() < deadline:
            read_for(0.1)
            status = p.poll()
        read_for(0.2)
    finally:
        if p.poll() is None:
            p.kill()
        os.close(master)
    return status, out.decode("latin-1").replace("\r\n", "\n")


@pytest.mark.parametrize("sig", [signal.SIGHUP, signal.SIGINT, signal.SIGTERM, signal.SIGQUIT])
def test_a_signal_ignored_at_start_stays_ignored(tmp_path, sig):
    # between answers: the run goes on to its end
    status, out = run_signalled(tmp_path, ["sleep=2"], sig, b"sleeping", ignored=(sig,))
    assert status == 0, (status, out)
    # while a line is read: the line is read to its end as typed
    status, out = run_signalled(tmp_path, ["num=Count"], sig, b"Count : ", ignored=(sig,), typed=b"12\n")
    assert status == 0, (status, out)
    assert "KXEDIT num len=3 answer=12\\n" in out, out


def test_other_signals_keep_their_handling(tmp_path):
    # SIGHUP is ignored by the parent, SIGTERM is not: it still abandons the line (status 255)
    status, _ = run_signalled(tmp_path, ["num=Count"], signal.SIGTERM, b"Count : ", ignored=(signal.SIGHUP,))
    assert status == 255


@pytest.mark.parametrize("steps, wait_for", [(["sleep=2"], b"sleeping"), (["num=Count"], b"Count : ")])
def test_the_file_size_signal_does_not_end_the_run(tmp_path, steps, wait_for):
    # At its default the signal would kill the process; a write past the limit fails by itself.
    status, out = run_signalled(tmp_path, steps, signal.SIGXFSZ, wait_for, typed=b"3\n")
    assert status == 0, (status, out)
