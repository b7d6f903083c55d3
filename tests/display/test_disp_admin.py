"""The display administration on a virtual X server: the dot font's cells, texts along lines and
down columns and a title read back from the window, and images scaled into a window checked
against a numpy recomputation of their sampling and grey mapping."""
import re

import numpy as np
import pytest

import kxgui
import kxtest

DRV = kxtest.driver("kx_dispadm")

# The glyph table of the dot font: rows 1 to 7 of each code, bits 16 ... 1 the dots from the left.
GLYPHS = {
    32: "00 00 00 00 00 00 00",
    33: "04 04 04 04 04 00 04",
    34: "0A 0A 00 00 00 00 00",
    35: "0A 0A 1F 0A 1F 0A 0A",
    36: "04 1F 14 1F 05 1F 04",
    37: "19 19 02 04 08 13 13",
    38: "08 14 08 14 13 12 0D",
    39: "06 02 00 00 00 00 00",
    40: "04 08 10 10 10 08 04",
    41: "04 02 01 01 01 02 04",
    42: "00 15 0E 1B 0E 15 00",
    43: "00 04 04 1F 04 04 00",
    44: "00 00 00 00 00 06 02",
    45: "00 00 00 1F 00 00 00",
    46: "00 00 00 00 00 06 06",
    47: "00 00 01 02 04 08 10",
    48: "0E 11 13 15 19 11 0E",
    49: "04 0C 04 04 04 04 0E",
    50: "0E 11 01 02 04 08 1F",
    51: "1F 01 02 06 01 11 0E",
    52: "02 06 0A 12 1F 02 02",
    53: "1F 10 1E 01 01 11 0E",
    54: "02 04 08 1E 11 11 0E",
    55: "1F 01 01 02 04 08 08",
    56: "0E 11 11 0E 11 11 0E",
    57: "0E 11 11 0F 02 04 08",
    58: "00 06 06 00 06 06 00",
    59: "00 06 06 00 06 06 02",
    60: "02 04 08 10 08 04 02",
    61: "00 00 1F 00 1F 00 00",
    62: "08 04 02 01 02 04 08",
    63: "0E 11 01 02 04 00 04",
    64: "0E 11 11 17 15 15 07",
    65: "0E 11 11 11 1F 11 11",
    66: "1E 11 11 1E 11 11 1E",
    67: "0F 10 10 10 10 10 0F",
    68: "1E 11 11 11 11 11 1E",
    69: "1F 10 10 1E 10 10 1F",
    70: "1F 10 10 1E 10 10 10",
    71: "0F 10 10 10 17 11 0E",
    72: "11 11 11 1F 11 11 11",
    73: "0E 04 04 04 04 04 0E",
    74: "01 01 01 01 11 11 0E",
    75: "11 11 12 1C 12 11 11",
    76: "10 10 10 10 10 10 1F",
    77: "11 1B 15 11 11 11 11",
    78: "11 11 19 15 13 11 11",
    79: "0E 11 11 11 11 11 0E",
    80: "1E 11 11 1E 10 10 10",
    81: "0E 11 11 11 15 12 0D",
    82: "1E 11 11 1E 14 12 11",
    83: "0F 10 10 0E 01 01 1E",
    84: "1F 04 04 04 04 04 04",
    85: "11 11 11 11 11 11 1F",
    86: "11 11 11 11 11 0A 04",
    87: "11 11 11 11 15 1B 11",
    88: "11 11 0A 04 0A 11 11",
    89: "11 11 0A 04 04 04 04",
    90: "1F 01 02 04 08 10 1F",
    91: "0C 08 08 08 08 08 0C",
    92: "00 00 10 08 04 02 01",
    93: "06 02 02 02 02 02 06",
    94: "00 04 0E 15 04 04 00",
    95: "00 00 00 00 00 00 1F",
}


def cell(code, bright):
    """The 9 x 6 cell of a character code as the font table draws it."""
    glyph = 32 if code < 32 else code
    if glyph >= 96:
        glyph -= 32
    glyph = min(glyph, 95)
    out = np.zeros((9, 6), dtype=np.int16)
    for r, word in enumerate(GLYPHS[glyph].split()):
        bits = int(word, 16)
        for d in range(5):
            if bits & (16 >> d):
                out[r + 1, d + 1] = bright
    return out


@pytest.fixture(scope="module")
def xdisplay():
    missing = kxgui.missing_tools(("Xvfb",))
    if missing:
        pytest.skip("not installed: " + ", ".join(missing))
    with kxgui.Xvfb(1280, 1024) as x:
        yield x.display


def run(tmp_path, args, display=None):
    env = {"DISPLAY": display} if display else None
    r = kxtest.run([DRV] + [str(a) for a in args], tmp_path, env=env, timeout=60)
    assert r.status == 0, r.stdout + r.stderr
    return r.stdout


def window(tmp_path, lines, columns):
    raw = np.fromfile(tmp_path / "window.raw", dtype="<i2")
    assert raw.size == lines * columns
    return raw.reshape(lines, columns)


def grey_levels(out):
    for line in out.splitlines():
        if line.startswith("resdisp:"):
            assert "ierr=0" in line, out
            return int(line.split("grey=")[1])
    raise AssertionError(out)


@pytest.mark.parametrize("numgrey", [256, 200])
def test_cells_of_every_code(tmp_path, numgrey):
    lines = run(tmp_path, ["cells", numgrey]).splitlines()
    assert len(lines) == 128
    for line in lines:
        code, *values = map(int, line.split())
        expected = cell(code, numgrey - 1)
        assert np.array_equal(np.array(values, dtype=np.int16).reshape(9, 6), expected), chr(code)
    # Lower case is upper case, control codes are blank, 126 and 127 fall on the last two glyphs.
    cells = {int(l.split()[0]): l.split()[1:] for l in lines}
    assert cells[ord("a")] == cells[ord("A")]
    assert cells[10] == cells[32]
    assert cells[126] == cells[94] and cells[127] == cells[95]


def test_texts_and_title_in_the_window(tmp_path, xdisplay):
    out = run(tmp_path, ["text"], xdisplay)
    bright = grey_levels(out) - 1
    said = {l.split(":")[0]: l.split(": ", 1)[1] for l in out.splitlines() if ": " in l}
    assert said["left"] == "ix=96 iy=14 ierr=0"
    assert said["right"] == "ix=196 iy=124 ierr=0"
    assert said["down"] == "ix=68 iy=297 ierr=0"
    assert said["up"] == "ix=141 iy=397 ierr=0"
    assert said["edge"] == "ix=296 iy=513 ierr=0"
    assert said["title"] == "[Title 7     ] ierr=0"
    assert out.count(" **ERROR: No more space on the screen\n") == 1

    shown = window(tmp_path, 512, 512)
    expected = np.zeros((512, 512), dtype=np.int16)

    def put(text, line, column):  # 1-based upper-left pixel
        expected[line - 1:line + 8, column - 1:column + 5] = cell(ord(text), bright)

    for i, ch in enumerate("AB"):
        put(ch, 96, 8 + 6 * i)
    for i, ch in enumerate("Hello"):
        put(ch, 196, 100 + 6 * i)
    for i, ch in enumerate("XYZ"):
        put(ch, 50 + 9 * i, 297)
    for i, ch in enumerate("q?"):
        put(ch, 132 + 9 * i, 397)
    put("#", 296, 501)
    put("$", 296, 507)
    for i, ch in enumerate("Title 7"):
        put(ch, 499, 1 + 6 * i)
    assert np.array_equal(shown, expected), np.argwhere(shown != expected)[:10]
    # The title lies on lines 499 to 507.
    assert shown[498:507].any() and not shown[507:].any() and not shown[470:498].any()


def expected_display(image, dmin, dmax, wx, wy, ixorig, iyorig, numgrey):
    """The window inc_display leaves: sampling by the step F, grey mapping, cut to the window."""
    nx, ny = image.shape
    ax = min(wx, nx + ixorig - 1) - ixorig + 1
    ay = min(wy, ny + iyorig - 1) - iyorig + 1
    f = max(nx / ax, ny / ay)
    nint = lambda v: np.floor(np.abs(v) + 0.5) * np.sign(v)
    cols = ny if f == 1 else int(nint(ny / f))
    cols = min(cols, ay)
    nlines = min(int((nx - 1 + f) / f), wx - ixorig + 1)
    li = nint(1 + np.arange(nlines) * f).astype(int) - 1
    ci = nint(1 + np.arange(cols) * f).astype(int) - 1
    v = image[np.ix_(li, ci)]
    if dmin == 0 and dmax == 0:
        dmin, dmax = image.min(), image.max()
    top = numgrey - 1
    if dmin == 0 and dmax == top:
        g = nint(v)
    elif dmax == dmin:
        g = np.full(v.shape, top // 2)
    else:
        g = nint((v - dmin) / (dmax - dmin) * top)
    g = np.clip(g, 0, top)
    out = np.zeros((wx, wy), dtype=np.int16)
    out[ixorig - 1:ixorig - 1 + nlines, iyorig - 1:iyorig - 1 + cols] = g
    return out, 1 / f


rng = np.random.default_rng(36)
CASES = {
    # 100 x 100 into 512 x 512 at (1, 1): step 1, one block.
    "small": (rng.uniform(-3, 5, (100, 100)), 0, 0, 512, 512, 1, 1),
    # 2048 x 2048 into 512 x 768: F = 4, every fourth line and column, 512 x 512.
    "large": (rng.uniform(0, 1000, (2048, 2048)), 0, 1000, 512, 768, 1, 1),
    # Header statistics 0 and 0, values 0 ... 255 on 256 levels: taken unchanged.
    "levels": (np.arange(256 * 40, dtype=float).reshape(40, 256) % 256, 0, 0, 256, 512, 1, 1),
    # A constant image shows the middle grey.
    "constant": (np.full((30, 50), 7.5), 7.5, 7.5, 128, 128, 10, 20),
    # A line length that differs from the count of samples (NY = 9, F = 4: 3 samples, 2 columns).
    "odd": (rng.uniform(0, 1, (8, 9)), 0, 1, 64, 64, 63, 1),
    # Values beyond the header range are cut to black and white; the origin is raised to 1.
    "clipped": (rng.uniform(-2, 3, (60, 70)), 0, 1, 64, 64, -5, 0),
}


@pytest.mark.parametrize("name", CASES)
def test_image_scaled_into_the_window(tmp_path, xdisplay, name):
    image, dmin, dmax, wx, wy, ixorig, iyorig = CASES[name]
    image.astype("<f8").tofile(tmp_path / "image.raw")
    nx, ny = image.shape
    out = run(tmp_path, ["inc", "image.raw", nx, ny, dmin, dmax, wx, wy, ixorig, iyorig], xdisplay)
    numgrey = grey_levels(out)
    expected, scale = expected_display(image, dmin, dmax, wx, wy, max(ixorig, 1), max(iyorig, 1), numgrey)
    assert "inc_display: scale=%.6f ierr=0 origin=%d,%d" % (scale, max(ixorig, 1), max(iyorig, 1)) in out, out
    shown = window(tmp_path, wx, wy)
    assert np.array_equal(shown, expected), np.argwhere(shown != expected)[:10]
    if name == "large":
        assert scale == 0.25 and not shown[:, 512:].any()
    if name == "levels":
        assert numgrey == 256, out
        assert np.array_equal(shown[:40, :256], image.astype(np.int16))


def test_an_origin_outside_the_window_is_refused(tmp_path, xdisplay):
    np.zeros((10, 10)).astype("<f8").tofile(tmp_path / "image.raw")
    out = run(tmp_path, ["inc", "image.raw", 10, 10, 0, 1, 64, 64, 65, 1], xdisplay)
    assert "\n **ERROR: Image origin outside the display window (INC_DISPLAY)\n" in out
    assert "ierr=1 origin=65,1" in out
    assert not window(tmp_path, 64, 64).any()


def tile(tmp_path, args, answers, batch=False):
    env = {"KORVEX_BATCH": "1"} if batch else None
    r = kxtest.run([DRV, "tile"] + [str(a) for a in args], tmp_path, answers=answers, env=env,
                   unset=() if batch else ("KORVEX_BATCH",), timeout=30)
    placed = re.findall(r"image \d+: at .*", r.stdout)  # a prompt may precede it on its line
    return r, placed


def test_images_tiled_over_the_window(tmp_path):
    # 64 x 64 images in 512 x 512: eight a row, eight rows; the 65th asks and NEXT starts a page.
    r, placed = tile(tmp_path, [512, 512, 64, 64, 66, 1, 1, 0], ["NEXT"])
    assert r.status == 0, r.stdout + r.stderr
    for i in range(64):
        assert placed[i] == "image %d: at %d,%d istat=0 page=1 cur=%d prev=0" % (
            i + 1, 1 + 64 * (i // 8), 1 + 64 * (i % 8), i + 1)
    assert placed[64] == "image 65: at 1,1 istat=0 page=65 cur=65 prev=0"
    assert placed[65] == "image 66: at 1,65 istat=0 page=65 cur=66 prev=0"
    assert r.stdout.count("How to continue DISPLAY") == 1
    assert " No more space for this image in DISPLAY window\n" in r.stdout
    # On the first page there is no previous one to go back to.
    assert "PREVIOUS_AT_UPPER_LEFT" not in r.stdout and "BACK_TO_DISPLAY_SETTINGS" not in r.stdout


@pytest.mark.parametrize("ipage, back, answers, last", [
    (9, 0, ["PREVIOUS"], "image 65: at 1,1 istat=4 page=1 cur=1 prev=1"),
    (1, 0, ["EXIT"], "image 65: at 1,1 istat=2 page=1 cur=65 prev=0"),
    (1, 1, ["BACK"], "image 65: at 1,1 istat=3 page=1 cur=65 prev=0"),
    (1, 0, ["ST"], "image 65: at 1,1 istat=3 page=1 cur=65 prev=0"),
    (1, 0, ["XYZ", "SP", "CO", "500,500", "100,100"], "image 65: at 100,100 istat=0 page=65 cur=65 prev=0"),
])
def test_the_full_window_question(tmp_path, ipage, back, answers, last):
    r, placed = tile(tmp_path, [512, 512, 64, 64, 65, 1, ipage, back], answers)
    assert r.status == 0, r.stdout + r.stderr
    assert placed[-1] == last, r.stdout
    assert ("PREVIOUS_AT_UPPER_LEFT" in r.stdout) == (ipage != 1)
    assert ("BACK_TO_DISPLAY_SETTINGS" in r.stdout) == (back == 1)
    if "XYZ" in answers:
        assert "**ERROR: Option specified incorrectly" in r.stdout
        assert " **ERROR: No more space to display image\n          Please correct starting point\n" in r.stdout


def test_a_start_point_that_never_fits_ends_a_batch_run(tmp_path):
    r, placed = tile(tmp_path, [512, 512, 64, 64, 65, 1, 1, 0], ["SP", "CO"] + ["500,500"] * 20, batch=True)
    assert r.status == 1
    assert r.stdout.count("Please correct starting point") == 1
    assert len(placed) == 64
