"""Positions picked with the mouse (xdotool) on a virtual X server: coordinates read into a PLT
file, the start point of the next image, and the cursor-driven parts of the display dialogs. A pick
is made once the display process holds the program's read request (its semaphores)."""
import ctypes
import os
import re
import select
import shutil
import subprocess
import time

import pytest

import kxtest
from test_x11_display import start_xvfb
from test_x11_drawing import window

DRV = kxtest.driver("kx_dispdlg")
LIBC = ctypes.CDLL(None, use_errno=True)
GETVAL, GETNCNT = 12, 14


@pytest.fixture(scope="module")
def xdisplay():
    if not shutil.which("xdotool"):
        pytest.skip("xdotool is not installed")
    server, name = start_xvfb(24)
    yield name
    server.terminate()
    server.wait(timeout=10)


def until(condition, what, timeout=20):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        assert time.monotonic() < deadline, "waited in vain for " + what
        time.sleep(0.01)


class Dialog:
    """kx_dispdlg on window 1 of the server, its answers on a pipe."""

    def __init__(self, tmp_path, display, spec, answers, size="256,256"):
        env = kxtest.base_env({"DISPLAY": display, "KX_DLG": spec, "KX_DLG_DEV": size, "KX_DLG_RESERVE": "1",
                               "KORVEX_PID": "pickpy"}, unset=("KORVEX_BATCH",))
        self.display = display
        self.proc = subprocess.Popen([str(DRV)], cwd=str(tmp_path), env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.proc.stdin.write("".join(a + "\n" for a in answers).encode())
        self.proc.stdin.flush()
        self.out = ""
        m = self.wait_for(r"^ipc: shm=(-?\d+) sem=(-?\d+) child=(\d+)$")
        self.sem = int(m.group(2))
        self.win = until(lambda: window(display, "KORVEX display"), "the display window")

    def wait_for(self, pattern, timeout=30):
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while True:
            m = re.compile(pattern, re.M).search(self.out)
            if m:
                return m
            left = deadline - time.monotonic()
            assert left > 0, "no %r in:\n%s" % (pattern, self.out)
            if select.select([fd], [], [], left)[0]:
                chunk = os.read(fd, 65536)
                assert chunk, "ended early:\n" + self.out + self.proc.stderr.read().decode()
                self.out += chunk.decode("latin-1")

    def waiting(self):
        return LIBC.semctl(self.sem, 0, GETVAL) == 0 and LIBC.semctl(self.sem, 1, GETNCNT) >= 1

    def pick(self, *actions):
        """Once the program waits for a position: the xdotool actions (window-relative "W")."""
        until(self.waiting, "a position read")
        subprocess.run(["xdotool"] + [str(self.win) if a == "W" else str(a) for a in actions], check=True,
                       timeout=30, env=dict(os.environ, DISPLAY=self.display))

    def click(self, line, column, button=1):
        """A click at window line and column (from 1)."""
        self.pick("mousemove", "--window", "W", column - 1, line - 1, "click", button)

    def finish(self):
        rest, err = self.proc.communicate(timeout=30)
        self.out += rest.decode("latin-1")
        assert self.proc.returncode == 0, self.out + err.decode("latin-1")
        return self.out


def test_coordinates_at_half_size(tmp_path, xdisplay):
    # An image shown at half size from window (1, 1): the pick at (11, 21) is image pixel 21, 41.
    d = Dialog(tmp_path, xdisplay, "read_coord plt=picks scale=0.5 iximg=1 iyimg=1 location=7 ixorig=1 iyorig=1 "
               "store=1", ["YES", "YES"])
    d.click(11, 21)
    d.wait_for("Store these values")
    d.click(11, 21)  # the same point again: the stop question, answered YES
    out = d.finish()
    assert "\n   X-coordinate =   21\n   Y-coordinate =   41\n" in out
    assert "Radius" not in out and "Do you want to stop reading coos" in out
    assert "DLG: ierr=0" in out
    lines = [l.split() for l in (tmp_path / "picks.plt").read_text().splitlines() if l.strip()]
    numbers = [[float(v) for v in l] for l in lines if re.match(r"^-?[\d.]", l[0])]
    assert numbers == [[21.5, 41.5, 7.0]]


def test_a_radius_below_one_image_pixel(tmp_path, xdisplay):
    # At scale 2 a radius of one window pixel is half an image pixel: a point of three values.
    d = Dialog(tmp_path, xdisplay, "read_coord plt=picks scale=2 iximg=1 iyimg=1 location=1 ixorig=1 iyorig=1 "
               "store=1", ["YES", "YES", "YES"])
    d.pick("mousemove", "--window", "W", 40, 30, "mousedown", 2, "mousemove", "--window", "W", 41, 30, "mouseup", 2)
    d.wait_for("Store these values")
    # A radius of ten window pixels is five image pixels: five values.
    d.pick("mousemove", "--window", "W", 80, 60, "mousedown", 2, "mousemove", "--window", "W", 90, 60, "mouseup", 2)
    d.wait_for(r"Radius =")
    d.click(61, 81)
    out = d.finish()
    assert "\n   X-coordinate =   16\n   Y-coordinate =   21\n\n" in out
    assert "\n   X-coordinate =   31\n   Y-coordinate =   41\n   Radius =    5\n" in out
    lines = [l.split() for l in (tmp_path / "picks.plt").read_text().splitlines() if l.strip()]
    numbers = [[float(v) for v in l] for l in lines if re.match(r"^-?[\d.]", l[0])]
    assert numbers == [[16.5, 21.5, 1.0], [31.5, 41.5, 1.0, 0.0, 5.0]]


def test_the_start_point_of_the_next_image_by_cursor(tmp_path, xdisplay):
    # Two images of 300 x 300 do not fit into 512 x 512: the second is placed where the user picks.
    d = Dialog(tmp_path, xdisplay, "screen_adminstration nx=300 ny=300 icur=1", ["SP", "CU"], size="512,512")
    d.wait_for("Need top left starting point")
    d.click(101, 151)
    out = d.finish()
    assert "DLG: at=[101,151] istat=0" in out


def test_a_box_picked_corner_by_corner(tmp_path, xdisplay):
    d = Dialog(tmp_path, xdisplay, "ask_paint opt=DRAW", ["RED", "BOX", "YES", "3"])
    for line, column in ((10, 20), (30, 40), (50, 25)):
        d.click(line, column)
    out = d.finish()
    assert out.count(" Need next edge of the box") == 3
    assert "flags=[00001]" in out and "points=[10,20;30,40;50,25]" in out


def test_a_zoom_centre_picked(tmp_path, xdisplay):
    d = Dialog(tmp_path, xdisplay, "ask_zoom disp_w=256 scr_l=1 scr_c=1 img_l=1 img_c=1 mag=1",
               ["NO", "YES", "20", "2"])
    d.click(100, 120)
    out = d.finish()
    assert "cl=100 cc=120 width=20 area=[90,110,110,130] factor=2" in out
