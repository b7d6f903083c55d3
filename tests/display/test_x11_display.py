"""The X11 display device on a virtual X server: reservation and release, an image written and
read back through the display process, the same pixels as the server shows them (xwd), and the
message when no display can be opened."""
import os
import shutil
import struct
import subprocess
import time

import pytest

import kxtest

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


def test_image_written_and_read_back(tmp_path, xdisplay):
    out = run(tmp_path, "roundtrip", xdisplay)
    assert "resdisp 1: ierr=0 size=40x60 grey=256 maxblk=640000 pak=0 windows=1 running=1\n" in out
    assert "wwindow: ierr=0\n" in out
    assert "rwindow: ierr=0 values= " + " ".join(map(str, RAMP)) + "\n" in out
    assert out.endswith("reldisp 1: ierr=0 windows=0 reserved=0 running=0\n")


def test_image_of_two_chunks(tmp_path, xdisplay):
    out = run(tmp_path, "chunks", xdisplay)
    assert "chunks: ierr=0 differing=0\n" in out


def test_window_sizes_and_display_process_lifetime(tmp_path, xdisplay):
    # 10 x 10 grows to 32 x 32; 30 x 4000 on a 1280-wide screen shrinks to 10 x 1280; a second
    # window shares the display process, the last release ends it, a new reservation starts one.
    out = run(tmp_path, "fit", xdisplay)
    lines = [l for l in out.splitlines() if l]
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


def test_no_display_gives_a_message(tmp_path):
    r = kxtest.run([DRV, "roundtrip"], tmp_path, unset=("DISPLAY",), timeout=60)
    assert r.status == 0, r.stdout + r.stderr
    assert "\n**ERROR: Cannot open display\n" in r.stdout
    assert "resdisp 1: ierr=1 " in r.stdout
    assert "wwindow" not in r.stdout


def test_termination_removes_the_display_process(tmp_path, xdisplay):
    # SIGTERM while a window is open: the program ends with status 0 and its display process,
    # finding its parent gone, ends within a poll period.
    env = kxtest.base_env({"DISPLAY": xdisplay})
    proc = subprocess.Popen([str(DRV), "hold"], cwd=str(tmp_path), env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    line = b""
    while not line.startswith(b"rwindow"):
        line = proc.stdout.readline()
        assert line, proc.stderr.read()
    children = subprocess.run(["pgrep", "-P", str(proc.pid)], stdout=subprocess.PIPE, text=True).stdout.split()
    assert len(children) == 1
    proc.terminate()
    assert proc.wait(timeout=10) == 0
    deadline = time.monotonic() + 5
    while os.path.exists("/proc/" + children[0]) and time.monotonic() < deadline:
        time.sleep(0.02)
    assert not os.path.exists("/proc/" + children[0])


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


@pytest.mark.parametrize("xdisplay, reserved", [(16, True), (8, False)], indirect=["xdisplay"])
def test_screens_of_other_depths_are_refused(tmp_path, xdisplay, reserved):
    # 16 planes: the window opens, the first image fails; below 16: the reservation fails. The
    # program goes on with status 1 from the failing request.
    out = run(tmp_path, "roundtrip", xdisplay)
    depth = 16 if reserved else 8
    message = "\n**ERROR: %d-plane device not supported\n" % depth
    assert message in out
    if reserved:
        assert out.index("resdisp 1: ierr=0") < out.index(message) < out.index("wwindow: ierr=1")
    else:
        assert "resdisp 1: ierr=1 " in out and "wwindow" not in out
    assert "reldisp" not in out or "running=0" in out
