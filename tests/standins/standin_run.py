"""Running a stand-in as the front end does, and reading back what it left.

- typed(): the program on a new pseudo-terminal with every answer typed in one go before it asks
  (the terminal echoes them), read until it ends;
- transcript(): the runs recorded in ".standin_<name>.log" (from kxgui);
- project_keys(): the result keys of a project file;
- MpiSite: the test launcher under "mpi:" for a working directory (parallel runs).
"""
import errno
import os
import pty
import select
import signal
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

import kxtest
from kxgui import Record, standin_control, transcript  # noqa: F401  (shared with the GUI frame)

STANDIN = kxtest.driver("kx_standin")


def install(directory, name):
    """The kit's stand-in as directory/name.e (a symbolic link, as a test root holds it)."""
    directory = Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    link = directory / (name + ".e")
    if not link.exists():
        link.symlink_to(STANDIN)
    return link


def control(cwd, name, *lines):
    return standin_control(cwd, name, *lines)


@dataclass
class Typed:
    status: int
    out: str
    pid: int


def typed(cmd, cwd, answers, env, timeout=60, on_start=None, ahead=False):
    """Starts cmd on a new pseudo-terminal in its own session with exactly the environment `env`,
    types all answers at once and reads until the terminal closes. With `ahead` the answers are in
    the terminal (and echoed) before the program starts, so their echo comes first whatever the
    scheduling. on_start(pid) runs once the program has shown its first bytes. Returns the exit
    status (negative: signal) and the print-out."""
    master, slave = pty.openpty()
    pending = "".join(a + "\n" for a in answers).encode()
    out = bytearray()
    deadline = time.monotonic() + timeout
    if ahead:
        n = os.write(master, pending[:1024])
        typed_ahead, pending = pending[:n], pending[n:]
        # The line discipline echoes what was typed in a moment of its own: wait for the echo of the
        # first line, so that it is in the print-out before the program can write anything.
        first = typed_ahead.split(b"\n", 1)[0]
        while first not in out and time.monotonic() < deadline:
            if select.select([master], [], [], 0.1)[0]:
                out += os.read(master, 65536)
    p = subprocess.Popen([str(c) for c in cmd], cwd=str(cwd), stdin=slave, stdout=slave, stderr=slave,
                         env=env, start_new_session=True, close_fds=True)
    os.close(slave)
    started = False
    try:
        while True:
            if time.monotonic() > deadline:
                os.killpg(p.pid, signal.SIGKILL)
                raise TimeoutError(out.decode("latin-1")[-2000:])
            w = [master] if pending else []
            r, w, _ = select.select([master], w, [], 0.1)
            if w:
                n = os.write(master, pending[:1024])
                pending = pending[n:]
            if r:
                try:
                    chunk = os.read(master, 65536)
                except OSError as e:
                    if e.errno == errno.EIO:
                        break
                    raise
                if not chunk:
                    break
                out += chunk
                if not started and on_start:
                    started = True
                    on_start(p.pid)
    finally:
        os.close(master)
    status = p.wait(timeout=timeout)
    return Typed(status, out.decode("latin-1").replace("\r\n", "\n"), p.pid)


def env(extra=None):
    """A small environment, as the front end gives its programs."""
    e = {"PATH": "/usr/bin:/bin", "KORVEX_ROOT": str(kxtest.ROOT)}
    for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if k in os.environ:
            e[k] = os.environ[k]
    e.update(extra or {})
    return e


def project_keys(path):
    """key -> value of a project file's lines "key: value" (the value up to a "!" comment)."""
    keys = {}
    for line in Path(path).read_text(encoding="latin-1").splitlines():
        key, colon, rest = line.partition(":")
        if not colon or ("!" in key):
            continue
        keys[key] = rest.split("!", 1)[0].strip()
    return keys


class MpiSite:
    """Parallel runs in working directory `cwd`: its lognames.drv names as "mpi:" a directory whose
    "mpirun" is the tests' launcher (tests/standins/mpi_launcher.sh: records its arguments, refuses
    host files, runs Debian's mpirun on this machine). calls() gives each call's arguments."""

    def __init__(self, cwd):
        self.dir = Path(cwd) / "mpi launcher"
        self.dir.mkdir(exist_ok=True)
        link = self.dir / "mpirun"
        if not link.exists():
            link.symlink_to(kxtest.SOURCE / "tests" / "standins" / "mpi_launcher.sh")
        with open(Path(cwd) / "lognames.drv", "a") as f:
            f.write("mpi:      %s/\n" % self.dir)

    def calls(self):
        f = self.dir / "calls"
        calls, current = [], []
        for line in (f.read_text().splitlines() if f.exists() else []):
            if line == "--END--":
                calls.append(current)
                current = []
            else:
                current.append(line)
        return calls


def ranks(cwd, name):
    """The ranks recorded by the runs of stand-in `name` ("@RANK: r"), in any order. Ranks write
    the one transcript at the same time, so their lines interleave: only the "@" lines that each
    run writes alone (its rank, its process id) are counted, not whose answers are whose."""
    return sorted(int(v) for r in transcript(cwd, name) for v in r.event_values("RANK"))
