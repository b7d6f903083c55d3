"""X-PLOR map export: the header, section and density lines and the footer in their fixed layouts,
the densities read back by a small parser of the published layout (E12.5 fields, six a line, a
section-number line per section), long import names, and failed writes reported."""
import re

import numpy as np
import pytest

import kxtest

DRV = kxtest.driver("fam15b_drv")


def write(tmp_path, path, name, ixlp, iylp, izlp, dens, avg=0.0, sig=1.0, cell=(50, 50, 50, 90, 90, 90)):
    src = tmp_path / "in.f64"
    np.asarray(dens, dtype="<f8").tofile(src)
    r = kxtest.run([DRV, "xplor-write", path, name, ixlp, iylp, izlp, avg, sig, src, *cell], tmp_path)
    assert r.stderr == "", r.stderr  # a sanitizer report, or anything else gone wrong
    return r


def parse(text):
    """Our own X-PLOR reader: grid, cell, and the sections of densities in fixed 12-character fields."""
    lines = text.split("\n")
    assert lines[0] == "" and lines[-1] == ""
    nrem = int(lines[1])
    at = 2 + nrem
    grid = [int(lines[at][8 * k:8 * k + 8]) for k in range(9)]
    cell = [float(lines[at + 1][12 * k:12 * k + 12]) for k in range(6)]
    assert lines[at + 2] == "ZYX"
    na, nb, nc = grid[0], grid[3], grid[6]
    at += 3
    sections, widths = [], []
    for s in range(nc):
        assert int(lines[at]) == s + 1
        at += 1
        vals = []
        while len(vals) < na * nb:
            row = lines[at]
            assert len(row) % 12 == 0
            widths.append(len(row) // 12)
            vals += [float(row[k:k + 12]) for k in range(0, len(row), 12)]
            at += 1
        sections.append(vals)
    assert lines[at] == "   -9999"
    footer = lines[at + 1]
    assert lines[at + 2:] == [""]
    return lines, grid, cell, np.array(sections), widths, footer


def test_map_layout_and_values(tmp_path):
    ixlp, iylp, izlp = 10, 12, 5
    v = np.random.default_rng(5).normal(scale=100, size=ixlp * iylp * izlp)
    p = tmp_path / "m.xplor"
    r = write(tmp_path, p, "/data/vol.mrc", ixlp, iylp, izlp, v, 0.0, 1.0, (50, 60, 70.5, 90, 90, 120))
    assert r.status == 0, r.stdout
    lines, grid, cell, sections, widths, footer = parse(p.read_text())
    assert lines[1] == "       2"
    assert lines[2] == "REMARKS File name: /data/vol.mrc".ljust(80)
    assert re.fullmatch(r"REMARKS Date: \d\d-\d\d-\d{4} Time: \d\d:\d\d:\d\d Created by: KORVEX *", lines[3])
    assert len(lines[3]) == 80
    assert grid == [12, 0, 11, 10, 0, 9, 5, 0, 4]
    assert lines[4] == "".join(f"{g:8d}" for g in grid)
    assert cell == [50, 60, 70.5, 90, 90, 120]
    assert lines[5] == " 0.50000E+02 0.60000E+02 0.70500E+02 0.90000E+02 0.90000E+02 0.12000E+03"
    # each section: 120 values in lines of six; five significant digits
    assert widths == [6] * (20 * 5)
    expect = np.array([float(f"{x:.4e}") for x in v]).reshape(izlp, ixlp * iylp)
    np.testing.assert_allclose(sections, expect, rtol=1e-12)
    assert footer == "  0.0000E+00   0.1000E+01"


def test_number_fields(tmp_path):
    p = tmp_path / "n.xplor"
    v = np.array([-1.5, 1.0, 0.0, 123456.0, -0.000123456, 9.999996e-3, 1e-30] + [2.0] * 6)
    r = write(tmp_path, p, "a", 13, 1, 1, v, -2.5, 12345.678)
    assert r.status == 0, r.stdout
    lines, _, _, _, widths, footer = parse(p.read_text())
    assert widths == [6, 6, 1]
    body = lines[lines.index("       1") + 1]
    assert body == "-0.15000E+01 0.10000E+01 0.00000E+00 0.12346E+06-0.12346E-03 0.10000E-01"
    assert lines[lines.index("       1") + 2].startswith(" 0.10000E-29")
    assert footer == " -0.2500E+01   0.1235E+05"


@pytest.mark.parametrize("length", [61, 62, 200])
def test_long_import_names(tmp_path, length):
    name = "/" + "d" * (length - 6) + "/v.em"
    assert len(name) == length
    p = tmp_path / "l.xplor"
    r = write(tmp_path, p, name, 2, 2, 1, np.zeros(4))
    assert r.status == 0, r.stdout
    line = p.read_text().split("\n")[2]
    assert len(line) == 80
    assert line == ("REMARKS File name: " + name)[:80]


def test_failed_writes(tmp_path):
    r = write(tmp_path, "/dev/full", "a", 40, 40, 3, np.zeros(4800))
    assert r.status == 1
    assert " **ERROR: Cannot write X-PLOR densities (WRITE_DATA_XPLOR)" in r.lines
    # a map small enough to stay in the buffer fails when the footer flushes it
    r = write(tmp_path, "/dev/full", "a", 2, 2, 1, np.zeros(4))
    assert r.status == 1
    assert " **ERROR: Cannot write map footer (PUT_FOOTER_HEADER_XPLOR)" in r.lines
    assert "footer ierr=1" in r.stdout
