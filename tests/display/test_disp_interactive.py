"""The colour-table change with the mouse, the saving of a window into an image pair and the image
selection with NEXT and STOP on a virtual X server: the program (kx_dispsave) takes its answers on
standard input, the test moves the mouse (xdotool) once the display waits for it and reads back the
window (the driver's dump and xwd) and the saved pair (tests/pylib's reader)."""
import os
import re
import select
import subprocess
import time

import numpy as np
import pytest

import korvex_pair
import kxtest
from test_x11_display import start_xvfb
from test_x11_drawing import GETNCNT, GETVAL, LIBC, until, window, xdotool, xwd

DRV = kxtest.driver("kx_dispsave")
MOUSE_HINT = " Press the MIDDLE mouse button to change the video lookup table."
POINT_HINT = " Move the cursor to the point of interest."


@pytest.fixture(scope="module")
def xdisplay():
    server, name = start_xvfb(24)
    yield name
    server.terminate()
    server.wait(timeout=10)


class Run:
    """kx_dispsave with all its answers written at once; the window stays until stdin ends."""

    def __init__(self, tmp_path, display, args, answers, env=None):
        self.display, self.tmp = display, tmp_path
        self.proc = subprocess.Popen([str(DRV)] + [str(a) for a in args], cwd=str(tmp_path),
                                     env=kxtest.base_env(dict(env or {}, DISPLAY=display)), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.proc.stdin.write("".join(a + "\n" for a in answers).encode())
        self.proc.stdin.flush()
        self.out = ""
        self.sem = None

    def wait_for(self, condition, what, timeout=60):
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while not condition(self.out):
            left = deadline - time.monotonic()
            assert left > 0, "waited in vain for %s in:\n%s" % (what, self.out)
            if select.select([fd], [], [], left)[0]:
                chunk = os.read(fd, 65536)
                assert chunk, "ended before %s:\n%s%s" % (what, self.out, self.proc.stderr.read().decode())
                self.out += chunk.decode("latin-1")
        if self.sem is None:
            m = re.search(r"^ipc: shm=-?\d+ sem=(-?\d+)", self.out, re.M)
            if m:
                self.sem = int(m.group(1))

    def click(self, n, hint, *actions):
        """Once the n-th read (its hint printed) waits in the display process, the mouse actions."""
        self.wait_for(lambda out: out.count(hint) >= n, "read %d" % n)
        until(lambda: LIBC.semctl(self.sem, 0, GETVAL) == 0 and LIBC.semctl(self.sem, 1, GETNCNT) >= 1,
              "the display to wait in read %d" % n)
        w = self.window()
        xdotool(self.display, *[w if a == "W" else a for a in actions])

    def window(self):
        return until(lambda: window(self.display, "KORVEX display"), "the display window")

    def held(self):
        self.wait_for(lambda out: "\nhold\n" in out, "the end of the scene")
        return self.out

    def finish(self):
        rest, err = self.proc.communicate(timeout=60)
        self.out += rest.decode("latin-1")
        assert self.proc.returncode == 0, self.out + err.decode("latin-1")
        return self.out

    def dump(self, lines, columns):
        raw = np.fromfile(self.tmp / "window.raw", dtype="<i2")
        assert raw.size == lines * columns
        return raw.reshape(lines, columns)


def grey_levels(out):
    return int(re.search(r"^resdisp: ierr=0 size=\S+ grey=(\d+)", out, re.M).group(1))


def lut(name):
    return kxtest.ROOT / "ds" / (name + ".dat")


# ---- colour table --------------------------------------------------------------------------------

def strip_colours(dump, lines, first):
    """The grey of each pixel of lines first.. (0-based) of the window as xwd shows it (r = g = b)."""
    rows = []
    for y in range(first, lines):
        row = [dump.rgb(x, y) for x in range(dump.width)]
        assert all(r == g == b for r, g, b in row)
        rows.append([r for r, _, _ in row])
    return np.array(rows)


def test_table_changed_with_the_mouse(tmp_path, xdisplay):
    run = Run(tmp_path, xdisplay, ["vlt", 256, 256, lut("bw_lin"), 160, 100], ["YES", "YES", "NO", ""])
    click = ["mousemove", "--window", "W", 99, 159, "click", 1]
    run.click(1, MOUSE_HINT, "mousemove", "--window", "W", 40, 200, "click", 1)
    for n in (2, 3, 4):  # the same point three times in a row brings the continue question
        run.click(n, MOUSE_HINT, *click)
    out = run.held()
    w = run.window()
    shown = xwd(xdisplay, w)
    run.finish()
    numgrey = grey_levels(out)
    assert out.count(MOUSE_HINT) == 4
    picked = re.findall(r"^ The selected look-up table coordinates are: +(\d+) , +(\d+)$", out, re.M)
    assert picked == [("201", "41"), ("160", "100"), ("160", "100"), ("160", "100")]
    assert out.count("Do you want to continue") == 1
    assert re.search(r"^ The last look-up table coordinates are: +160 , +100$", out, re.M)
    assert "change_vlt: ierr=0" in out
    # The strip under the wedge is put back; written after the last table, it shows that table.
    ramp = np.arange(256) * numgrey // 256
    table = np.array(list(map(int, re.search(r"^table:(.*)$", out, re.M).group(1).split())))
    assert (strip_colours(shown, 256, 240) == table[ramp]).all()
    dump = run.dump(256, 256)  # the window's read-back gives what is shown
    assert (dump[240:] == table[ramp]).all() and (dump[:240] == ramp).all()
    assert (strip_colours(shown, 240, 230) == ramp).all()  # above the strip: untouched


def test_table_changed_at_typed_positions_and_a_missing_table(tmp_path, xdisplay):
    run = Run(tmp_path, xdisplay, ["vlt", 256, 256, lut("bw_inv"), 150, 200],
              ["YES", "NO", "200,60", "YES", "150,200", "NO", ""])
    out = run.held()
    shown = xwd(xdisplay, run.window())
    run.finish()
    assert out.count("Give look-up table (screen) coordinates") == 2
    assert out.count("Do you want to continue") == 2
    assert re.search(r"^ The last look-up table coordinates are: +150 , +200$", out, re.M)
    table = np.array(list(map(int, re.search(r"^table:(.*)$", out, re.M).group(1).split())))
    ramp = np.arange(256) * grey_levels(out) // 256
    assert (strip_colours(shown, 256, 240) == table[ramp]).all()

    missing = tmp_path / "none.dat"
    run = Run(tmp_path, xdisplay, ["vlt", 512, 768, missing, 1, 1], [])
    out = run.held()
    run.finish()
    assert "\n **ERROR: Cannot open file with look-up table: %s\n\n" \
           " **ERROR: GETLUT did not terminate correctly (CHANGE_VLT)\n" % missing in out
    assert "change_vlt: ierr=0" not in out
    # The wedge stays: 32 lines at the foot of the 512-line window.
    numgrey = grey_levels(out)
    wedge = np.floor(np.arange(1, 769) * numgrey / 768 - 0.50001 + 0.5).astype(int)
    dump = run.dump(512, 768)
    assert (dump[480:] == wedge).all()
    assert (dump[479] == np.arange(768) * numgrey // 768).all()


def test_a_batch_run_repeating_the_same_change_ends(tmp_path, xdisplay):
    run = Run(tmp_path, xdisplay, ["vlt", 256, 256, lut("bw_lin"), 1, 1],
              ["YES", "NO"] + ["200,60", "YES"] * 30, env={"KORVEX_BATCH": "1"})
    rest, _ = run.proc.communicate(timeout=60)
    out = run.out + rest.decode("latin-1")
    assert run.proc.returncode == 1, out
    assert out.count("Give look-up table (screen) coordinates") == 2
    assert "**ERROR: The same look-up table coordinates again; the change would repeat for ever" in out


# ---- saving the window -----------------------------------------------------------------------------

def pattern(lines, columns, numgrey):
    l, c = np.mgrid[1:lines + 1, 1:columns + 1]
    return (l * 7 + c * 3) % numgrey


def test_whole_window_saved_from_a_typed_rectangle_beyond_it(tmp_path, xdisplay):
    # The pair there before, of another size, is replaced.
    korvex_pair.write_pair(tmp_path / "whole", [np.zeros((10, 10), np.float32)])
    run = Run(tmp_path, xdisplay, ["save", 512, 768],
              ["whole,1,1", "  Whole window", "NO", "NO", "0,-5", "2000,2000", ""])
    out = run.finish()
    assert re.search(r"ask_save: done=1 rect=1,1,512,768 loc=1,1 ierr=0$", out, re.M), out
    assert "again: done=0" in out
    assert "saveimag: ierr=0 loc=1,1" in out
    assert "Now reading and saving the display window" in out
    pair = korvex_pair.read_pair(tmp_path / "whole")
    assert len(pair.locations) == 1 and pair.etype == "REAL"
    loc = pair.locations[0]
    expected = pattern(512, 768, grey_levels(out))
    assert loc.data.shape == (512, 768)
    assert (loc.data == expected).all()
    assert (run.dump(512, 768) == expected).all()  # no outline drawn
    h = loc.header
    assert (h["DENSMIN"], h["DENSMAX"], h["AVDENS"], h["SIGMA"]) == (expected.min(), expected.max(), 0, 0)
    assert sorted(p.name for p in tmp_path.iterdir() if p.name.startswith("whole")) == ["whole.hed", "whole.img"]


def test_clipped_rectangle_saved_with_its_outline(tmp_path, xdisplay):
    # Saved as location 2 of a pair of images of that size: the pair is extended.
    first = np.full((200, 768), 3.0, np.float32)
    korvex_pair.write_pair(tmp_path / "clip", [first])
    run = Run(tmp_path, xdisplay, ["save", 512, 768], ["clip,2,2", "Clip", "NO", "NO", "101,1", "300,768", ""])
    out = run.finish()
    assert re.search(r"ask_save: done=1 rect=101,1,300,768 loc=2,2 ierr=0$", out, re.M), out
    pair = korvex_pair.read_pair(tmp_path / "clip")
    assert len(pair.locations) == 2 and (pair.locations[0].data == first).all()
    data = pair.locations[1].data
    assert data.shape == (200, 768)
    shown = run.dump(512, 768)
    expected = pattern(512, 768, grey_levels(out))
    # What is saved is the window with the outline drawn first; inside the outline the picture.
    assert (data == shown[100:300]).all()
    assert (data[1:-1, 1:-1] == expected[101:299, 1:767]).all()
    border = np.concatenate([data[0], data[-1], data[:, 0], data[:, -1]])
    frame = np.concatenate([expected[100], expected[299], expected[100:300, 0], expected[100:300, 767]])
    assert (border != frame).any()
    assert len(set(border.tolist())) == 1  # one colour all round


def test_rectangle_picked_with_the_cursor(tmp_path, xdisplay):
    run = Run(tmp_path, xdisplay, ["save", 256, 256], ["picked,1,1", "Picked", "NO", "YES", ""])
    run.click(1, POINT_HINT, "mousemove", "--window", "W", 20, 30, "click", 1)
    run.click(2, POINT_HINT, "mousemove", "--window", "W", 120, 80, "click", 1)
    out = run.finish()
    assert " Need upper left coordinates." in out and " Need lower right coordinates." in out
    assert re.search(r"ask_save: done=1 rect=31,21,81,121 loc=1,1 ierr=0$", out, re.M), out
    data = korvex_pair.read_pair(tmp_path / "picked").locations[0].data
    assert data.shape == (51, 101)
    assert (data == run.dump(256, 256)[30:81, 20:121]).all()


def test_a_failed_save_leaves_no_pair_and_an_extended_pair_as_it_was(tmp_path):
    r = kxtest.run([DRV, "savefail", "fresh", 1], tmp_path)
    assert r.status == 0 and "saveimag: ierr=1" in r.stdout, r.stdout + r.stderr
    assert "**ERROR: Cannot read display window (line) with ID_RWINDOW\n" \
           "          Cannot save monitor image (SAVEIMAG)" in r.stdout
    assert not (tmp_path / "fresh.hed").exists() and not (tmp_path / "fresh.img").exists()

    korvex_pair.write_pair(tmp_path / "old", [np.full((10, 10), float(k), np.float32) for k in (1, 2)])
    before = [(tmp_path / n).read_bytes() for n in ("old.hed", "old.img")]
    r = kxtest.run([DRV, "savefail", "old", 3], tmp_path)
    assert "saveimag: ierr=1" in r.stdout, r.stdout + r.stderr
    assert [(tmp_path / n).read_bytes() for n in ("old.hed", "old.img")] == before
    assert len(korvex_pair.read_pair(tmp_path / "old").locations) == 2
    # Nor does a failed save that was to replace the pair touch it.
    r = kxtest.run([DRV, "savefail", "old", 1], tmp_path)
    assert "saveimag: ierr=1" in r.stdout, r.stdout + r.stderr
    assert [(tmp_path / n).read_bytes() for n in ("old.hed", "old.img")] == before
    assert sorted(p.name for p in tmp_path.iterdir()) == ["old.hed", "old.img"]


# ---- image selection -----------------------------------------------------------------------------

def test_images_selected_by_clicks_until_next_or_stop(tmp_path, xdisplay):
    flags = [1, -1] + [0] * 10
    args = ["select", 256, 256, 64, 64, 1.0, 3, 4, 12, 10] + flags
    run = Run(tmp_path, xdisplay, args, [])
    run.click(1, POINT_HINT, "mousemove", "--window", "W", 140, 10, "click", 1)   # image 3: red
    run.click(2, POINT_HINT, "mousemove", "--window", "W", 150, 20, "click", 1)   # image 3 again: black
    run.click(3, POINT_HINT, "mousemove", "--window", "W", 10, 70, "click", 1)    # image 5: red
    run.click(4, POINT_HINT, "mousemove", "--window", "W", 140, 140, "click", 1)  # image 11 > NLAST
    run.click(5, POINT_HINT, "mousemove", "--window", "W", 10, 220, "click", 1)   # below the grid
    run.click(6, POINT_HINT, "mousemove", "--window", "W", 250, 250, "click", 1)  # NEXT
    out = run.held()
    run.finish()
    assert re.search(r"select: cont=1 ierr=0 flags= 1 -1 -1 0 1 0 0 0 0 0 0 0$", out, re.M), out
    assert out.count("\n **WARNING: No image selected\n") == 2
    shown = run.dump(256, 256)
    # Frames: image 1 (red) and 3 (black) in row 1, image 5 in row 2; none around image 4.
    for line, column in ((1, 1), (1, 129), (65, 1)):
        assert (shown[line, column:column + 64] != 100).all(), (line, column)
    assert (shown[1, 193:256] == 100).all()
    red, black = shown[1, 1], shown[1, 129]
    assert red != black and shown[65, 1] == red
    next_box, stop_box = shown[236:256, 206:256], shown[236:256, 156:205]
    assert next_box[0, 0] != stop_box[0, 0]

    # STOP: the buttons are painted over.
    run = Run(tmp_path, xdisplay, args, [])
    run.click(1, POINT_HINT, "mousemove", "--window", "W", 180, 250, "click", 1)
    out = run.held()
    run.finish()
    assert re.search(r"select: cont=0 ierr=0 flags= 1 -1 0 0 0 0 0 0 0 0 0 0$", out, re.M), out
    corner = run.dump(256, 256)[235:256, 155:256]
    assert len(set(corner[1:].ravel().tolist())) == 1
