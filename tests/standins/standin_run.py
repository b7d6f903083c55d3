"""Running a stand-in as the front end does, and reading back what it left.

- typed(): the program on a new pseudo-terminal with every answer typed in one go before it asks
  (the terminal echoes them), read until it ends;
- Transcript: the run records of ".standin_<name>.log";
- project_keys(): the result keys of a project file.
"""
import errno
import os
import pty
import select
import signal
import subprocess
import time
from dataclasses import dataclass, field
from pathlib import Path

import kxtest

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
    Path(cwd, ".standin_%s.ctl" % name).write_text("".join(l + "\n" for l in lines))


@dataclass
class Typed:
    status: int
    out: str
    pid: int


def typed(cmd, cwd, answers, env, timeout=60, on_start=None):
    """Starts cmd on a new pseudo-terminal in its own session with exactly the environment `env`,
    types all answers at once and reads until the terminal closes. on_start(pid) runs once the
    program has shown its first bytes. Returns the exit status (negative: signal) and the print-out."""
    master, slave = pty.openpty()
    p = subprocess.Popen([str(c) for c in cmd], cwd=str(cwd), stdin=slave, stdout=slave, stderr=slave,
                         env=env, start_new_session=True, close_fds=True)
    os.close(slave)
    pending = "".join(a + "\n" for a in answers).encode()
    out = bytearray()
    deadline = time.monotonic() + timeout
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


@dataclass
class Record:
    """One run of a transcript."""
    pid: int
    argv0: str = ""
    args: list = field(default_factory=list)
    env: dict = field(default_factory=dict)
    tty: bool = False
    mode: str = ""
    answers: list = field(default_factory=list)    # (code, answer), in order
    events: list = field(default_factory=list)     # (name, value) of the other "@" lines
    end: tuple = None                               # ("EXIT", n) or ("SIGNAL", n)

    def answer(self, code):
        found = [a for c, a in self.answers if c == code]
        return found[-1] if found else None

    def event_values(self, name):
        return [v for n, v in self.events if n == name]


def _unescape(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            out.append({"n": "\n", "r": "\r", "\\": "\\"}.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(s[i])
            i += 1
    return "".join(out)


def transcript(cwd, name):
    """Every run recorded in cwd/.standin_<name>.log, oldest first."""
    runs = []
    path = Path(cwd, ".standin_%s.log" % name)
    if not path.exists():
        return runs
    for line in path.read_text(encoding="latin-1").splitlines():
        if line.startswith("@"):
            key, _, value = line[1:].partition(": ")
            if key == "RUN":
                runs.append(Record(int(value)))
                continue
            r = runs[-1]
            if key == "ARGV0":
                r.argv0 = _unescape(value)
            elif key == "ARG":
                r.args.append(_unescape(value))
            elif key == "ENV":
                k, _, v = _unescape(value).partition("=")
                r.env[k] = v
            elif key == "TTY":
                r.tty = value == "yes"
            elif key == "MODE":
                r.mode = value
            elif key in ("EXIT", "SIGNAL"):
                if r.end is None or key == "SIGNAL":
                    r.end = (key, int(value))
            else:
                r.events.append((key, value))
        else:
            code, _, answer = line.partition(": ")
            runs[-1].answers.append((code, answer))
    return runs


def project_keys(path):
    """key -> value of a project file's lines "key: value" (the value up to a "!" comment)."""
    keys = {}
    for line in Path(path).read_text(encoding="latin-1").splitlines():
        key, colon, rest = line.partition(":")
        if not colon or ("!" in key):
            continue
        keys[key] = rest.split("!", 1)[0].strip()
    return keys
