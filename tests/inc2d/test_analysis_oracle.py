"""The sampling and scatter kernels, image moves and shifts, the correlation-peak window, the
rotated reference stacks, the sinecorr marks and the small image-analysis routines, run through
the routine driver and checked against scipy.ndimage and numpy. Pixel (ix, iy) of the library is
element [ix - 1, iy - 1] of the numpy arrays."""
import hashlib

import numpy as np
import pytest
from scipy import ndimage

from kxtest import run
from routine_driver import DRIVER, run_routine

NX, NY = 20, 24


@pytest.fixture
def image():
    return np.random.default_rng(7).standard_normal((NX, NY)) * 4 + 3


def sample(tmp_path, img, x, y, kernel, *extra):
    return run_routine(tmp_path, "sample", img, kernel, *extra, extra=(x, y))


def scatter(tmp_path, img, x, y, v, kernel):
    return run_routine(tmp_path, "scatter", img, kernel, extra=(x, y, v))


def oracle(img, x, y, order):
    return ndimage.map_coordinates(img, [x - 1, y - 1], order=order, mode="nearest")


def test_sampling_kernels_against_map_coordinates(tmp_path, image):
    rng = np.random.default_rng(3)
    # Interior positions, clear of halves so that rounding is not in question.
    x = rng.uniform(1, NX - 1, (NX, NY))
    y = rng.uniform(1, NY - 1, (NX, NY))
    np.testing.assert_allclose(sample(tmp_path, image, x, y, "BILINEAR"), oracle(image, x, y, 1), atol=1e-12)
    np.testing.assert_array_equal(sample(tmp_path, image, x, y, "NEAREST"), oracle(image, x, y, 0))
    # Nearest reaches the last line and the last pixel of a line: x = nx, (nx, 1), (nx, ny) and
    # the positions that round onto them.
    x = np.full((NX, NY), float(NX))
    y = np.tile(np.linspace(1, NY + 0.49, NY), (NX, 1))
    y[0, :3] = [1, NY, NY + 0.3]
    x[1, :3] = [NX + 0.49, NX - 0.4, 1]
    got = sample(tmp_path, image, x, y, "NEAREST")
    np.testing.assert_array_equal(got, oracle(image, x, y, 0))
    assert got[0, 0] == image[NX - 1, 0]
    # Beyond them 0.
    x[:] = NX + 0.5
    assert not sample(tmp_path, image, x, y, "NEAREST").any()


def test_scatter_kernels_are_the_transposes_of_sampling(tmp_path, image):
    # <put(v at p), r> = v * get(r at p): the scattered image dotted with any image r equals the
    # values dotted with r sampled at the positions.
    rng = np.random.default_rng(5)
    x = rng.uniform(1, NX - 1, (NX, NY))
    y = rng.uniform(1, NY - 1, (NX, NY))
    v = rng.standard_normal((NX, NY))
    zeros = np.zeros((NX, NY))
    for kernel, order in (("BILINEAR", 1), ("NEAREST", 0)):
        spread = scatter(tmp_path, zeros, x, y, v, kernel)
        np.testing.assert_allclose(np.sum(spread * image), np.sum(v * oracle(image, x, y, order)), rtol=1e-10)
        np.testing.assert_allclose(spread.sum(), v.sum(), rtol=1e-10)
    # The nearest scatter at x = nx and at (nx, 1) adds there.
    x = np.ones((NX, NY))
    y = np.ones((NX, NY))
    v = np.zeros((NX, NY))
    x[0, 0], y[0, 0], v[0, 0] = NX, 1, 5
    x[0, 1], y[0, 1], v[0, 1] = NX, 7, 2
    want = zeros.copy()
    want[NX - 1, 0], want[NX - 1, 6] = 5, 2
    np.testing.assert_array_equal(scatter(tmp_path, zeros, x, y, v, "NEAREST"), want)
    # Outside, at (0.5, 5) and beyond the last line, the bilinear scatter changes nothing.
    ones = np.ones((NX, NY))
    x[0, :3], y[0, :3], v[0, :3] = [0.5, NX + 1, 3], [5, 2, NY + 2], [2, 3, 4]
    v[0, 3:] = 0
    np.testing.assert_array_equal(scatter(tmp_path, ones, x, y, v, "BILINEAR"), ones)


def test_widening_keeps_a_constant_image_at_any_angle(tmp_path):
    n = 40
    flat = np.full((n, n), 2.5)
    ix, iy = np.mgrid[1:n + 1, 1:n + 1]
    inner = (ix - 21) ** 2 + (iy - 21) ** 2 <= 144  # where the tent lies inside at every angle
    at_0 = run_routine(tmp_path, "move", flat, 0, 0, 0, "W")
    for angle in (45, 30, 117):
        moved = run_routine(tmp_path, "move", flat, angle, 0.3, -0.6, "W")
        np.testing.assert_allclose(moved[inner], at_0[inner], rtol=1e-12)
    np.testing.assert_allclose(at_0[inner], 2.5, rtol=1e-12)
    # A smooth image moved at 45 degrees keeps its mean level as bilinear does.
    yy, xx = np.mgrid[0:n, 0:n]
    smooth = 10 + np.sin(xx / 6.0) + np.cos(yy / 5.0)
    w = run_routine(tmp_path, "move", smooth, 45, 0, 0, "W")
    b = run_routine(tmp_path, "move", smooth, 45, 0, 0, "BI")
    np.testing.assert_allclose(w[inner], b[inner], atol=0.2)


def test_cyclic_shift_without_wrap(tmp_path, image):
    np.testing.assert_array_equal(run_routine(tmp_path, "shift_cyclical", image, 0, 0, 0), image)
    for slow, fast in ((0.25, -1.5), (-2, 3), (1.5, 0.75)):
        want = ndimage.shift(image, (slow, fast), order=1, mode="constant", cval=0.0, prefilter=False)
        np.testing.assert_allclose(run_routine(tmp_path, "shift_cyclical", image, slow, fast, 0), want,
                                   atol=1e-12, err_msg=f"{slow} {fast}")
    # With the cyclic flag, a whole shift is numpy's roll.
    np.testing.assert_allclose(run_routine(tmp_path, "shift_cyclical", image, 2, -3, 1),
                               np.roll(image, (2, -3), axis=(0, 1)), atol=1e-12)


@pytest.mark.parametrize("dx,dy", [(0, 2), (0, -2), (2, 0), (0, 3), (-1, 2)])
def test_peak_window_is_symmetric(tmp_path, dx, dy):
    # An even image, maximum shift 3 (w = 3): a peak at the centre + (dx, dy) gives the shift
    # -(dx, dy), a shift of -(w - 1) along y included.
    n = 64
    c = n // 2 + 1
    ix, iy = np.mgrid[1:n + 1, 1:n + 1]
    corr = np.exp(-((ix - (c + dx)) ** 2 + (iy - (c + dy)) ** 2) / 2.0)
    corr[c - 1, c - 1] += 0.2  # a lower peak at the centre
    ix, iy, peak, x, y = run_routine(tmp_path, "top_peak", corr, 3)[0]
    assert (ix, iy) == (-dx, -dy)
    assert abs(x + dx) < 1e-6 and abs(y + dy) < 1e-6
    assert peak == pytest.approx(1.0, abs=0.1)


def test_rotated_reference_stacks_follow_the_whole_word(tmp_path):
    n = 16
    yy, xx = np.mgrid[0:n, 0:n]
    ref = np.exp(-((xx - 9.3) ** 2 / 6 + (yy - 7.2) ** 2 / 3))
    stacks = {w: run_routine(tmp_path, "bf_ref_rots", ref, w, 1, 3, 10, 0, 25) for w in ("SI", "SP", "BI")}
    for a, b in (("SI", "SP"), ("SI", "BI"), ("SP", "BI")):
        assert np.max(np.abs(stacks[a] - stacks[b])) > 1e-4, (a, b)
    # A slot is the centred, scaled transform of the reference turned with that kernel (the
    # second slot: 35 degrees).
    for w, stack in stacks.items():
        turned = run_routine(tmp_path, "move", ref, 35, 0, 0, w)
        ft = np.fft.fftshift(np.fft.fft2(np.fft.ifftshift(turned))) / n
        got = stack[n:2 * n]
        np.testing.assert_allclose(got[:, 0::2] + 1j * got[:, 1::2], ft, atol=1e-10, err_msg=w)


def test_sinecorr_peak_at_270_degrees_wraps(tmp_path):
    lines1, lines2 = 36, 18
    marked = run_routine(tmp_path, "sinec_peaks", np.zeros((lines1, lines2)), 1.0, 270, -90, 90, 270)
    want = np.zeros((lines1, lines2))
    want[0, 0] += 1     # 270, -90: one line beyond the sinecorr, wrapped onto line 1
    want[18, 9] += 1    # its opposite: 90, 90
    want[18, 0] += 1    # 90, 270 (pixel 19 wrapped onto 1 along y)
    want[0, 9] += 1     # its opposite: 270, 90
    np.testing.assert_array_equal(marked, want)


# ---- the image-analysis routines --------------------------------------------------------------

def ring(n, width):
    m = np.zeros((n, n), bool)
    m[:width, :] = m[-width:, :] = m[:, :width] = m[:, -width:] = True
    return m


def centre_only(n):
    a = np.zeros((n, n))
    a[n // 2, n // 2] = 5.0
    return a


def with_peak_at_line_end():
    a = np.zeros((7, 9))
    a[3, 8] = 4.0
    a[5, 8] = 4.0  # equal, later in storage order
    return a


def steep_line():
    want = np.zeros((8, 8))
    for m in range(7):  # x = int(2/6 m + 1.5), y = 1 + m
        want[int(2 / 6 * m + 1.5) - 1, m] = 3.0
    return want


def corner_cross():
    want = np.zeros((9, 9))
    want[0, 0:4] = 1  # the vertical arm (x = 1, y = 1 - 3 ... 1 + 3), cut to the image
    want[0:3, 0] = 1  # the horizontal arm (x = 1 - 2 ... 1 + 2, y = 1)
    return want


RAMP = np.arange(81, dtype=float).reshape(9, 9)

# routine, image, arguments, the expected result (an array, or a function of the result)
TABLE = [
    ("bordim width 0", "bordim", np.zeros((9, 9)), (0, 2.0, 0),
     lambda r: (r[9, 0] == 1 and (r[:9] == 2.0).sum() == 32 and np.array_equal(r[:9] == 2.0, ring(9, 1)))),
    ("bordim width 5", "bordim", np.zeros((9, 9)), (5, 1.0, 0),
     lambda r: r[9, 0] == 3 and np.array_equal(r[:9] == 1.0, ring(9, 3))),
    ("bordim complex", "bordim", np.full((9, 9), 1 + 1j), (1, 7.0, 1),
     lambda r: np.array_equal(r[:9, 0::2] == 7.0, ring(9, 1)) and np.array_equal(r[:9, 1::2] == 0, ring(9, 1))),
    ("edge_find", "edge_find", RAMP, (2, "R", "A"), [[RAMP[ring(9, 2)].mean()]]),
    ("edge_find no zeros", "edge_find", np.pad(np.ones((5, 5)), 2), (3, "R", "N"), [[1.0]]),
    ("cmass centre", "cmass", centre_only(9), (1.0, 0), [[4.5, 5, 5, 0, 0]]),
    ("cmass none above", "cmass", centre_only(9), (10.0, 0.5), [[2.25, 5, 5, 0, 0]]),
    ("cmass off centre", "cmass", np.pad(np.ones((2, 2)), ((5, 2), (1, 6))), (0.5, 0),
     [[4.5, 6.5, 2.5, -1.5, 2.5]]),
    ("firstpeak at line end", "firstpeak", with_peak_at_line_end(), (), [[4, 9, 4.0]]),
    ("drawxline steep", "drawxline", np.zeros((8, 8)), (1, 1, 3, 7, 3.0), steep_line()),
    ("drawxline flat, far outside", "drawxline", np.zeros((8, 8)), (-1e12, 2, 1e12, 2, 1.0),
     np.pad(np.ones((8, 1)), ((0, 0), (1, 6)))),
    ("drawxpoint cross at the corner", "drawxpoint", np.zeros((9, 9)), (1.2, 0.9, 5, 7, 0, 0, 1.0, 1, 0, 0, 0),
     corner_cross()),
    ("drawxpoint gauss", "drawxpoint", np.zeros((9, 9)), (5, 5, 0, 0, 1.0, 1.0, 2.0, 0, 0, 1, 0),
     2 * np.exp(-((np.mgrid[1:10, 1:10][0] - 5.0) ** 2 + (np.mgrid[1:10, 1:10][1] - 5.0) ** 2))),
    ("profile along a line", "profile", RAMP, (1, 1, 1, 5, 5), [RAMP[0, 0:5]]),
    ("profile with points outside", "profile", RAMP, (0.5, 2, 9.5, 2, 4),
     [[0, (RAMP[2, 1] + RAMP[3, 1]) / 2, (RAMP[5, 1] + RAMP[6, 1]) / 2, 0]]),
    ("profile of one point", "profile", RAMP, (2.5, 3, 7, 7, 1), [[(RAMP[1, 2] + RAMP[2, 2]) / 2]]),
]


@pytest.mark.parametrize("what,routine,img,args,want", TABLE, ids=[t[0] for t in TABLE])
def test_analysis_routines(tmp_path, what, routine, img, args, want):
    got = run_routine(tmp_path, routine, img, *args)
    if callable(want):
        assert want(got), got
    else:
        np.testing.assert_allclose(got, np.asarray(want, float), atol=1e-12)


@pytest.mark.parametrize("args,message", [
    ((2, "X", "A"), ["**ERROR: Incorrect option (EDGE_FIND)", "         Option = X"]),
    ((5, "R", "A"), ["**ERROR: Strange width value (EDGE_FIND)", "         IWIDTH = 5"]),
])
def test_edge_find_refusals(tmp_path, args, message):
    r = run_routine(tmp_path, "edge_find", RAMP, *args, expect_ok=False)
    assert r.status == 1
    for line in message:
        assert "\n " + line + "\n" in r.stdout


def number_line(line):
    try:
        [float(f) for f in line.split()]
        return bool(line.split())
    except ValueError:
        return False


def plt_plots(path):
    """The plots of a PLT file: {curve: (values, points)} from its number lines (title lines
    skipped)."""
    data = np.loadtxt([ln for ln in path.read_text().splitlines() if number_line(ln)], ndmin=2)
    return {int(c): (data[data[:, 2] == c, 0], data[data[:, 2] == c, 1]) for c in np.unique(data[:, 2])}


def test_profile_from_file_into_plt(tmp_path):
    rng = np.random.default_rng(11)
    stack = rng.uniform(0, 10, (3, 16, 20))
    # From (10, 10) to (13, 14): length 5, so 6 points; every location one plot.
    got = run_routine(tmp_path, "profile_file", stack[0], 0, 0, 10, 10, 13, 14, 50, "prof", extra=stack[1:])
    first, last, n = got[0, :3]
    assert (first, last, n) == (1, 3, 6)
    k = np.arange(6)
    x, y = 10 + k * 3 / 5, 10 + k * 4 / 5
    want = [ndimage.map_coordinates(s, [x - 1, y - 1], order=1) for s in stack]
    np.testing.assert_allclose(got[0, 3:], want[2], atol=1e-12)
    # The title names the file unless the two would exceed 80 characters.
    title = "Profile from:" + str(tmp_path / "profile_file_in")
    title = title if len(title) <= 80 else "Profile"
    text = (tmp_path / "prof.plt").read_text()
    assert text.splitlines()[:3] == [title, "Intensity", "Image pixel #"]
    assert text.count(title + "\n") == 3
    plots = plt_plots(tmp_path / "prof.plt")
    assert sorted(plots) == [1, 2, 3]
    for loc, (values, points) in plots.items():
        np.testing.assert_array_equal(points, np.arange(1, 7))
        np.testing.assert_allclose(values, want[loc - 1], atol=1e-5)
    # Without the PLT file only the first location is profiled, and last follows it.
    got = run_routine(tmp_path, "profile_file", stack[0], 2, 3, 10, 10, 13, 14, 6, "-", extra=stack[1:])
    assert tuple(got[0, :3]) == (2, 2, 6)
    np.testing.assert_allclose(got[0, 3:], want[1], atol=1e-12)


def test_profile_from_file_failures_leave_nothing(tmp_path):
    stack = np.ones((2, 8, 8))
    # Too small an array: the message, and no PLT file left behind.
    r = run_routine(tmp_path, "profile_file", stack[0], 1, 2, 1, 1, 8, 8, 5, "small", extra=stack[1:],
                    expect_ok=False)
    assert r.status == 1
    for line in ("**ERROR: Array to small to hold profile", "         (GET_PROFILE_FROM_FILE)",
                 "         Number of points = 11", "         Length of array  = 5"):
        assert "\n " + line + "\n" in r.stdout
    assert not (tmp_path / "small.plt").exists()
    # A PLT file that cannot be opened (its name is a directory); the input pair, read by the
    # routine, is not changed by it (the driver is run on it as it stands).
    src = tmp_path / "profile_file_in"
    members = [src.with_suffix(".hed"), src.with_suffix(".img")]
    before = [hashlib.sha256(p.read_bytes()).hexdigest() for p in members]
    (tmp_path / "blocked.plt").mkdir()
    r = run([DRIVER, "profile_file", src, tmp_path / "out", 1, 2, 1, 1, 8, 8, 20, "blocked"], tmp_path)
    assert r.status == 1
    assert "\n **ERROR: Cannot open output PLT file\n          (GET_PROFILE_FROM_FILE)\n" in r.stdout
    r = run([DRIVER, "profile_file", "profile_file_in", tmp_path / "out", 1, 2, 1, 1, 8, 8, 20, "fine"], tmp_path)
    assert r.status == 0
    assert (tmp_path / "fine.plt").read_text().startswith("Profile from:profile_file_in\nIntensity\n")
    assert [hashlib.sha256(p.read_bytes()).hexdigest() for p in members] == before
    # A location that cannot be read: the message, and the PLT file of this call removed.
    img = members[1].read_bytes()
    (tmp_path / "cut.hed").write_bytes(members[0].read_bytes())
    (tmp_path / "cut.img").write_bytes(img[:len(img) * 3 // 4])
    r = run([DRIVER, "profile_file", src, tmp_path / "out", 1, 2, 1, 1, 8, 8, 20, "cut", "cut"], tmp_path)
    assert r.status == 1
    assert "\n **ERROR: Cannot read input image\n          (GET_PROFILE_FROM_FILE)\n          Image = cut,2\n" in r.stdout
    assert not (tmp_path / "cut.plt").exists()
