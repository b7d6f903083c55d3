"""The X11 display device on a virtual X server: reservation and release, an image written and
read back through the display process, the same pixels as the server shows them (xwd), the
message when no display can be opened, and how the program and its display process end: by a
signal, by the window manager, when the display process dies, when the X server dies. The shared
objects are looked up with ipcs while the display runs and after."""
import os
import select
import shutil
import signal
import struct
import subprocess
import time

import pytest

import kxtest
from kxtest import alive

DRV = kxtest.driver("kx_dispdrv")
RAMP = [0, 12, 24, 36, 48, 60, 72, 84, 96, 108, 120, 132, 144, 156, 168, 180, 192, 204, 216, 255]


def start_xvfb(depth):
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        pytest.skip("Xvfb is not installed")
    read_end, write_end = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                               "-screen", "0", "1280x1024x%d" % depth],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
    return server, ":" + number.decode().strip()


@pytest.fixture(params=[24])
def xdisplay(request):
    server, name = start_xvfb(request.param)
    yield name
    server.terminate()
    server.wait(timeout=10)


def run(tmp_path, scene, display):
    r = kxtest.run([DRV, scene], tmp_path, env={"DISPLAY": display}, timeout=60)
    assert r.status == 0, r.stdout + r.stderr
    return r.stdout


@pytest.mark.parametrize("scene, w", [("roundtrip", 1), ("window2", 2)])
def test_image_written_and_read_back(tmp_path, xdisplay, scene, w):
    # Window 2 alone opens the connection too, with its grey levels.
    out = run(tmp_path, scene, xdisplay)
    assert "resdisp %d: ierr=0 size=40x60 grey=256 maxblk=640000 pak=0 windows=1 running=1\n" % w in out
    assert "wwindow: ierr=0\n" in out
    assert "rwindow: ierr=0 values= " + " ".join(map(str, RAMP)) + "\n" in out
    assert out.endswith("reldisp %d: ierr=0 windows=0 reserved=0 running=0\n" % w)


def test_image_of_two_chunks(tmp_path, xdisplay):
    out = run(tmp_path, "chunks", xdisplay)
    assert "chunks: ierr=0 differing=0\n" in out


def test_window_sizes_and_display_process_lifetime(tmp_path, xdisplay):
    # 10 x 10 grows to 32 x 32; 30 x 4000 on a 1280-wide screen shrinks to 10 x 1280; a second
    # window shares the display process, the last release ends it, a new reservation starts one.
    out = run(tmp_path, "fit", xdisplay)
    lines = [l for l in out.splitlines() if l and not l.startswith("ipc:")]
    assert lines == [
        "resdisp 1: ierr=0 size=32x32 grey=256 maxblk=640000 pak=0 windows=1 running=1",
        "resdisp 2: ierr=0 size=10x1280 grey=256 maxblk=640000 pak=0 windows=2 running=1",
        "reldisp 2: ierr=0 windows=1 reserved=1 running=1",
        "reldisp 1: ierr=0 windows=0 reserved=0 running=0",
        "resdisp 1: ierr=0 size=50x50 grey=256 maxblk=640000 pak=0 windows=1 running=1",
        "reldisp -1: ierr=0 windows=0 reserved=0 running=0",
    ]


def xwd_pixels(data):
    """Grey levels of a 24/32-bit XWD dump as rows of (r, g, b)."""
    f = struct.unpack(">25I", data[:100])
    header_size, width, height = f[0], f[4], f[5]
    byte_order, bpp, bpl, ncolors = f[7], f[11], f[12], f[19]
    masks = f[14:17]
    assert bpp == 32
    pixels = data[header_size + 12 * ncolors:]

    def at(x, y):
        raw = pixels[y * bpl + 4 * x: y * bpl + 4 * x + 4]
        p = struct.unpack(">I" if byte_order == 1 else "<I", raw)[0]
        out = []
        for m in masks:
            shift = (m & -m).bit_length() - 1
            out.append((p & m) >> shift)
        return tuple(out)
    return at, width, height


def test_the_server_shows_the_grey_levels(tmp_path, xdisplay):
    # The window lies at the screen's corner; the 4 x 5 ramp starts at line 2, pixel 3.
    env = kxtest.base_env({"DISPLAY": xdisplay})
    proc = subprocess.Popen([str(DRV), "hold"], cwd=str(tmp_path), env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        line = b""
        while not line.startswith(b"rwindow"):
            line = proc.stdout.readline()
            assert line, proc.stderr.read()
        dump = subprocess.run(["xwd", "-root", "-silent", "-display", xdisplay], stdout=subprocess.PIPE,
                              check=True, timeout=30).stdout
    finally:
        proc.communicate(b"\n", timeout=30)
    assert proc.returncode == 0
    at, _, _ = xwd_pixels(dump)
    got = [at(2 + j, 1 + i) for i in range(4) for j in range(5)]
    assert got == [(v, v, v) for v in RAMP]
    assert at(1, 1) == (0, 0, 0)  # the rest of the window is black
    assert at(7, 1) == (0, 0, 0)


@pytest.mark.parametrize("options", [[], ["nochld"]])
def test_no_display_gives_a_message(tmp_path, options):
    # Also with SIGCHLD ignored, when the display process is reaped without a trace.
    r = kxtest.run([DRV, "roundtrip"] + options, tmp_path, unset=("DISPLAY",), timeout=20)
    assert r.status == 0, r.stdout + r.stderr
    assert "\n**ERROR: Cannot open display\n" in r.stdout
    assert "\n**ERROR: The display process ended unexpectedly\n" in r.stdout
    assert "resdisp 1: ierr=1 " in r.stdout
    assert "wwindow" not in r.stdout


def ipcs():
    """The shared-memory segments and semaphore sets that ipcs lists, as two sets of ids."""
    out = subprocess.run(["ipcs", "-m", "-s"], stdout=subprocess.PIPE, text=True, check=True).stdout
    found = {"m": set(), "s": set()}
    section = None
    for line in out.splitlines():
        if line.startswith("------ Shared Memory"):
            section = "m"
        elif line.startswith("------ Semaphore"):
            section = "s"
        elif section and line.startswith("0x"):
            found[section].add(int(line.split()[1]))
    return found["m"], found["s"]


class Driver:
    """The driver started in the background, its print-out read line by line as it comes."""

    def __init__(self, tmp_path, display, scene, options=()):
        env = kxtest.base_env({"DISPLAY": display} if display else None, unset=() if display else ("DISPLAY",))
        # Signals the test sends reach the driver with their default action.
        self.proc = subprocess.Popen([str(DRV), scene] + list(options), cwd=str(tmp_path), env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        self.out = b""
        self.shm = self.sem = self.child = None

    def until(self, prefix, timeout=30):
        """Reads up to and including the first line that starts with prefix; returns it."""
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while True:
            lines = self.out.decode("latin-1").split("\n")
            for line in lines[:-1]:
                if line.startswith(prefix):
                    if line.startswith("ipc:"):
                        fields = dict(f.split("=") for f in line.split()[1:])
                        self.shm, self.sem, self.child = int(fields["shm"]), int(fields["sem"]), int(fields["child"])
                    return line
            left = deadline - time.monotonic()
            assert left > 0, "no line " + prefix + " in:\n" + self.out.decode("latin-1")
            if select.select([fd], [], [], left)[0]:
                chunk = os.read(fd, 65536)
                assert chunk, "ended before " + prefix + ":\n" + self.out.decode("latin-1")
                self.out += chunk

    def finish(self, send=None, timeout=20):
        """Waits for the end; with `send`, that text goes to standard input first (and the input
        is closed). Without, the input stays open until the driver has ended by itself."""
        if send is None:
            self.proc.wait(timeout=timeout)
        rest, err = self.proc.communicate(send or b"", timeout=timeout)
        self.out += rest
        return self.proc.returncode, self.out.decode("latin-1"), err.decode("latin-1")


def gone(pid, timeout=5):
    deadline = time.monotonic() + timeout
    while alive(pid) and time.monotonic() < deadline:
        time.sleep(0.02)
    return not alive(pid)


def assert_removed(drv):
    shm, sem = ipcs()
    assert drv.shm not in shm and drv.sem not in sem, (drv.shm, drv.sem, shm, sem)


def held_with_its_objects(tmp_path, display, scene="hold", options=()):
    before = ipcs()
    drv = Driver(tmp_path, display, scene, options)
    drv.until("ipc:")
    drv.until("rwindow" if scene == "hold" else "released")
    during = ipcs()
    assert drv.shm not in before[0] and drv.sem not in before[1]
    if scene == "hold":
        assert drv.shm in during[0] and drv.sem in during[1]
    return drv


@pytest.mark.parametrize("scene, options, sig, status", [
    ("hold", [], signal.SIGINT, -signal.SIGINT),
    ("hold", [], signal.SIGTERM, -signal.SIGTERM),
    ("hold", ["own"], signal.SIGTERM, 3),        # the program's own handler runs after the removal
    ("released", [], signal.SIGTERM, -signal.SIGTERM),
    ("released", ["own"], signal.SIGTERM, 3),    # the last release gave the program its handler back
])
def test_a_signal_ends_the_program_as_its_own_handling_says(tmp_path, xdisplay, scene, options, sig, status):
    drv = held_with_its_objects(tmp_path, xdisplay, scene, options)
    drv.proc.send_signal(sig)
    code, out, err = drv.finish()
    assert code == status, out + err
    assert ("own handler" in out) == (status == 3)
    # The display process, finding its parent gone, ends within a poll period and signals nobody.
    assert gone(drv.child)
    assert_removed(drv)


def test_a_window_closed_by_the_window_manager_ends_the_program_with_a_failure(tmp_path, xdisplay):
    from Xlib import X, display as xlib_display, protocol
    drv = held_with_its_objects(tmp_path, xdisplay)
    conn = xlib_display.Display(xdisplay)
    try:
        windows = [w for w in conn.screen().root.query_tree().children
                   if (w.get_wm_name() or "").startswith("KORVEX display")]
        assert len(windows) == 1
        protocols = conn.intern_atom("WM_PROTOCOLS")
        delete = conn.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=windows[0], client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        windows[0].send_event(event, event_mask=0)
        conn.flush()
        code, out, err = drv.finish()
    finally:
        conn.close()
    assert code == -signal.SIGTERM, out + err
    assert "\nWM_DELETE_WINDOW event received... Exit forced\n" in out
    assert gone(drv.child)
    assert_removed(drv)


@pytest.mark.parametrize("options", [[], ["nochld"]])
def test_the_display_process_killed_during_a_request_fails_the_request(tmp_path, xdisplay, options):
    # The release with its effect keeps the display process busy for more than 3 s.
    drv = Driver(tmp_path, xdisplay, "melt", options)
    drv.until("ipc:")
    os.kill(drv.child, signal.SIGKILL)
    code, out, err = drv.finish()
    assert code == 0, out + err
    assert "\n**ERROR: The display process ended unexpectedly\n" in out
    assert "reldisp 1: ierr=1 windows=0 reserved=0 running=0\n" in out
    assert_removed(drv)


@pytest.mark.parametrize("kill_server", [False, True])
def test_buffered_output_is_written_once(tmp_path, kill_server):
    # A line on a text unit and one of the print-out wait in their buffers when the display
    # process starts; neither may come out of the display process as well, also not when it ends
    # because its X server died.
    server, name = start_xvfb(24)
    try:
        drv = Driver(tmp_path, name, "textunit")
        drv.until("ipc:")
        drv.until("wwindow: ierr=0")
        if kill_server:
            server.kill()
            server.wait(timeout=10)
            assert gone(drv.child)
        code, out, err = drv.finish(b"\n")
    finally:
        if server.poll() is None:
            server.terminate()
            server.wait(timeout=10)
    assert code == 0, out + err
    assert out.count("line of the print-out\n") == 1
    assert (tmp_path / "unit.txt").read_text() == "line of the text unit\n"
    assert out.endswith("wwindow: ierr=1\n" if kill_server else "wwindow: ierr=0\n")
    assert ("The display process ended unexpectedly" in out) == kill_server


def test_a_segment_keyed_by_the_process_id_does_not_stop_a_reservation(tmp_path, xdisplay):
    out = run(tmp_path, "pidkey", xdisplay)
    assert "own segment: made\n" in out
    assert "**ERROR" not in out
    assert "rwindow: ierr=0 values= " + " ".join(map(str, RAMP)) + "\n" in out


def test_window_1_reserved_again_while_window_2_is_open(tmp_path, xdisplay):
    out = run(tmp_path, "again", xdisplay)
    lines = [l for l in out.splitlines() if l and not l.startswith("ipc:")]
    assert lines == [
        "resdisp 1: ierr=0 size=40x60 grey=256 maxblk=640000 pak=0 windows=1 running=1",
        "resdisp 2: ierr=0 size=32x32 grey=256 maxblk=640000 pak=0 windows=2 running=1",
        "resdisp 1: ierr=0 size=40x60 grey=256 maxblk=640000 pak=0 windows=2 running=1",
        "open windows: 2",
        "reldisp 2: ierr=0 windows=1 reserved=1 running=1",
        "open windows: 1",
        "wwindow: ierr=0",
        "rwindow: ierr=0 values= " + " ".join(map(str, RAMP)),
        "reldisp 1: ierr=0 windows=0 reserved=0 running=0",
    ]
    assert len({l for l in out.splitlines() if l.startswith("ipc:")}) == 1  # one display process


@pytest.mark.parametrize("scene, answers, shown", [
    ("ask", ["?", "100,200", "?", "SQ", "?", "20"],
     ["  Two numbers: the height (lines) and the width (pixels per line) of the\n  window in which the images",
      "  The shape of the cursor in the display window:\n", "  The side of the square cursor in pixels"]),
    ("ask", ["", "CI", "?", "20"], ["  The diameter of the circle cursor in pixels"]),
    ("askgraphics", ["?", "300,400"],
     ["  Two numbers: the height (lines) and the width (pixels per line) of the\n  window in which the plots"]),
])
def test_the_reservation_questions_have_help(tmp_path, scene, answers, shown):
    r = kxtest.run([DRV, scene], tmp_path, answers=answers, unset=("DISPLAY",), timeout=20)
    assert r.status == 0, r.stdout + r.stderr
    for text in shown:
        assert text in r.stdout
    assert "**SORRY" not in r.stdout and "Cannot find source/help file" not in r.stdout


@pytest.mark.parametrize("scene, answers, asked, not_asked, size", [
    ("ask", ["100,200", "SQ", "20"],
     ["Size of the display window [768,1024]", "Type of cursor", "Size of cursor (16-64) [64]"],
     ["graphics window"], "100x200"),
    ("ask", ["", ""], ["Size of the display window [768,1024]", "Type of cursor"],
     ["Size of cursor"], "768x1024"),
    ("askgraphics", ["300,400"], ["Size of the graphics window [512,768]"],
     ["Type of cursor", "display window"], "300x400"),
])
def test_reservation_asks_for_the_window(tmp_path, xdisplay, scene, answers, asked, not_asked, size):
    r = kxtest.run([DRV, scene], tmp_path, answers=answers, env={"DISPLAY": xdisplay}, timeout=60)
    assert r.status == 0, r.stdout + r.stderr
    for q in asked:
        assert q in r.stdout
    for q in not_asked:
        assert q not in r.stdout
    assert "resdisp 1: ierr=0 size=" + size + " " in r.stdout
    assert "xflags=0\n" in r.stdout
    assert "**ERROR" not in r.stdout


def test_release_with_the_release_effect(tmp_path, xdisplay):
    start = time.monotonic()
    out = run(tmp_path, "melt", xdisplay)
    assert "reldisp 1: ierr=0 windows=0 reserved=0 running=0\n" in out
    assert time.monotonic() - start >= 3  # the effect is followed by a 3 s pause


@pytest.mark.parametrize("xdisplay, options", [(16, []), (16, ["nochld"])], indirect=["xdisplay"])
def test_screens_of_16_planes_are_refused(tmp_path, xdisplay, options):
    # The window opens, the first image fails. The program goes on with status 1 from the
    # failing request, also with SIGCHLD ignored.
    r = kxtest.run([DRV, "roundtrip"] + options, tmp_path, env={"DISPLAY": xdisplay}, timeout=20)
    assert r.status == 0, r.stdout + r.stderr
    out = r.stdout
    message = "\n**ERROR: 16-plane device not supported\n"
    assert message in out
    assert out.index("resdisp 1: ierr=0") < out.index(message) < out.index("wwindow: ierr=1")
    assert "reldisp" not in out or "running=0" in out
