"""PGM family: the six Netpbm kinds made by netpbm read as the conversion reads them, headers by the
Netpbm rules, truncated files refused, and the family's P5, P2 and P1 output read by netpbm, PIL
and the family itself."""
import subprocess

import numpy as np
import pytest
from PIL import Image

import kxtest

DRV = kxtest.driver("tifffam_pgm")


def read(tmp_path, path):
    out = tmp_path / "dens.f64"
    r = kxtest.run([DRV, "read", path, out], tmp_path)
    dens = np.fromfile(out, dtype="<f8") if out.exists() else np.zeros(0)
    return r, dens


def fields(r):
    vals = {}
    for line in r.lines:
        for tok in line.split():
            if "=" in tok:
                k, v = tok.split("=", 1)
                vals[k] = v
    return vals


def netpbm(args, data):
    return subprocess.run(args, input=data, capture_output=True, check=True).stdout


def plain_values(data):
    """Pixel values of a plain Netpbm file (netpbm's own decoding of a file)."""
    tokens = []
    for line in data.decode().splitlines():
        tokens += line.split("#")[0].split()
    magic = tokens[0]
    body = tokens[3:] if magic in ("P1",) else tokens[4:]
    if magic == "P1":
        return np.array([int(c) for c in "".join(body)], dtype=np.float64)
    return np.array([int(t) for t in body], dtype=np.float64)


BASE = (np.arange(5 * 7).reshape(5, 7) * 7 % 256).astype(np.uint8)
P5 = b"P5\n7 5\n255\n" + BASE.tobytes()
RGB = np.stack([BASE, 255 - BASE, BASE // 2], axis=-1)
P6 = b"P6\n7 5\n255\n" + RGB.tobytes()


def kinds():
    p5_16 = netpbm(["pamdepth", "65535"], P5)
    pbm = netpbm(["pgmtopbm", "-threshold"], P5)
    return {
        "P1": (netpbm(["pnmtoplainpnm"], pbm), "PACK", 1),
        "P2": (netpbm(["pnmtoplainpnm"], P5), "PACK", 255),
        "P3": (netpbm(["pnmtoplainpnm"], P6), "PACK", 255),
        "P4": (pbm, "PACK", 1),
        "P5": (P5, "PACK", 255),
        "P5_16": (p5_16, "INTG", 65535),
        "P6": (P6, "PACK", 255),
        "P6_16": (netpbm(["pamdepth", "65535"], P6), "INTG", 65535),
    }


@pytest.mark.parametrize("kind", ["P1", "P2", "P3", "P4", "P5", "P5_16", "P6", "P6_16"])
def test_netpbm_kinds(tmp_path, kind):
    data, ktype, maximum = kinds()[kind]
    p = tmp_path / f"{kind}.pnm"
    p.write_bytes(data)
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    f = fields(r)
    assert (f["name"], f["type"], f["unsigned"]) == ("PGM_P" + kind[1], ktype, "1")
    assert (f["IXLP"], f["IYLP"], f["IFOL"]) == ("5", "7", "0")
    assert (f["densmax"], f["maximum"], f["word259"]) == (str(maximum), str(maximum), kind[1])
    expect = plain_values(netpbm(["pnmtoplainpnm"], data))
    if kind.startswith(("P3", "P6")):
        rgb = expect.reshape(-1, 3)
        expect = 0.114 * rgb[:, 2] + (0.299 * rgb[:, 0] + 0.587 * rgb[:, 1])
        np.testing.assert_allclose(dens, expect, rtol=0, atol=1e-9)
    else:
        np.testing.assert_array_equal(dens, expect)
    assert "Header info from PGM file" in r.stdout


def test_header_by_netpbm_rules(tmp_path):
    # the example header of four lines: length 27
    p = tmp_path / "h.pgm"
    p.write_bytes(b"P5\n# 123456789\n640 480\n255\n" + bytes(640 * 480))
    r, _ = read(tmp_path, p)
    assert r.status == 0, r.stdout
    assert fields(r)["hlen"] == "27"
    # exactly one white-space byte after the maximum: pixels that look like white space stay data
    pix = bytes([10, 32, 13, 9, 200, 11])
    cases = [b"P5 3 2 255\n", b"P5\n3 2\r\n255 ", b"P5#c\n3#x\n 2\t255\t", b"P5 3 2 255#tail\n"]
    for head in cases:
        p.write_bytes(head + pix)
        r, dens = read(tmp_path, p)
        assert r.status == 0, (head, r.stdout)
        assert list(dens) == list(pix), head
    # a P6 pixel (10, 20, 30)
    p.write_bytes(b"P6 1 1 255\n" + bytes([10, 20, 30]))
    r, dens = read(tmp_path, p)
    assert dens[0] == pytest.approx(18.15)
    # two bytes a sample, most significant first
    p.write_bytes(b"P5 1 1 65535\n\x01\x02")
    r, dens = read(tmp_path, p)
    assert dens[0] == 258
    # more numbers than pixels: only the first width x height
    p.write_bytes(b"P2 2 1 9\n1 2 3 4\n")
    r, dens = read(tmp_path, p)
    assert r.status == 0 and list(dens) == [1, 2]


def test_bad_and_truncated_files(tmp_path):
    cases = {
        "p7": (b"P7 3 2 255\n" + bytes(6), "Cannot read PGM header"),
        "nomagic": (b"hello world", "Cannot read PGM header"),
        "empty": (b"", "Cannot read PGM header"),
        "noheader": (b"P5 3", "Cannot read PGM header"),
        "zero": (b"P5 0 2 255\n", "No correct image sizes found"),
        "bigmax": (b"P5 1 1 70000\n\x00\x00", "Too large max. value found"),
        "short_p5": (b"P5 4 4 255\n" + bytes(15), "PGM image data are incomplete"),
        "short_p5_16": (b"P5 2 2 65535\n" + bytes(7), "PGM image data are incomplete"),
        "short_p4": (b"P4 9 2\n" + bytes(3), "PGM image data are incomplete"),
        "short_p6": (b"P6 2 1 255\n" + bytes(5), "PGM image data are incomplete"),
        "huge": (b"P5 100000 100000 255\n" + bytes(10), "PGM image data are incomplete"),
        "short_p2": (b"P2 3 3 9\n1 2 3 4 5 6 7 8\n", "PGM image data are incomplete"),
        "letters_p2": (b"P2 2 2 9\n1 2 x 4\n", "Unexpected character in PGM image data"),
        "short_p1": (b"P1 4 2\n0101010\n", "PGM image data are incomplete"),
    }
    for name, (data, message) in cases.items():
        p = tmp_path / f"{name}.pgm"
        p.write_bytes(data)
        before = p.read_bytes()
        r, _ = read(tmp_path, p)
        assert r.status == 1, (name, r.stdout)
        assert "**ERROR: " + message in r.stdout, (name, r.stdout)
        assert "unit=0" in r.stdout, name
        assert p.read_bytes() == before


def write(tmp_path, path, name, lines, pixels, lo, hi, values):
    src = tmp_path / "in.f64"
    np.asarray(values, dtype="<f8").tofile(src)
    return kxtest.run([DRV, "write", path, name, str(lines), str(pixels), str(lo), str(hi), src], tmp_path)


def pamfile(path):
    return subprocess.run(["pamfile", str(path)], capture_output=True, text=True, check=True).stdout


def decoded(path):
    return plain_values(netpbm(["pamtopnm", "-plain"], path.read_bytes()))


def test_p5_export_read_by_netpbm_pil_and_the_family(tmp_path):
    a = (np.arange(6 * 9).reshape(6, 9) * 4).astype(np.float64)
    for hi, vals in ((255, a), (4000, a * 15)):
        p = tmp_path / f"out{hi}.pgm"
        r = write(tmp_path, p, "PGM_P5", 6, 9, 0, hi, vals.ravel())
        assert r.status == 0, r.stdout
        data = p.read_bytes()
        assert b"\r" not in data.split(b"\n" + str(hi).encode() + b"\n")[0]
        assert data.startswith(b"P5\n# Created by the fx2fx KORVEX conversion program ")
        assert b"\n# File = import/file.img\n9 6\n" + str(hi).encode() + b"\n" in data
        assert f"9 by 6  maxval {hi}" in pamfile(p)
        np.testing.assert_array_equal(decoded(p), vals.ravel())
        # PIL scales a 16-bit grey map to the maximum 65535
        scale = 1.0 if hi == 255 else 65535.0 / hi
        np.testing.assert_allclose(np.asarray(Image.open(p), dtype=np.float64), vals * scale, atol=1.0)
        r, dens = read(tmp_path, p)
        assert r.status == 0, r.stdout
        np.testing.assert_array_equal(dens, vals.ravel())


def test_ascii_export_p2_and_p1(tmp_path):
    a = (np.arange(3 * 20).reshape(3, 20) * 4 % 256).astype(np.float64)
    p = tmp_path / "a.pgm"
    r = write(tmp_path, p, "PGM_P2", 3, 20, 0, 255, a.ravel())
    assert r.status == 0, r.stdout
    lines = p.read_text().splitlines()
    assert lines[0] == "P2" and lines[2] == "# File = import/file.img"
    assert lines[1].startswith("# Created by the fx2fx KORVEX conversion program - ")
    assert lines[3:5] == ["20 3", "255"]
    body = lines[5:]
    assert [len(l.split()) for l in body] == [17, 3] * 3
    assert body[0] == body[0].strip()
    assert "PGM plain, 20 by 3  maxval 255" in pamfile(p)
    np.testing.assert_array_equal(decoded(p), a.ravel())
    np.testing.assert_array_equal(np.asarray(Image.open(p), dtype=np.float64), a)
    r, dens = read(tmp_path, p)
    assert r.status == 0
    np.testing.assert_array_equal(dens, a.ravel())
    # a 0/1 image becomes a bit map without a maximum line
    bits = np.array([[0, 1, 1, 0, 1], [1, 0, 0, 1, 0]], dtype=np.float64)
    q = tmp_path / "b.pbm"
    r = write(tmp_path, q, "PGM_P2", 2, 5, 0, 1, bits.ravel())
    assert r.status == 0
    lines = q.read_text().splitlines()
    assert lines[0] == "P1" and lines[3] == "5 2" and lines[4] == "0 1 1 0 1"
    assert "PBM plain, 5 by 2" in pamfile(q)
    r, dens = read(tmp_path, q)
    np.testing.assert_array_equal(dens, bits.ravel())


def test_other_export_name_warns_and_writes_p5(tmp_path):
    p = tmp_path / "w.pgm"
    r = write(tmp_path, p, "PGM", 1, 2, 0, 9, [3, 9])
    assert r.status == 0
    assert "**WARNING: Cannot wrong magic number (PUT_HEADER_PGM)" in r.stdout
    assert "name=PGM_P5" in r.stdout
    assert "PGM raw, 2 by 1  maxval 9" in pamfile(p)
    r = write(tmp_path, p, "PGM_P5", 1, 2, 0, 9, [3, 9])
    assert "**WARNING" not in r.stdout
