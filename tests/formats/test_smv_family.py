"""SMV family: fixtures written from the header layout read as the conversion reads them, the byte
order of the byte-order determination, and the 512-byte export header read back."""
import numpy as np
import pytest

import kxtest

DRV = kxtest.driver("tifffam_smv")
LITTLE, BIG = 33686018, 67372036


def smv(path, keys, data=b"", header_bytes=None, first="{"):
    text = first + "\n" + "".join(f"{k}={v};\n" for k, v in keys.items()) + "}\n"
    n = header_bytes if header_bytes is not None else 512
    raw = text.encode().ljust(n, b" ")
    path.write_bytes(raw + data)


def fields(r):
    vals = {}
    for line in r.lines:
        for tok in line.split():
            if "=" in tok:
                k, v = tok.split("=", 1)
                vals[k] = v
    return vals


def read(tmp_path, path, code=LITTLE):
    out = tmp_path / "dens.f64"
    r = kxtest.run([DRV, "read", path, out, str(code)], tmp_path)
    dens = np.fromfile(out, dtype="<f8") if out.exists() else np.zeros(0)
    return r, dens


def test_unsigned_short_image(tmp_path):
    a = (np.arange(24 * 32) * 37 % 65536).astype("<u2").reshape(24, 32)
    p = tmp_path / "a.smv"
    smv(p, {"HEADER_BYTES": 512, "DIM": 2, "BYTE_ORDER": "little_endian", "TYPE": "unsigned_short",
            "SIZE1": 32, "SIZE2": 24, "PIXEL_SIZE": 0.1}, a.tobytes())
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    f = fields(r)
    assert (f["type"], f["unsigned"], f["IXLP"], f["IYLP"], f["IZLP"], f["IFOL"]) == ("INTG", "1", "24", "32", "1", "0")
    assert (f["PIXSIZE"], f["hlen"], f["realtype"], f["textblank"]) == ("1000000", "512", str(LITTLE), "1")
    assert "**WARNING: Input SMV images are not square" in r.stdout
    assert "Unusual" not in r.stdout
    assert "Type                        : Short unsigned" in r.stdout
    np.testing.assert_array_equal(dens, a.ravel().astype(np.float64))


def test_header_variants(tmp_path):
    p = tmp_path / "v.smv"
    # no HEADER_BYTES: 512 and a warning
    smv(p, {"SIZE1": 2, "SIZE2": 2, "DIM": 2, "TYPE": "unsigned_short"}, bytes(8))
    r, _ = read(tmp_path, p)
    assert r.status == 0 and fields(r)["hlen"] == "512"
    assert "**WARNING: No number of header bytes found in" in r.stdout
    # signed short, big-endian, 1024 header bytes, not square, dimension 3
    a = np.array([[-2, 300, -32768]], dtype=">i2")
    smv(p, {"HEADER_BYTES": 1024, "DIM": 3, "BYTE_ORDER": "big_endian", "TYPE": "signed_short", "SIZE1": 3,
            "SIZE2": 1}, a.tobytes(), header_bytes=1024)
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    f = fields(r)
    assert (f["type"], f["unsigned"], f["realtype"], f["hlen"]) == ("INTG", "0", str(BIG), "1024")
    for text in ("Unusual number of header bytes found.", "Unusual type found in SMV header", "Type = INTG",
                 "Input SMV images are not square", "Strange dimension found in SMV header"):
        assert text in r.stdout
    assert list(dens) == [-2, 300, -32768]
    # no type: unsigned short; a type word not known: unsigned short
    for t in (None, "unsigned_complex"):
        keys = {"HEADER_BYTES": 512, "SIZE1": 1, "SIZE2": 1, "DIM": 2}
        if t:
            keys["TYPE"] = t
        smv(p, keys, bytes(2))
        r, _ = read(tmp_path, p)
        assert r.status == 0 and fields(r)["type"] == "INTG" and fields(r)["unsigned"] == "1"
        assert "Am trying to use unsigned short." in r.stdout
    # a float image
    smv(p, {"HEADER_BYTES": 512, "SIZE1": 2, "SIZE2": 1, "DIM": 2, "TYPE": "unsigned_float"},
        np.array([1.5, -2.25], dtype="<f4").tobytes())
    r, dens = read(tmp_path, p)
    assert fields(r)["type"] == "REAL" and list(dens) == [1.5, -2.25]


def test_bad_headers_fail(tmp_path):
    p = tmp_path / "b.smv"
    cases = [
        (b"{\nSIZE1=4;\nSIZE2=4;\n" + bytes(600), "Cannot read SMV header"),
        (None, "No correct image sizes found"),
        (b"", "Cannot read SMV header"),
    ]
    for data, message in cases:
        if data is None:
            smv(p, {"HEADER_BYTES": 512, "SIZE1": 0, "SIZE2": 4}, bytes(16))
        else:
            p.write_bytes(data)
        r, _ = read(tmp_path, p)
        assert r.status == 1 and "**ERROR: " + message in r.stdout, r.stdout
        assert "unit=0" in r.stdout
    # sizes or offsets the file cannot hold
    for keys in ({"HEADER_BYTES": 512, "SIZE1": 100000, "SIZE2": 100000},
                 {"HEADER_BYTES": 99999999, "SIZE1": 2, "SIZE2": 2},
                 {"HEADER_BYTES": 512, "SIZE1": 4, "SIZE2": 4, "TYPE": "unsigned_long"}):
        smv(p, keys, bytes(32))
        r, _ = read(tmp_path, p)
        assert r.status == 1, keys
        assert "**ERROR: SMV image does not fit the file (GET_HEADER_SMV)" in r.stdout


def test_byte_order_for_the_import(tmp_path):
    p = tmp_path / "c.smv"
    for order, code_in, code_out in (("big_endian", LITTLE, BIG), ("  little_endian", BIG, LITTLE), (None, 0, 0),
                                     (None, BIG, BIG)):
        keys = {"HEADER_BYTES": 512, "SIZE1": 1, "SIZE2": 1}
        if order:
            keys["BYTE_ORDER"] = order
        smv(p, keys, bytes(2))
        r = kxtest.run([DRV, "cpu", p, str(code_in)], tmp_path)
        assert r.status == 0
        assert f"code={code_out} status=0 position=0" in r.stdout
    p.write_bytes(b"no braces here")
    r = kxtest.run([DRV, "cpu", p, str(LITTLE)], tmp_path)
    assert r.status == 1 and "status=1" in r.stdout


@pytest.mark.parametrize("pixsize,word263,text", [
    (0, 10, "0.000001"),
    (1.0, 0, "0.0000001"),
    (1000000, 0, "0.100000"),
    (2.5, 99, "0.00000025"),
])
def test_export_header(tmp_path, pixsize, word263, text):
    a = np.arange(4 * 8).reshape(4, 8) * 1000
    src = tmp_path / "in.f64"
    a.astype("<f8").tofile(src)
    p = tmp_path / "out.smv"
    r = kxtest.run([DRV, "write", p, "4", "8", "1", str(pixsize), str(word263), src], tmp_path)
    assert r.status == 0, r.stdout
    data = p.read_bytes()
    assert len(data) == 512 + 64
    head = data[:512].decode()
    lines = head.rstrip(" ").split("\n")
    assert lines[:9] == ["{", "HEADER_BYTES=512;", "DIM=2;", "BYTE_ORDER=little_endian;", "TYPE=unsigned_short;",
                         "SIZE1=8;", "SIZE2=4;", f"PIXEL_SIZE={text};", "BEAMLINE=Converted_by_KORVEX_FX2FX;"]
    assert lines[9].startswith("DATE=") and len(lines[9]) == len("DATE=;") + 24
    assert lines[10:] == ["}", ""]
    r, dens = read(tmp_path, p)
    assert r.status == 0
    assert float(fields(r)["PIXSIZE"]) == pytest.approx(float(text) * 1e7)
    np.testing.assert_array_equal(dens, a.ravel())


def test_export_refuses_volumes(tmp_path):
    src = tmp_path / "in.f64"
    np.zeros(8).tofile(src)
    r = kxtest.run([DRV, "write", tmp_path / "v.smv", "2", "2", "2", "1", "0", src], tmp_path)
    assert r.status == 1
    assert "**ERROR: SMV cannot hold 3D volumes." in r.stdout and "Z-dimension = 2" in r.stdout
