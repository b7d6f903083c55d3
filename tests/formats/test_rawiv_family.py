"""RAWIV family: volumes written from the published layout (a 68-byte big-endian header of the
bounding box, the vertex and cell counts, the three dimensions, origin and span; the voxels behind
it, x fastest) read as the conversion reads them, the voxel type from the file size, and hostile
headers refused with a clear message."""
import struct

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


def header(nx, ny, nz, vertices=None, cells=None):
    if vertices is None:
        vertices = nx * ny * nz
    if cells is None:
        cells = max(nx - 1, 0) * max(ny - 1, 0) * max(nz - 1, 0)
    return (struct.pack(">6f", 0, 0, 0, nx - 1, ny - 1, nz - 1) +
            struct.pack(">5I", vertices & 0xFFFFFFFF, cells & 0xFFFFFFFF, nx & 0xFFFFFFFF, ny & 0xFFFFFFFF,
                        nz & 0xFFFFFFFF) +
            struct.pack(">6f", 0, 0, 0, 1, 1, 1))


def read(tmp_path, path):
    out = tmp_path / "dens.f64"
    r = kxtest.run([DRV, "rawiv-read", path, out], tmp_path)
    assert r.stderr == "", r.stderr  # a sanitizer report, or anything else gone wrong
    return r, (np.fromfile(out, dtype="<f8") if out.exists() else None)


@pytest.mark.parametrize("dtype,type_", [("u1", "PACK"), (">u2", "INTG"), (">f4", "REAL")])
def test_read_each_type(tmp_path, dtype, type_):
    nx, ny, nz = 5, 4, 3
    rng = np.random.default_rng(7)
    if type_ == "REAL":
        v = rng.normal(size=(nz, ny, nx)).astype(dtype)
    else:
        v = rng.integers(0, np.iinfo(np.dtype(dtype)).max, size=(nz, ny, nx), endpoint=True).astype(dtype)
    p = tmp_path / "v.rawiv"
    head = header(nx, ny, nz)
    assert len(head) == 68
    p.write_bytes(head + v.tobytes())
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    f = fields(r)
    assert (f["type"], f["unsigned"], f["hlen"], f["w300"]) == (type_, "1", "68", "0")
    assert (f["IXLP"], f["IYLP"], f["IZLP"], f["I4LP"], f["IFOL"]) == ("4", "5", "3", "1", "2")
    # x fastest in the file is the suite's own order (pixels of a line fastest)
    np.testing.assert_array_equal(dens, v.ravel().astype(np.float64))
    for line in (" Header info from RAWIV file", " RAWIV input image file      : " + str(p),
                 " Number of pixels per line   : 5", " Number of lines per image   : 4",
                 " Number of sections          : 3"):
        assert line in r.lines


def test_cube_of_floats_and_rounding(tmp_path):
    p = tmp_path / "c.rawiv"
    p.write_bytes(header(64, 64, 64) + bytes(4 * 262144))
    r, _ = read(tmp_path, p)
    f = fields(r)
    assert r.status == 0 and (f["type"], f["IXLP"], f["IYLP"], f["IZLP"], f["IFOL"]) == ("REAL", "64", "64", "64", "63")
    # the type follows from the length only where the voxels fill it exactly: ten bytes missing
    # (or ten more) is a file cut short, whichever type the rounding would give
    for extra, typ, missing in ((-10, "INTG", 10), (10, "REAL", 2 * 262144 - 10)):
        p.write_bytes(header(64, 64, 64) + bytes(2 * 262144 + extra))
        r, _ = read(tmp_path, p)
        assert r.status == 1
        assert " **ERROR: RAWIV file is shorter than its volume (GET_HEADER_RAWIV)" in r.lines
        assert " Data type = %s, bytes missing = %d" % (typ, missing) in r.stdout
    # floats cut after 33 of 60 voxels: round(132 / 60) = 2 would make them 16-bit values
    p.write_bytes(header(3, 4, 5) + bytes(132))
    r, _ = read(tmp_path, p)
    assert r.status == 1 and " Data type = REAL, bytes missing = 108" in r.stdout


def test_hostile_headers(tmp_path):
    p = tmp_path / "h.rawiv"
    corrupted = " **ERROR: RAWIV file corrupted (GET_HEADER_RAWIV)"
    cases = [
        (header(4, 4, 4, vertices=63) + bytes(64), corrupted),
        (header(0, 4, 4) + bytes(64), corrupted),
        (header(4, 0, 0, vertices=0) + bytes(64), corrupted),
        # -1 as a dimension (0xFFFFFFFF) with a vertex count that wraps to the 32-bit product
        (header(0xFFFFFFFF, 1, 1, vertices=0xFFFFFFFF) + bytes(64), corrupted),
        # three dimensions whose product overflows 64 bits, the vertex count wrapped to 32 bits
        (header(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, vertices=0x7FFFFFFF) + bytes(64), corrupted),
        (header(65536, 65536, 1, vertices=0) + bytes(64), corrupted),
        (header(2, 2, 2)[:40], " **ERROR: Cannot read RAWIV header (GET_HEADER_RAWIV)"),
        (b"", " **ERROR: Cannot read RAWIV header (GET_HEADER_RAWIV)"),
        (header(4, 4, 4) + bytes(3 * 64), " **ERROR: Unknown RAWIV data format found: 3 (GET_HEADER_RAWIV)"),
        (header(4, 4, 4) + bytes(8 * 64), " **ERROR: Unknown RAWIV data format found: 8 (GET_HEADER_RAWIV)"),
        (header(1000, 1000, 1000) + bytes(64), " **ERROR: Unknown RAWIV data format found: 0 (GET_HEADER_RAWIV)"),
    ]
    for data, message in cases:
        p.write_bytes(data)
        r, _ = read(tmp_path, p)
        assert r.status == 1, (data[24:44].hex(), r.stdout)
        assert message in r.lines, (data[24:44].hex(), r.stdout)
        assert "header ierr=1 unit=0" in r.stdout
        assert p.read_bytes() == data


def test_export_refused(tmp_path):
    r = kxtest.run([DRV, "rawiv-write", tmp_path / "o.rawiv"], tmp_path)
    assert r.status == 1
    assert " **ERROR: Converting to RAWIV not yet implemented (PUT_HEADER_RAWIV)" in r.lines
    assert "header ierr=1 unit=0" in r.stdout
