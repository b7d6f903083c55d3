"""SHF family: images written from the published layout (four big-endian 2-byte integers, then the
data big-endian) read as the conversion reads them, the writer's header and data read back, and
hostile headers refused with a clear message."""
import struct

import numpy as np
import pytest

import kxtest

DRV = kxtest.driver("fam15b_drv")
CODES = {"INTG": (1, ">i2", 2), "REAL": (2, ">f4", 4), "PACK": (6, "u1", 1), "LONG": (7, ">i4", 4)}


def fields(r):
    vals = {}
    for line in r.lines:
        for tok in line.split():
            if "=" in tok:
                k, v = tok.split("=", 1)
                vals[k] = v
    return vals


def shf(path, pixels, lines, bpp, code, data=b""):
    path.write_bytes(struct.pack(">4h", pixels, lines, bpp, code) + data)


def read(tmp_path, path):
    out = tmp_path / "dens.f64"
    r = kxtest.run([DRV, "shf-read", path, out], tmp_path)
    assert r.stderr == "", r.stderr  # a sanitizer report, or anything else gone wrong
    return r, (np.fromfile(out, dtype="<f8") if out.exists() else None)


@pytest.mark.parametrize("type_", list(CODES))
def test_read_each_type(tmp_path, type_):
    code, dtype, bpp = CODES[type_]
    rng = np.random.default_rng(code)
    if type_ == "REAL":
        a = rng.normal(size=(5, 7)).astype(dtype)
    else:
        info = np.iinfo(np.dtype(dtype))
        a = rng.integers(info.min, info.max, size=(5, 7), endpoint=True).astype(dtype)
    p = tmp_path / "a.shf"
    shf(p, 7, 5, bpp, code, a.tobytes())
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    f = fields(r)
    assert (f["type"], f["unsigned"], f["hlen"], f["textblank"], f["w300"]) == (
        type_, "1" if type_ == "PACK" else "0", "8", "1", "0")
    assert (f["IXLP"], f["IYLP"], f["IZLP"], f["I4LP"], f["IFOL"]) == ("5", "7", "1", "1", "0")
    np.testing.assert_array_equal(dens, a.ravel().astype(np.float64))
    assert "Header info from SHF file" in r.stdout
    label = {"INTG": "short (INTG)", "REAL": "float (REAL)", "PACK": "byte (PACK)", "LONG": "long (LONG)"}[type_]
    assert " SHF data format             : " + label in r.lines
    assert " Number of pixels per line   : 7" in r.lines and " Number of lines per image   : 5" in r.lines


def test_example_header(tmp_path):
    p = tmp_path / "e.shf"
    p.write_bytes(bytes.fromhex("0100008000020001") + bytes(256 * 128 * 2))
    r, _ = read(tmp_path, p)
    assert r.status == 0
    f = fields(r)
    assert (f["IYLP"], f["IXLP"], f["type"], f["unsigned"], f["hlen"]) == ("256", "128", "INTG", "0", "8")


@pytest.mark.parametrize("type_", list(CODES))
def test_write_read_back(tmp_path, type_):
    code, dtype, bpp = CODES[type_]
    a = (np.arange(3 * 4) * 3 - 4).astype(np.float64)
    if type_ == "PACK":
        a = np.abs(a)
    if type_ == "REAL":
        a = a * 0.25
    src = tmp_path / "in.f64"
    a.tofile(src)
    p = tmp_path / "w.shf"
    r = kxtest.run([DRV, "shf-write", p, type_, "3", "4", src], tmp_path)
    assert r.status == 0, r.stdout
    assert fields(r)["expclear"] == "1"
    data = p.read_bytes()
    assert struct.unpack(">4h", data[:8]) == (4, 3, bpp, code)
    np.testing.assert_array_equal(np.frombuffer(data[8:], dtype=dtype).astype(np.float64), a)
    r, dens = read(tmp_path, p)
    assert r.status == 0 and fields(r)["type"] == type_
    np.testing.assert_array_equal(dens, a)


def test_write_example_header(tmp_path):
    src = tmp_path / "in.f64"
    np.zeros(128 * 256).tofile(src)
    p = tmp_path / "w.shf"
    assert kxtest.run([DRV, "shf-write", p, "REAL", "128", "256", src], tmp_path).status == 0
    assert p.read_bytes()[:8] == bytes.fromhex("0100008000040002")


def test_hostile_headers(tmp_path):
    p = tmp_path / "h.shf"
    cases = [
        (struct.pack(">4h", 4, 4, 8, 5) + bytes(128), "**ERROR: Complex input image format not allowed (GET_HEADER_SHF)"),
        (struct.pack(">4h", 4, 4, 8, 3) + bytes(128), "**ERROR: Complex input image format not allowed (GET_HEADER_SHF)"),
        (struct.pack(">4h", 4, 4, 2, 4) + bytes(32), "**ERROR: SHF data format not recognized: 4 (GET_HEADER_SHF)"),
        (struct.pack(">4h", 4, 4, 2, -1) + bytes(32), "**ERROR: SHF data format not recognized: -1 (GET_HEADER_SHF)"),
        (b"\x00\x04\x00", "**ERROR: Cannot read SHF header (GET_HEADER_SHF)"),
        (b"", "**ERROR: Cannot read SHF header (GET_HEADER_SHF)"),
        (struct.pack(">4h", 0, 4, 2, 1) + bytes(32), "**ERROR: SHF image size does not fit the file (GET_HEADER_SHF)"),
        (struct.pack(">4h", 4, -3, 2, 1) + bytes(32), "**ERROR: SHF image size does not fit the file (GET_HEADER_SHF)"),
        (struct.pack(">4h", 32767, 32767, 4, 2) + bytes(64), "**ERROR: SHF image size does not fit the file (GET_HEADER_SHF)"),
        (struct.pack(">4h", 4, 4, 2, 1) + bytes(31), "**ERROR: SHF image size does not fit the file (GET_HEADER_SHF)"),
    ]
    for data, message in cases:
        p.write_bytes(data)
        before = p.read_bytes()
        r, _ = read(tmp_path, p)
        assert r.status == 1, (data[:8], r.stdout)
        assert message in r.lines[2] or message in r.stdout, (data[:8], r.stdout)
        assert "header ierr=1 unit=0" in r.stdout
        assert p.read_bytes() == before


@pytest.mark.parametrize("type_,lines,pixels,message", [
    ("COMP", 2, 2, "**ERROR: Complex images cannot be converted (PUT_HEADER_SHF)"),
    ("DBLE", 2, 2, "**ERROR: Export image format not allowed: DBLE (PUT_HEADER_SHF)"),
    ("LRGE", 2, 2, "**ERROR: Export image format not allowed: LRGE (PUT_HEADER_SHF)"),
    ("XYZW", 2, 2, "**ERROR: Export image format not recognized: XYZW (PUT_HEADER_SHF)"),
    ("REAL", 2, 32768, "**ERROR: Image size cannot be stored in an SHF header (PUT_HEADER_SHF)"),
    ("REAL", 40000, 2, "**ERROR: Image size cannot be stored in an SHF header (PUT_HEADER_SHF)"),
])
def test_write_refusals(tmp_path, type_, lines, pixels, message):
    src = tmp_path / "in.f64"
    np.zeros(4).tofile(src)
    p = tmp_path / "w.shf"
    r = kxtest.run([DRV, "shf-write", p, type_, str(lines), str(pixels), src], tmp_path)
    assert r.status == 1
    assert " " + message in r.lines
    f = fields(r)
    assert (f["ierr"], f["unit"], f["expclear"]) == ("1", "0", "1")
    assert p.read_bytes() == b""
