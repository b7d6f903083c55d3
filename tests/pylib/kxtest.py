"""Helpers for program tests: run an installed program or a test driver the way a user does.

Each test gets a fresh working directory (pytest's tmp_path); the installation root comes from
KX_TEST_ROOT, the test drivers from KX_DRIVERS.
"""
import errno
import os
import pty
import select
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(os.environ.get("KX_TEST_ROOT", "build/root")).resolve()
DRIVERS = Path(os.environ.get("KX_DRIVERS", "build/tests/drivers")).resolve()
SOURCE = Path(os.environ.get("KX_SOURCE_DIR", ".")).resolve()


@dataclass
class Result:
    status: int
    stdout: str
    stderr: str

    @property
    def lines(self):
        return self.stdout.split("\n")


def alive(pid):
    """True while process pid runs (a zombie waiting to be reaped has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def program(subdir, name):
    """Path of an installed program, e.g. program("fx2fx", "fx2fx")."""
    return ROOT / subdir / (name + ".e")


def driver(name):
    return DRIVERS / name


def base_env(extra=None, unset=()):
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": os.environ.get("HOME", "/tmp"),
        "KORVEX_ROOT": str(ROOT),
        "LANG": "C",
    }
    for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if k in os.environ:
            env[k] = os.environ[k]
    if extra:
        env.update({k: v for k, v in extra.items() if v is not None})
    for k in unset:
        env.pop(k, None)
    return env


def answers_text(answers):
    if answers is None:
        return ""
    if isinstance(answers, str):
        return answers
    return "".join(a + "\n" for a in answers)


def run(cmd, cwd, answers=None, env=None, unset=(), timeout=60):
    """Runs cmd (a list) with the answers on standard input (a pipe, not a terminal)."""
    p = subprocess.run([str(c) for c in cmd], cwd=str(cwd), input=answers_text(answers).encode(),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       env=base_env(env, unset), timeout=timeout)
    return Result(p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"))


def _visible(data):
    """Printable characters in terminal output (line ends and control bytes not counted)."""
    return sum(1 for b in data if 32 <= b < 127)


def run_pty(cmd, cwd, answers=None, env=None, unset=(), timeout=60, stderr_on_pty=True, delay=0.05,
            patience=1.5):
    """Runs cmd on a new pseudo-terminal (standard input and output on the terminal, and standard
    error too unless stderr_on_pty is false), typing each answer as a line. Returns the status and
    everything the terminal showed (stdout) and, when standard error is not on the terminal, stderr.

    An answer is typed once the program has shown something new since the last answer (its prompt)
    and then been quiet for `delay` seconds; a program that shows nothing gets the answer after
    `patience` seconds of quiet. So a loaded machine does not make answers arrive before the
    program reads them."""
    master, slave = pty.openpty()
    stderr_target = slave if stderr_on_pty else subprocess.PIPE
    p = subprocess.Popen([str(c) for c in cmd], cwd=str(cwd), stdin=slave, stdout=slave,
                         stderr=stderr_target, env=base_env(env, unset), start_new_session=True,
                         close_fds=True)
    os.close(slave)
    out = bytearray()
    def as_bytes(a):
        return a if isinstance(a, bytes) else a.encode()
    pending = ([as_bytes(a) + b"\n" for a in (answers or [])] if not isinstance(answers, (str, bytes))
               else [as_bytes(answers)])
    deadline = time.monotonic() + timeout
    last_type = 0.0
    last_output = time.monotonic()
    since_type = bytearray()   # what the terminal showed since the last answer was typed
    echo_len = 0               # visible characters of that answer, which the terminal echoes
    try:
        while True:
            now = time.monotonic()
            if now > deadline:
                p.kill()
                raise TimeoutError("program did not end: " + out.decode("latin-1")[-2000:])
            r, _, _ = select.select([master], [], [], 0.02)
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
                since_type += chunk
                last_output = time.monotonic()
            elif pending and now - last_type > delay and (
                    (_visible(since_type) > echo_len and now - last_output > delay)
                    or now - last_output > patience):
                answer = pending.pop(0)
                os.write(master, answer)
                last_type = now
                since_type = bytearray()
                echo_len = _visible(answer)
            elif p.poll() is not None and not r:
                # drain what is left
                try:
                    while select.select([master], [], [], 0.05)[0]:
                        chunk = os.read(master, 65536)
                        if not chunk:
                            break
                        out += chunk
                except OSError:
                    pass
                break
    finally:
        os.close(master)
    status = p.wait(timeout=10)
    err = p.stderr.read().decode("latin-1") if p.stderr else ""
    return Result(status, out.decode("latin-1").replace("\r\n", "\n"), err)
