"""The X11 display device's drawing, cursors, colours, zoom and paint windows on virtual X servers
of several depths: the program drives the display one command at a time (kx_dispscript), the
test looks at the server (xwd, the X protocol) and moves the mouse (xdotool) between the steps.
A position read is known to wait when the display process holds its request (the semaphores)."""
import ctypes
import os
import re
import select
import signal
import struct
import subprocess
import time

import pytest

import korvex_pair
import kxtest
from test_x11_display import ipcs, start_xvfb

DRV = kxtest.driver("kx_dispscript")
LIBC = ctypes.CDLL(None, use_errno=True)
GETVAL, GETNCNT = 12, 14


@pytest.fixture(params=[24])
def xdisplay(request):
    server, name = start_xvfb(request.param)
    yield name
    server.terminate()
    server.wait(timeout=10)


class Dump:
    """A window as xwd writes it: its pixels and, for colour-map screens, its colours."""

    def __init__(self, data):
        f = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = f[0], f[4], f[5]
        self.depth, self.byte_order, self.bit_order = f[3], f[7], f[9]
        self.bpp, self.bpl, self.masks, ncolors = f[11], f[12], f[14:17], f[19]
        self.colours = {}
        at = header_size
        for _ in range(ncolors):
            pixel, r, g, b = struct.unpack(">I3H", data[at:at + 10])
            self.colours[pixel] = (r >> 8, g >> 8, b >> 8)
            at += 12
        self.data = data[at:]

    def pixel(self, x, y):
        row = y * self.bpl
        if self.bpp == 1:
            byte = self.data[row + x // 8]
            return (byte >> (x % 8 if self.bit_order == 0 else 7 - x % 8)) & 1
        size = self.bpp // 8
        raw = self.data[row + size * x: row + size * x + size]
        return int.from_bytes(raw, "big" if self.byte_order == 1 else "little")

    def rgb(self, x, y):
        p = self.pixel(x, y)
        if self.depth >= 16:
            return tuple(((p & m) >> ((m & -m).bit_length() - 1)) * 255 // ((m >> ((m & -m).bit_length() - 1)) or 1)
                         for m in self.masks)
        return self.colours[p]

    def rows(self):
        return [[self.pixel(x, y) for x in range(self.width)] for y in range(self.height)]


def xwd(display, window):
    out = subprocess.run(["xwd", "-silent", "-id", str(window), "-display", display], stdout=subprocess.PIPE,
                         check=True, timeout=30).stdout
    return Dump(out)


def until(condition, what, timeout=20):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        assert time.monotonic() < deadline, "waited in vain for " + what
        time.sleep(0.01)


class Script:
    """kx_dispscript with its commands typed one by one."""

    def __init__(self, tmp_path, display, root=None):
        env = kxtest.base_env({"DISPLAY": display, "KORVEX_ROOT": str(root) if root else None})
        self.display = display
        self.proc = subprocess.Popen([str(DRV)], cwd=str(tmp_path), env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = ""
        self.seen = 0
        self.sem = self.shm = self.child = None

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def wait_done(self, name, timeout=60):
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while True:
            m = re.compile(r"^done %s ierr=(-?\d+)(.*)$" % name, re.M).search(self.out, self.seen)
            if m:
                self.seen = m.end()
                ipc = re.search(r"^ipc: shm=(-?\d+) sem=(-?\d+) child=(\d+)$", self.out, re.M)
                if ipc and self.sem is None and int(ipc.group(2)) >= 0:
                    self.shm, self.sem, self.child = map(int, ipc.groups())
                return int(m.group(1)), m.group(2).strip()
            left = deadline - time.monotonic()
            assert left > 0, "no 'done %s' in:\n%s" % (name, self.out)
            if select.select([fd], [], [], left)[0]:
                chunk = os.read(fd, 65536)
                assert chunk, "ended before 'done %s':\n%s%s" % (name, self.out, self.proc.stderr.read().decode())
                self.out += chunk.decode("latin-1")

    def answered(self, name):
        """Whether the reply to the last request `name` has come, without waiting for it."""
        fd = self.proc.stdout.fileno()
        while select.select([fd], [], [], 0)[0]:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            self.out += chunk.decode("latin-1")
        return re.compile(r"^done %s ierr=" % name, re.M).search(self.out, self.seen) is not None

    def __call__(self, line, status=0):
        self.send(line)
        ierr, rest = self.wait_done(line.split()[0])
        assert ierr == status, line + "\n" + self.out
        return rest

    def waiting(self):
        """True while the display process holds a request the program waits for."""
        return LIBC.semctl(self.sem, 0, GETVAL) == 0 and LIBC.semctl(self.sem, 1, GETNCNT) >= 1

    def read(self, line, actions):
        """A request that waits for the mouse: sent, then the xdotool actions once it waits."""
        self.send(line)
        until(self.waiting, "the display process to wait in " + line)
        xdotool(self.display, *actions)
        return self.wait_done(line.split()[0])

    def finish(self):
        self.send("quit")
        rest, err = self.proc.communicate(timeout=30)
        self.out += rest.decode("latin-1")
        assert self.proc.returncode == 0, self.out + err.decode("latin-1")
        shm, sem = ipcs()
        assert self.shm not in shm and self.sem not in sem, (self.shm, self.sem, shm, sem)
        return self.out


@pytest.fixture
def script(tmp_path, xdisplay):
    s = Script(tmp_path, xdisplay)
    yield s
    if s.proc.poll() is None:
        s.finish()


def xdotool(display, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=30,
                   env=dict(os.environ, DISPLAY=display))


def window(display, name):
    """The id of the top-level window whose name starts with `name`."""
    from Xlib import display as xlib_display
    conn = xlib_display.Display(display)
    try:
        for w in conn.screen().root.query_tree().children:
            if (w.get_wm_name() or "").startswith(name) and w.get_attributes().map_state != 0:
                return w.id
    finally:
        conn.close()
    return None


def zoom_window(display):
    """(id, x, y) of the mapped 300 x 300 override-redirect window, or None."""
    from Xlib import display as xlib_display
    conn = xlib_display.Display(display)
    try:
        for w in conn.screen().root.query_tree().children:
            a = w.get_attributes()
            g = w.get_geometry()
            if a.override_redirect and a.map_state == 2 and g.width == 300 and g.height == 300:
                return w.id, g.x, g.y
    finally:
        conn.close()
    return None


def shown(s, w=1):
    return until(lambda: window(s.display, "KORVEX display"), "the display window")


# ---- figures -----------------------------------------------------------------------------------

GREY = 100
WORDS = [  # colour word, colour on 24 planes, cell on 8 planes (over grey 100 in cell 108)
    ("BLACK", (0, 0, 0), 0), ("WHITE", (255, 255, 255), 1), ("RED", (255, 0, 0), 248),
    ("GREEN", (0, 255, 0), 249), ("BLUE", (0, 0, 255), 250), ("YELLOW", (255, 255, 0), 251),
    ("MAGENTA", (255, 0, 255), 252), ("CYAN", (0, 255, 255), 253), ("INVERSE", (155, 155, 155), 147),
    ("ORANGE", (155, 155, 155), 147), ("BLUISH", (0, 0, 255), 250),
]


@pytest.mark.parametrize("xdisplay", [24, 8], indirect=True)
def test_overlays_by_colour_word(script, xdisplay):
    script("res 1 40 60")
    script("fill 1 %d" % GREY)
    for i, (word, _, _) in enumerate(WORDS):
        script("point 1 5 %d %s" % (3 + 2 * i, word))
    dump = xwd(xdisplay, shown(script))
    for i, (word, colour, cell) in enumerate(WORDS):
        if dump.depth == 8:
            assert dump.pixel(2 + 2 * i, 4) == cell, word
        else:
            assert dump.rgb(2 + 2 * i, 4) == colour, word
    assert dump.pixel(3, 4) == dump.pixel(0, 0)  # between the points the image is untouched


def outline(x0, y0, x1, y1):
    return {(x, y) for x in range(x0, x1 + 1) for y in (y0, y1)} | {(x, y) for y in range(y0, y1 + 1) for x in (x0, x1)}


def marked(dump, background):
    return {(x, y) for y in range(dump.height) for x in range(dump.width) if dump.pixel(x, y) != background}


def test_figures_over_an_image(script, xdisplay):
    script("res 1 100 120")
    # The first figure maps the window, black around it.
    script("point 1 5 5 RED")
    w = shown(script)
    first = xwd(xdisplay, w)
    assert first.rgb(4, 4) == (255, 0, 0) and marked(first, first.pixel(0, 0)) == {(4, 4)}
    script("fill 1 %d" % GREY)
    plain = xwd(xdisplay, w)
    grey = plain.pixel(0, 0)
    # Inverse drawing twice leaves the window as it was.
    for figure in ("line 1 60 10 70 100", "box 1 5 5 50 50", "circ 1 50 50 20", "mark 1 30 30"):
        script(figure + " INVERSE")
        assert marked(xwd(xdisplay, w), grey), figure
        script(figure + " INVERSE")
        assert xwd(xdisplay, w).data == plain.data, figure
    # A box between two corners, in whichever order they come.
    for corners in ("10 20 30 50", "30 50 10 20", "10 50 30 20", "30 20 10 50"):
        script("box 1 %s RED" % corners)
        assert marked(xwd(xdisplay, w), grey) == outline(19, 9, 49, 29), corners
        script("fill 1 %d" % GREY)
    # An arc from 0 to 90 degrees: from twelve o'clock clockwise to three o'clock (centre 59, 59).
    script("arc 1 60 60 20 0 90 WHITE")
    arc = marked(xwd(xdisplay, w), grey)
    assert (59, 39) in arc and (79, 59) in arc
    assert all(x >= 58 and y <= 60 for x, y in arc)
    script("fill 1 %d" % GREY)
    # 2500 points go as 1000, 1000 and 500: three poly-lines, not joined to each other.
    script("polysteps 1 3")
    steps = marked(xwd(xdisplay, w), grey)
    assert steps == {(x, 10) for x in range(100)} | {(x, 30) for x in range(100)} | {(x, 50) for x in range(50)}
    script("poly 1 4 3 5 5 5 25 25 25")
    assert (14, 4) in marked(xwd(xdisplay, w), grey) and (24, 14) in marked(xwd(xdisplay, w), grey)
    script("text 1")
    assert "\n**ERROR: This routine is just in progress\n" in script.out


# A process waits for the answer of its X server in poll(2) without a time limit (-1) or in
# ppoll(2) without one (NULL): system call number, the argument of the limit, its value.
ROUND_TRIP = {"x86_64": {7: (2, -1), 271: (2, 0)}, "aarch64": {73: (2, 0)}}


def waits_for_its_server(pid):
    with open("/proc/%d/syscall" % pid) as f:
        fields = f.read().split()   # "running", or the call's number and arguments
    call = ROUND_TRIP[os.uname().machine].get(int(fields[0])) if fields and fields[0].isdigit() else None
    if call is None:
        return False
    at, unlimited = call
    value = int(fields[1 + at], 16)
    return value & 0xffffffff == 0xffffffff if unlimited == -1 else value == 0


@pytest.mark.skipif(os.uname().machine not in ROUND_TRIP, reason="no table of system calls for this machine")
def test_a_figure_is_on_the_server_when_its_request_is_answered(script, xdisplay):
    # While another client holds the server, the display process cannot have its figure drawn: it
    # waits for the server and answers after, so that the window shows the figure at the answer.
    from Xlib import display as xlib_display
    script("res 1 40 60")
    script("fill 1 %d" % GREY)
    w = shown(script)
    grey = xwd(xdisplay, w).pixel(0, 0)
    conn = xlib_display.Display(xdisplay)
    try:
        conn.grab_server()
        conn.sync()
        script.send("box 1 5 5 20 20 RED")
        until(lambda: script.answered("box") or waits_for_its_server(script.child),
              "the display process to answer or to wait for the server")
        assert not script.answered("box"), "answered before the server drew the box:\n" + script.out
    finally:
        conn.ungrab_server()
        conn.sync()
        conn.close()
    assert script.wait_done("box") == (0, "")
    assert marked(xwd(xdisplay, w), grey) == outline(4, 4, 19, 19)


# ---- positions read with the mouse ----------------------------------------------------------------

READS = [  # read command, xdotool actions (window-relative), expected reply
    ("read 1 POINT 1 1", ["mousemove", "--window", "W", 30, 40, "click", 1], "at 41 31 radius 0"),
    ("read 1 RECT_START 1 1", ["mousemove", "--window", "W", 7, 8, "click", 2], "at 9 8 radius 0"),
    ("read 1 POINT 1 1", ["mousemove", "--window", "W", 30, 40, "keydown", "ctrl", "click", 1, "keyup", "ctrl"],
     "at -39 31 radius 0"),
    ("read 1 LINE_START 1 1", ["mousemove", "--window", "W", 30, 40, "keydown", "shift", "keydown", "ctrl",
                               "click", 1, "keyup", "ctrl", "keyup", "shift"], "at 41 -29 radius 0"),
    ("read 1 CIRCLE 1 1", ["mousemove", "--window", "W", 50, 50, "mousedown", 2, "mousemove", "--window", "W",
                           80, 90, "mouseup", 2], "at 51 51 radius 50"),
    ("read 1 RECT_END 11 11", ["mousemove", "--window", "W", 20, 20, "mousedown", 2, "mousemove", "--window", "W",
                               60, 70, "mouseup", 2], "at 71 61 radius 0"),
    ("read 1 RECT_END 11 11", ["mousemove", "--window", "W", 33, 44, "click", 1], "at 45 34 radius 0"),
    ("read 1 LINE_CONTINUE 11 11", ["mousemove", "--window", "W", 20, 20, "mousedown", 2, "mousemove",
                                    "--window", "W", 90, 15, "mouseup", 2], "at 16 91 radius 0"),
    ("read 1 LINE_END 11 11", ["mousemove", "--window", "W", 20, 20, "mousedown", 2, "mousemove",
                               "--window", "W", 5, 95, "mouseup", 2], "at 96 6 radius 0"),
]


def test_positions_read_with_the_mouse(script, xdisplay):
    script("res 1 120 120")
    script("fill 1 %d" % GREY)
    w = shown(script)
    plain = xwd(xdisplay, w)
    for command, actions, reply in READS:
        ierr, got = script.read(command, [w if a == "W" else a for a in actions])
        assert (ierr, got) == (0, reply), command
        # The rubber bands are gone with the read; the picture is as it was.
        assert xwd(xdisplay, w).data == plain.data, command
    assert " Press the RIGHT mouse button for zoom and release to select the point\n" in script.out


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def test_an_idle_read_does_not_keep_the_processor_busy(script, xdisplay):
    script("res 1 64 64")
    script("fill 1 0")
    w = shown(script)
    script.send("read 1 POINT 1 1")
    until(script.waiting, "the read")
    start = cpu_seconds(script.child)
    time.sleep(5)  # the measured idle period
    used = cpu_seconds(script.child) - start
    xdotool(xdisplay, "mousemove", "--window", w, 3, 4, "click", 1)
    assert script.wait_done("read") == (0, "at 5 4 radius 0")
    assert used < 0.2, used


# ---- zoom ------------------------------------------------------------------------------------------

def test_zoom_window(script, xdisplay):
    # The window at the screen's (200, 100), so that the magnifier stays on the screen.
    script("res 1 300 400 101 201")
    script("pattern 1")
    w = shown(script)
    picture = xwd(xdisplay, w)
    script.send("zoom 1")
    until(script.waiting, "the zoom read")
    xdotool(xdisplay, "mousemove", "--window", w, 150, 120, "mousedown", 3)
    zoom, zx, zy = until(lambda: zoom_window(xdisplay), "the magnifier")
    assert (zx, zy) == (200 + 150 - 150, 100 + 120 - 150)
    magnified = xwd(xdisplay, zoom)
    for a in range(0, 100, 7):
        for b in range(0, 100, 9):
            for i, j in ((0, 0), (2, 2), (1, 2)):
                assert magnified.pixel(3 * b + j, 3 * a + i) == picture.pixel(100 + b, 70 + a), (a, b)
    # Moved along with the button held, 10 pixels from the left edge: 40 source columns black.
    xdotool(xdisplay, "mousemove", "--window", w, 10, 120)
    zoom, zx, zy = until(lambda: (zoom_window(xdisplay) or (0, 0, 0))[1] == 60 and zoom_window(xdisplay),
                         "the magnifier to move")
    magnified = until(lambda: (lambda d: d if d.pixel(150, 150) == picture.pixel(10, 120) else None)(
        xwd(xdisplay, zoom)), "the magnifier to follow")
    black = magnified.pixel(0, 0)
    assert all(magnified.pixel(x, y) == black for x in range(0, 120, 5) for y in range(0, 300, 11))
    assert magnified.pixel(3 * 40, 3 * 50) == picture.pixel(0, 120)
    xdotool(xdisplay, "mouseup", 3)
    assert script.wait_done("zoom") == (0, "")
    assert zoom_window(xdisplay) is None
    assert " Press the middle mouse button to leave the zoom option\n" in script.out
    # A window narrower than 100 pixels has no magnifier; the press still gives the position.
    script("res 2 400 80 1 601")
    script("fill 2 50")
    w2 = until(lambda: window_at(xdisplay, 600), "window 2")
    ierr, got = script.read("read 2 POINT 1 1", ["mousemove", "--window", w2, 40, 40, "mousedown", 3])
    xdotool(xdisplay, "mouseup", 3)
    assert (ierr, got) == (0, "at 41 41 radius 0")
    assert "\n**WARNING: minimal image size for ZOOM is 100^2\n" in script.out


def window_at(display, x):
    from Xlib import display as xlib_display
    conn = xlib_display.Display(display)
    try:
        for c in conn.screen().root.query_tree().children:
            g = c.get_geometry()
            if g.x == x and (c.get_wm_name() or "").startswith("KORVEX display") and c.get_attributes().map_state == 2:
                return c.id
    finally:
        conn.close()
    return None


# ---- paint window ------------------------------------------------------------------------------------

def test_paint_window(script, xdisplay):
    script("res 1 100 120")
    script("fill 1 %d" % GREY)
    w = shown(script)
    script.send("paint 1")
    until(script.waiting, "the paint request")
    control = until(lambda: window(xdisplay, "KORVEX PAINT control window"), "the paint window")
    first = xwd(xdisplay, control)
    assert (first.width, first.height) == (390, 200)
    def status_line(dump):
        return [dump.pixel(x, y) for x in range(15, 370) for y in range(135, 155)]
    status = status_line(first)
    # Figures, then Rect; Colors, then Red; the status line changes with each choice.
    xdotool(xdisplay, "mousemove", "--window", control, 125, 82, "click", 1)
    xdotool(xdisplay, "mousemove", "--window", control, 345, 82, "click", 1)
    xdotool(xdisplay, "mousemove", "--window", control, 125, 57, "click", 1)
    xdotool(xdisplay, "mousemove", "--window", control, 205, 82, "click", 1)
    # "Text" and "Paint" change nothing.
    xdotool(xdisplay, "mousemove", "--window", control, 45, 82, "click", 1, "mousemove", "--window", control,
            45, 57, "click", 1)
    until(lambda: status_line(xwd(xdisplay, control)) != status, "the status line to change")
    xdotool(xdisplay, "mousemove", "--window", w, 20, 10, "mousedown", 1, "mousemove", "--window", w, 60, 40,
            "mouseup", 1)
    grey = xwd(xdisplay, w).pixel(0, 99)
    # The rubber band of the drag is drawn inverted; the rectangle stands once it is red.
    painted = until(lambda: (lambda d: d if d.rgb(20, 10) == (255, 0, 0) else None)(xwd(xdisplay, w)), "the rectangle")
    assert marked(painted, grey) == outline(20, 10, 60, 40)
    xdotool(xdisplay, "mousemove", "--window", control, 45, 107, "click", 1)
    assert script.wait_done("paint") == (0, "")
    assert window(xdisplay, "KORVEX PAINT control window") is None
    # The painting became part of the picture: a read back finds it.
    assert script("rw 1 11 21 1 2") == "values 76 76"
    # The choices stay; an inverse line inverts the pixels under it. Closed by the window
    # manager, the control window ends the painting as "Exit" does.
    script.send("paint 1")
    until(script.waiting, "the second paint request")
    control = until(lambda: window(xdisplay, "KORVEX PAINT control window"), "the paint window")
    xdotool(xdisplay, "mousemove", "--window", control, 205, 57, "click", 1)  # Inverse
    xdotool(xdisplay, "mousemove", "--window", control, 125, 82, "click", 1)  # Figures
    xdotool(xdisplay, "mousemove", "--window", control, 345, 57, "click", 1)  # Line
    xdotool(xdisplay, "mousemove", "--window", w, 10, 80, "mousedown", 1, "mousemove", "--window", w, 90, 80,
            "mouseup", 1)
    line = changed(xdisplay, w, lambda d: d.rgb(50, 80) == (155, 155, 155), "the inverted line")
    assert line.rgb(20, 10) == (255, 0, 0) and line.rgb(50, 81) == (100, 100, 100)
    close_by_window_manager(xdisplay, control)
    assert script.wait_done("paint") == (0, "")
    assert window(xdisplay, "KORVEX PAINT control window") is None


def close_by_window_manager(display, w):
    from Xlib import X, display as xlib_display, protocol
    conn = xlib_display.Display(display)
    try:
        target = conn.create_resource_object("window", w)
        event = protocol.event.ClientMessage(window=target, client_type=conn.intern_atom("WM_PROTOCOLS"),
                                             data=(32, [conn.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        target.send_event(event, event_mask=0)
        # A round trip, not a flush: the server drops the unread requests of a connection that
        # closes under them, and under load the event would then never come.
        conn.sync()
    finally:
        conn.close()


# ---- colours ---------------------------------------------------------------------------------------

def ramp_levels(cells, reserved):
    step = cells // (reserved + 8) if cells == 256 else 16 // reserved
    return [i for i in range(cells) if i != step // 2 + (i // step) * step]


OVERLAY = {248: (255, 0, 0), 249: (0, 255, 0), 250: (0, 0, 255), 251: (255, 255, 0), 252: (255, 0, 255),
           253: (0, 255, 255), 254: (152, 192, 208), 255: (0, 0, 0)}


def changed(display, w, test, what):
    return until(lambda: (lambda d: d if test(d) else None)(xwd(display, w)), what)


@pytest.mark.parametrize("xdisplay", [8], indirect=True)
def test_grey_and_overlay_cells_of_8_planes(script, xdisplay):
    assert script("res 1 32 250") == "size=32x250 grey=240 lut=-1"
    script("ramp 1 240")
    w = shown(script)
    dump = xwd(xdisplay, w)
    levels = ramp_levels(256, 8)[:240]
    assert [dump.pixel(x, 0) for x in range(240)] == list(range(8, 248))
    assert [dump.colours[8 + v] for v in range(240)] == [(level,) * 3 for level in levels]
    assert {c: dump.colours[c] for c in range(248, 256)} == OVERLAY
    assert script("rw 1 1 1 1 240") == "values " + " ".join(map(str, range(240)))
    for i, word in enumerate(["RED", "GREEN", "BLUE", "YELLOW", "MAGENTA", "CYAN"]):
        script("point 1 3 %d %s" % (i + 1, word))
    assert script("rw 1 3 1 1 6") == "values 0 239 0 239 0 239"
    # A colour table fills the grey cells only; the middle button inverts them, twice restores.
    script("lut 1 red")
    red = changed(xdisplay, w, lambda d: d.colours[108] == (levels[100], 0, 0), "the table")
    assert [red.colours[8 + v] for v in range(240)] == [(level, 0, 0) for level in levels]
    assert {c: red.colours[c] for c in range(248, 256)} == OVERLAY
    assert [red.colours[c] for c in range(8)] == [dump.colours[c] for c in range(8)]
    xdotool(xdisplay, "mousemove", "--window", w, 5, 5, "click", 2)
    inverted = changed(xdisplay, w, lambda d: d.colours[8] != red.colours[8], "the inversion")
    assert [inverted.colours[8 + v] for v in range(240)] == [(255 - level, 255, 255) for level in levels]
    xdotool(xdisplay, "mousemove", "--window", w, 5, 5, "click", 2)
    changed(xdisplay, w, lambda d: d.colours == red.colours, "the ramp to come back")


def test_colour_table_and_inversion_on_24_planes(script, xdisplay):
    script("res 1 20 30")
    script("fill 1 100")
    w = shown(script)
    before = xwd(xdisplay, w)
    script("lut 1 red")
    assert xwd(xdisplay, w).data == before.data  # only images written afterwards change
    script("fill 1 100")
    assert xwd(xdisplay, w).rgb(3, 3) == (100, 0, 0)
    xdotool(xdisplay, "mousemove", "--window", w, 5, 5, "click", 2)
    changed(xdisplay, w, lambda d: d.rgb(3, 3) == (155, 255, 255), "the inversion")
    xdotool(xdisplay, "mousemove", "--window", w, 5, 5, "click", 2)
    changed(xdisplay, w, lambda d: d.rgb(3, 3) == (100, 0, 0), "the picture to come back")


@pytest.mark.parametrize("xdisplay", [16], indirect=True)
def test_no_colour_tables_on_16_planes(script, xdisplay):
    script("res 1 20 30")
    script("lut 1 grey", status=1)
    assert "\n**ERROR: VLT option not supported for 16-bit devices.\n" in script.out
    script("box 1 2 2 10 10 RED")


@pytest.mark.parametrize("xdisplay", [4, 1], indirect=True)
def test_screens_of_4_and_1_planes(script, xdisplay):
    script("res 1 120 120 101 201")
    script("ramp 1 12")
    w = shown(script)
    depth = xwd(xdisplay, w).depth
    if depth == 4:
        assert script("rw 1 1 1 1 12") == "values " + " ".join(map(str, range(12)))
        dump = xwd(xdisplay, w)
        assert [dump.pixel(x, 0) for x in range(12)] == list(range(4, 16))
        assert [dump.colours[4 + i][0] for i in range(12)] == [16 * level for level in ramp_levels(16, 4)]
    script("pattern 1")
    picture = xwd(xdisplay, w)
    if depth == 1:
        bits = script("dither 1").split()[1:]
        back = script("rw 1 1 1 120 120").split()[1:]
        white = [str(v) for v in back] == bits
        assert white or [str(1 - int(v)) for v in back] == bits
        assert [str(picture.pixel(i % 120, i // 120)) for i in range(0, 14400, 37)] == [back[i] for i in range(0, 14400, 37)]
    # The magnifier shows the grey values around the pointer enlarged.
    script.send("zoom 1")
    until(script.waiting, "the zoom read")
    xdotool(xdisplay, "mousemove", "--window", w, 60, 60, "mousedown", 3)
    zoom, _, _ = until(lambda: zoom_window(xdisplay), "the magnifier")
    magnified = xwd(xdisplay, zoom)
    if depth == 4:
        assert all(magnified.pixel(3 * b + 1, 3 * a + 1) == picture.pixel(10 + b, 10 + a)
                   for a in range(0, 100, 7) for b in range(0, 100, 9))
    else:
        assert len({magnified.pixel(x, y) for x in range(300) for y in range(0, 300, 10)}) == 2
    xdotool(xdisplay, "mouseup", 3)
    assert script.wait_done("zoom") == (0, "")
    if depth == 4:
        script("lut 1 grey")
        dump = changed(xdisplay, w, lambda d: d.colours[4][0] == 19, "the table")
        assert [dump.colours[3 + i][0] for i in range(1, 13)] == [19 * i for i in range(1, 13)]
    else:
        script("lut 1 grey", status=1)


# ---- the window title and the settings -------------------------------------------------------------

def make_root(tmp_path, settings):
    """An installation root: the test root's files linked in, korvex.dim with the settings."""
    root = tmp_path / "root"
    root.mkdir()
    for entry in kxtest.ROOT.iterdir():
        if entry.name != "korvex.dim":
            (root / entry.name).symlink_to(entry)
    dim = (kxtest.ROOT / "korvex.dim").read_text()
    for key, value in settings.items():
        dim = re.sub(r"(?m)^%s\s.*\n" % re.escape(key), "", dim) + "%s = %s\n" % (key, value)
    (root / "korvex.dim").write_text(dim)
    return root


def wm_name(display, w):
    out = subprocess.run(["xprop", "-display", display, "-id", str(w), "WM_NAME"], stdout=subprocess.PIPE,
                         text=True, check=True, timeout=30).stdout
    return out.split("=", 1)[1].strip().strip('"')


@pytest.mark.parametrize("xdisplay", [8], indirect=True)
def test_window_title_and_reserved_cells_from_the_settings(tmp_path, xdisplay):
    s = Script(tmp_path, xdisplay, make_root(tmp_path, {"DISPLAY::X11:NAME": 1, "DISPLAY::X11:RES_COL": 200}))
    assert s("res 1 40 50") == "size=40x50 grey=128 lut=-1"
    s("open micrograph_7.hed micrograph_7.img")
    s("ramp 1 3")
    w = until(lambda: window(xdisplay, "KORVEX display"), "the window")
    assert wm_name(xdisplay, w) == "KORVEX display * - * micrograph_7"
    assert xwd(xdisplay, w).pixel(2, 0) == 122  # grey 2 in the cells from 120
    # With a third file open the image carries no title and the name stays.
    s("open other.hed")
    s("ramp 1 3")
    assert wm_name(xdisplay, w) == "KORVEX display * - * micrograph_7"
    s("close")
    s("res 2 20 30 1 101")
    s("open other.hed other.img micrograph_7.hed")
    s("ramp 2 3")
    assert until(lambda: window_at(xdisplay, 100), "window 2")
    assert wm_name(xdisplay, window_at(xdisplay, 100)) == "KORVEX display * -"
    s.finish()


# ---- the screen plot device --------------------------------------------------------------------------

PLOTDRV = kxtest.driver("kx_plotdrv")


class Plot:
    def __init__(self, tmp_path, display, scene):
        env = kxtest.base_env({"DISPLAY": display})
        self.proc = subprocess.Popen([str(PLOTDRV), "1", scene, "hold"], cwd=str(tmp_path), env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.proc.stdin.write(b"512,768\n")
        self.proc.stdin.close()
        self.proc.stdin = None
        self.out = b""

    def drawn(self, count):
        fd = self.proc.stdout.fileno()
        deadline = time.monotonic() + 60
        while self.out.count(b"PLOTDRV: drawn") < count:
            assert time.monotonic() < deadline, self.out.decode("latin-1")
            if select.select([fd], [], [], 0.5)[0]:
                chunk = os.read(fd, 65536)
                assert chunk, self.out.decode("latin-1")
                self.out += chunk

    def go_on(self):
        self.proc.send_signal(signal.SIGUSR1)


def straight_runs(ink, width, height, length):
    """The pixels inside horizontal and vertical runs of at least `length` pixels (without the
    runs' end pixels, where a slanted line may join)."""
    inside = set()
    for outer, inner, at in ((height, width, lambda o, i: (i, o)), (width, height, lambda o, i: (o, i))):
        for o in range(outer):
            start = None
            for i in range(inner + 1):
                if i < inner and at(o, i) in ink:
                    start = i if start is None else start
                    continue
                if start is not None and i - start >= length:
                    inside |= {at(o, j) for j in range(start + 1, i - 1)}
                start = None
    return inside


def test_screen_plot_device_draws_what_the_image_device_draws(tmp_path, xdisplay):
    r = kxtest.run([PLOTDRV, "3", "hist"], tmp_path, answers=["plt,1,1", "512,768"])
    assert r.status == 0, r.stdout + r.stderr
    plane = korvex_pair.read_pair(str(tmp_path / "plt")).locations[-1].data  # the page after the first clear
    assert plane.shape == (512, 768)
    plot = Plot(tmp_path, xdisplay, "hist")
    plot.drawn(1)
    w = until(lambda: window(xdisplay, "KORVEX graphics"), "the graphics window")
    assert wm_name(xdisplay, w) == "KORVEX graphics"
    dump = xwd(xdisplay, w)
    assert (dump.width, dump.height) == (768, 512)
    white = (255, 255, 255)
    drawn = {(x, y) for y in range(512) for x in range(768) if dump.rgb(x, y) != white}
    ink = {(x, y) for y in range(512) for x in range(768) if plane[y, x] != 0}
    # The image device steps its slanted lines four-connected, the server eight-connected: the
    # screen draws no pixel the image leaves white, and every straight run (the frame, axes and
    # ticks) alike.
    assert drawn <= ink and len(drawn) > 2000
    runs = straight_runs(ink, 768, 512, 20)
    assert len(runs) > 1000 and runs <= drawn, sorted(runs - drawn)[:40]
    plot.go_on()
    rest, err = plot.proc.communicate(timeout=30)
    out = (plot.out + rest).decode("latin-1")
    assert plot.proc.returncode == 0, out + err.decode("latin-1")
    assert "Size of the graphics window [512,768]" in out and "Type of cursor" not in out
    assert "PLOTDRV: NDEV=1 ICHAN=1" in out and "PLOTDRV: AREA=512x768 CHAR=18x15\n" in out
    shm, sem = map(int, re.search(r"PLOTDRV: drawn ipc: shm=(\d+) sem=(\d+)", out).groups())
    assert shm not in ipcs()[0] and sem not in ipcs()[1]


def test_a_point_in_colour_minus_1_drawn_twice_restores_the_pixel(tmp_path, xdisplay):
    plot = Plot(tmp_path, xdisplay, "invpoint")
    plot.drawn(1)
    w = until(lambda: window(xdisplay, "KORVEX graphics"), "the graphics window")
    assert xwd(xdisplay, w).rgb(19, 9) == (0, 0, 0)
    plot.go_on()
    plot.drawn(2)
    dump = xwd(xdisplay, w)
    assert dump.rgb(19, 9) == (255, 255, 255)
    plot.go_on()
    plot.proc.communicate(timeout=30)
    assert plot.proc.returncode == 0
