"""SITUS family: maps written from the published layout (a header line of voxel size, origin and
counts, then the densities x fastest, ten a line) read as the conversion reads them, the writer's
text read by numpy and a small parser of our own, the origin carried through a re-export, and
hostile files refused with a clear message."""
import numpy as np
import pytest

import kxtest

DRV = kxtest.driver("fam15b_drv")


def fields(r):
    vals = {}
    for line in r.lines:
        for tok in line.split():
            if "=" in tok:
                k, v = tok.split("=", 1)
                vals[k] = v
    return vals


def situs_text(voxel, origin, counts, values, per_line=10, head_blank=0, gap_every=0):
    lines = [""] * head_blank
    lines.append(" ".join(str(x) for x in (voxel, *origin, *counts)))
    flat = [repr(float(v)) for v in values]
    for k in range(0, len(flat), per_line):
        lines.append("  ".join(flat[k:k + per_line]))
        if gap_every and (k // per_line) % gap_every == 0:
            lines.append("   ")
    return "\n".join(lines) + "\n"


def parse(text):
    """Our own reader of a SITUS file: header numbers, density values and the values per line."""
    rows = [line.split() for line in text.splitlines() if line.strip()]
    head = [float(t) for t in rows[0]]
    per_line = [len(r) for r in rows[1:]]
    dens = np.array([float(t) for r in rows[1:] for t in r])
    return head, dens, per_line


def read(tmp_path, path, copy=None):
    out = tmp_path / "dens.f64"
    cmd = [DRV, "situs-read", path, out] + ([copy] if copy else [])
    r = kxtest.run(cmd, tmp_path)
    assert r.stderr == "", r.stderr  # a sanitizer report, or anything else gone wrong
    return r, (np.fromfile(out, dtype="<f8") if out.exists() else None)


def write(tmp_path, path, dens, ixlp, iylp, izlp, pixsize, word263=0.0, kind="none", *vals):
    src = tmp_path / "in.f64"
    np.asarray(dens, dtype="<f8").tofile(src)
    return kxtest.run([DRV, "situs-write", path, src, ixlp, iylp, izlp, pixsize, word263, kind, *vals], tmp_path)


def test_read_map(tmp_path):
    nx, ny, nz = 4, 3, 2
    v = np.random.default_rng(3).normal(size=nx * ny * nz).astype(np.float32)
    p = tmp_path / "m.sit"
    p.write_text(situs_text(1.5, (-10.5, 3.25, 7.0), (nx, ny, nz), v, head_blank=2, gap_every=1))
    before = p.read_bytes()
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    f = fields(r)
    assert (f["type"], f["unsigned"], f["textblank"], f["PIXSIZE"]) == ("REAL", "0", "1", "1.5")
    # counts: x is IYLP, y is IXLP; the origin's y, x and z in words 312, 313 and 314
    assert (f["IXLP"], f["IYLP"], f["IZLP"], f["I4LP"], f["IFOL"]) == ("3", "4", "2", "1", "1")
    assert (f["w311"], f["w312"], f["w313"], f["w314"]) == ("1", "3.25", "-10.5", "7")
    np.testing.assert_array_equal(dens, v.astype(np.float64))
    for line in (" Header info from SITUS file", " Situs input image file      : " + str(p),
                 " Number of pixels per line   : 4", " Number of lines per image   : 3",
                 " Number of sections          : 2"):
        assert line in r.lines
    assert p.read_bytes() == before


@pytest.mark.parametrize("n,per_line", [(10, [10] * 100), (3, [10, 10, 7])])
def test_writer_lines_and_read_back(tmp_path, n, per_line):
    v = (np.arange(n ** 3) * 0.37 - 5).astype(np.float64)
    p = tmp_path / "w.sit"
    r = write(tmp_path, p, v, n, n, n, 1.0, 0.0, "situs", "1", "2", "3")
    assert r.status == 0, r.stdout
    text = p.read_text()
    head, dens, lines = parse(text)
    assert head == [1.0, 2.0, 1.0, 3.0, n, n, n]
    assert lines == per_line
    assert text.splitlines()[1].strip(), "no empty line between header and densities"
    assert all(line == line.strip() for line in text.splitlines())
    # written as 4-byte reals: the text reads back as exactly the float32 values
    np.testing.assert_array_equal(dens.astype(np.float32), v.astype(np.float32))
    np.testing.assert_array_equal(np.loadtxt(p, skiprows=1, max_rows=1).astype(np.float32),
                                  v[:10].astype(np.float32))
    r, back = read(tmp_path, p)
    assert r.status == 0
    np.testing.assert_array_equal(back.astype(np.float32), v.astype(np.float32))


def test_writer_origins(tmp_path):
    p = tmp_path / "o.sit"
    # not from SITUS, MRC or PIF: centred
    assert write(tmp_path, p, np.zeros(64 ** 3), 64, 64, 64, 2.0).status == 0
    assert parse(p.read_text())[0] == [2.0, -64.0, -64.0, -64.0, 64, 64, 64]
    # counts x = IYLP, y = IXLP; a pixel size of 0 takes word 263
    assert write(tmp_path, p, np.zeros(4 * 6 * 2), 4, 6, 2, 0.0, 0.5).status == 0
    assert parse(p.read_text())[0] == [0.5, -1.5, -1.0, -0.5, 6, 4, 2]
    # from an MRC import: origin words 308 (x), 307 (y), 309 (z)
    assert write(tmp_path, p, np.zeros(8), 2, 2, 2, 2.0, 0, "mrc", "20", "10", "30", "1", "2", "3").status == 0
    assert parse(p.read_text())[0][:4] == [2.0, 10.0, 20.0, 30.0]
    # ... and when they are all 0, the starts 289 (x), 288 (y), 290 (z) times the voxel size
    assert write(tmp_path, p, np.zeros(8), 2, 2, 2, 2.0, 0, "mrc", "0", "0", "0", "1", "2", "3").status == 0
    assert parse(p.read_text())[0][:4] == [2.0, 4.0, 2.0, 6.0]


def test_reexport_keeps_origin(tmp_path):
    v = np.linspace(-1, 1, 5 * 2 * 3).astype(np.float32)
    p = tmp_path / "a.sit"
    p.write_text(situs_text(0.7, (-12.345678901234, 1e-7, 3.3), (5, 2, 3), v))
    c = tmp_path / "b.sit"
    r, _ = read(tmp_path, p, copy=c)
    assert r.status == 0, r.stdout
    a_head, a_dens, _ = parse(p.read_text())
    b_head, b_dens, _ = parse(c.read_text())
    assert b_head == a_head
    np.testing.assert_array_equal(b_dens.astype(np.float32), a_dens.astype(np.float32))


def test_hostile_files(tmp_path):
    p = tmp_path / "h.sit"
    header_msg = " **ERROR: Cannot read header from Situs input file (GET_HEADER_SITUS)"
    size_msg = " **ERROR: Situs volume size does not fit the file (GET_HEADER_SITUS)"
    line_msg = " **ERROR: Cannot read densities from line array (READ_SITUS_DATA)"
    ten = " ".join(["1.0"] * 10)
    cases = [
        ("", header_msg),
        ("\n  \n\n", header_msg),
        ("1 0 0 0 2 2\n" + ten + "\n", header_msg),
        ("1 0 0 zero 2 2 2\n" + ten + "\n", header_msg),
        ("1 0 0 0 2 2.5 2\n" + ten + "\n", header_msg),
        ("1 0 0 0 2 0 2\n" + ten + "\n", size_msg),
        ("1 0 0 0 -2 2 2\n" + ten + "\n", size_msg),
        ("1 0 0 0 100000 100000 100000\n" + ten + "\n", size_msg),
        ("1 0 0 0 4294967296 4294967296 4294967296\n" + ten + "\n", size_msg),
        ("1 0 0 0 3 3 3\n" + ten + "\n" + ten + "\n", " **ERROR: Number of Situs data lines and volume size do not fit"),
        ("1 0 0 0 2 2 2\n1 2 3 4 5 6 7\n", line_msg),
        ("1 0 0 0 3 3 3\n" + ten + "\n1 2 3 4 5 6 7 8 9\n" + ten + "\n", line_msg),
        ("1 0 0 0 3 3 3\n" + ten + " 11\n" + ten + "\n" + ten + "\n", line_msg),
        ("1 0 0 0 2 2 2\n1 2 3 x 5 6 7 8\n", line_msg),
        ("1 0 0 0 2 2 2\n1 2 3 nan 5 6 7 8\n", line_msg),
    ]
    for text, message in cases:
        p.write_text(text)
        r, _ = read(tmp_path, p)
        assert r.status == 1, (text, r.stdout)
        assert any(line.startswith(message) for line in r.lines), (text, r.stdout)
        assert "ierr=1 unit=0" in r.stdout
        assert p.read_text() == text
    p.write_text("1 0 0 0 3 3 3\n" + ten + "\n" + ten + "\n")
    r, _ = read(tmp_path, p)
    assert "          Number of data lines = 2" in r.lines and "          Number of voxels     = 27" in r.lines
