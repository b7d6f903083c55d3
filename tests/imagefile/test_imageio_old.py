"""The line entries of the older programs (rdatim, readim, writim, wdatim) through the kx_olddrv
driver, judged by the independent reader and writer of tests/pylib/korvex_pair.py: pairs written
line by line must read back exactly with the independent reader (also in Fourier layout and in a
foreign number format), pairs it writes must be delivered line by line exactly, the range check
prints its exact lines, and damaged pairs give clear messages, never a crash."""
import os

import numpy as np
import pytest

import korvex_pair as kp
import kxtest
from korvex_pair import BIG, LITTLE, VAX

DRIVER = kxtest.driver("kx_olddrv")
TYPES = ["PACK", "INTG", "LONG", "REAL", "COMP", "DBLE", "LRGE"]
SHAPE = (3, 5)          # IXLP lines of IYLP pixels; odd, so that the two exchange directions differ


def pattern(etype, loc, ixlp=SHAPE[0], iylp=SHAPE[1]):
    """The driver's values of one location as the element type's array of shape (IXLP, IYLP)."""
    n = ixlp * iylp * (2 if etype == "COMP" else 1)
    i = np.arange(n, dtype=np.int64)
    if etype == "PACK":
        v = (loc * 53 + i * 7) % 256
    elif etype == "INTG":
        v = (loc * 911 + i * 331) % 50000 - 25000
    elif etype == "LONG":
        v = loc * 70001 - i * 123457
    elif etype == "LRGE":
        v = loc * 3000000000 + i * 17 - 5
    elif etype == "DBLE":
        v = loc / 7.0 + i * 1e-3
    else:
        v = loc * 10.0 + i * 0.375 - 4.0
    v = np.asarray(v)
    if etype == "COMP":
        return v.astype(np.float32).view(np.complex64).reshape(ixlp, iylp)
    return v.astype(kp.ELEMENT_DTYPE[etype]).reshape(ixlp, iylp)


def file_layout(section):
    """A section in the caller's layout as the writer stores it with the origin flag: every line
    rotated so that its first element moves to the centre (element IYLP/2 + 1)."""
    return np.roll(section, section.shape[1] // 2, axis=1)


def caller_layout(section):
    return np.roll(section, -(section.shape[1] // 2), axis=1)


def as_values(line):
    a = np.ascontiguousarray(line)
    if a.dtype == np.complex64:
        a = a.view(np.float32)
    return a.ravel().astype(np.float64)


def drv(args, cwd):
    r = kxtest.run([DRIVER] + [str(a) for a in args], cwd, timeout=120)
    assert r.status in (0, 3, 4), (r.status, r.stdout[-2000:], r.stderr[-2000:])
    assert "Sanitizer" not in r.stderr and "runtime error" not in r.stderr, r.stderr
    return r


def parse_lines(stdout):
    """{(loc, line): values} from the driver's read print-out."""
    out = {}
    for text in stdout.splitlines():
        if text.startswith("LINE "):
            w = text.split()
            out[(int(w[1]), int(w[2]))] = np.array([float(x) for x in w[3:]])
    return out


def snapshot(base):
    return {p: open(p, "rb").read() for p in kp.pair_paths(base) if os.path.exists(p)}


# --- the library writes line by line, the oracle reads ---------------------------------------------

@pytest.mark.parametrize("mode", ["line", "section", "pending"])
@pytest.mark.parametrize("etype", TYPES)
def test_line_writes_read_by_the_oracle(tmp_path, etype, mode):
    base = tmp_path / "out"
    r = drv(["write", base, etype, SHAPE[0], SHAPE[1], 3, mode, 0], tmp_path)
    assert r.status == 0, r.stdout
    pair = kp.read_pair(base)                 # strict: counts, IMN, sizes, lengths consistent
    assert len(pair.locations) == 3 and pair.etype == etype
    for n, loc in enumerate(pair.locations, 1):
        np.testing.assert_array_equal(loc.data, pattern(etype, n))
        assert loc.header["TITLE"].rstrip() == f"location {n}"
        assert loc.header["HISTORY"].rstrip() == "kx_olddrv;"
        assert loc.header["REALTYPE"] == LITTLE


@pytest.mark.parametrize("mode", ["line", "section", "pending"])
@pytest.mark.parametrize("etype, fmt", [("REAL", LITTLE), ("COMP", LITTLE), ("REAL", BIG), ("COMP", VAX)])
def test_fourier_layout_written_and_in_a_foreign_format(tmp_path, etype, fmt, mode):
    base = tmp_path / "ft"
    r = drv(["write", base, etype, SHAPE[0], SHAPE[1], 2, mode, 1, fmt], tmp_path)
    assert r.status == 0, r.stdout
    pair = kp.read_pair(base)
    for n, loc in enumerate(pair.locations, 1):
        assert loc.header["REALTYPE"] == fmt
        np.testing.assert_array_equal(loc.data, file_layout(pattern(etype, n)))


# --- the oracle writes, the library delivers line by line ------------------------------------------

FORMATS = [(LITTLE, "little"), (BIG, "big"), (VAX, "vax")]


@pytest.mark.parametrize("ft", [0, 1], ids=["plain", "fourier"])
@pytest.mark.parametrize("mode", ["line", "section"])
@pytest.mark.parametrize("fmt", [f for f, _ in FORMATS], ids=[i for _, i in FORMATS])
@pytest.mark.parametrize("etype", ["PACK", "INTG", "LONG", "REAL", "COMP"])
def test_oracle_pairs_delivered_line_by_line(tmp_path, etype, fmt, mode, ft):
    base = tmp_path / "in"
    sections = [pattern(etype, n) for n in range(1, 4)]
    kp.write_pair(base, sections, etype, realtype=fmt)
    before = snapshot(base)
    r = drv(["read", base, mode, ft], tmp_path)
    assert r.status == 0, r.stdout
    lines = parse_lines(r.stdout)
    assert sorted(lines) == [(n, k) for n in range(1, 4) for k in range(1, SHAPE[0] + 1)]
    for n in range(1, 4):
        want = caller_layout(sections[n - 1]) if ft else sections[n - 1]
        for k in range(1, SHAPE[0] + 1):
            np.testing.assert_array_equal(lines[(n, k)], as_values(want[k - 1]), err_msg=f"loc {n} line {k}")
    assert snapshot(base) == before           # reading changes nothing


# --- location ranges -----------------------------------------------------------------------------

WARNING = "\n **WARNING: Incorrect location numbers\n            corrected to {},{}\n\n"


@pytest.mark.parametrize("first, last, want, warns", [
    (0, 0, (1, 10), False), (3, 0, (3, 3), False), (0, 5, (1, 5), True),
    (8, 20, (8, 10), True), (12, 15, (10, 10), True)])
def test_location_range_check_prints_exactly(tmp_path, first, last, want, warns):
    r = drv(["checkloc", 9, first, last], tmp_path)
    assert r.status == 0
    expected = (WARNING.format(*want) if warns else "") + "RANGE {} {}\n".format(*want)
    assert r.stdout == expected


# --- damaged pairs -------------------------------------------------------------------------------

def test_error_flag_is_reported(tmp_path):
    base = tmp_path / "flag"
    kp.write_pair(base, [pattern("REAL", n) for n in (1, 2)], "REAL")
    kp.patch_slot(base, 2, "IERROR", 7)
    before = snapshot(base)
    r = drv(["read", base, "section", 0], tmp_path)
    assert r.status == 4
    assert "\n **ERROR: Error flag found (RDATIM)\n          Flag = 7\nFAILED rdatim\n" in r.stdout
    assert sorted(parse_lines(r.stdout)) == [(1, k) for k in range(1, SHAPE[0] + 1)]
    assert snapshot(base) == before


@pytest.mark.parametrize("mode", ["line", "section"])
def test_truncated_data_file_fails_clearly(tmp_path, mode):
    base = tmp_path / "cut"
    kp.write_pair(base, [pattern("REAL", n) for n in (1, 2)], "REAL")
    img = kp.pair_paths(base)[1]
    with open(img, "r+b") as f:
        f.truncate(SHAPE[0] * SHAPE[1] * 4 + 10)     # location 2 cut short in its first line
    r = drv(["read", base, mode, 0], tmp_path)
    assert r.status == 4
    assert " **ERROR: Cannot read image data of loc # 2 (READIM)\nFAILED readim\n" in r.stdout
    assert os.path.getsize(img) == SHAPE[0] * SHAPE[1] * 4 + 10


@pytest.mark.parametrize("mode", ["line", "section"])
def test_unknown_number_format_is_warned_once_a_location(tmp_path, mode):
    base = tmp_path / "fmt0"
    sections = [pattern("REAL", n) for n in (1, 2)]
    kp.write_pair(base, sections, "REAL")
    for n in (1, 2):
        kp.patch_slot(base, n, "REALTYPE", 0)
    r = drv(["read", base, mode, 0], tmp_path)
    assert r.status == 0, r.stdout
    assert r.stdout.splitlines().count(" **WARNING: Incorrect floating point type") == 2
    lines = parse_lines(r.stdout)
    for n in (1, 2):
        for k in range(1, SHAPE[0] + 1):
            np.testing.assert_array_equal(lines[(n, k)], as_values(sections[n - 1][k - 1]))
