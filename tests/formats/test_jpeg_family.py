"""JPEG family: JPEGs written by PIL read as the conversion reads them, JPEGs written by the family
read by PIL, djpeg and the family itself, and damaged files refused with a message."""
import subprocess

import numpy as np
import pytest
from PIL import Image

import kxtest

DRV = kxtest.driver("tifffam_jpeg")


def read(tmp_path, path, mode=1):
    out = tmp_path / "dens.f64"
    r = kxtest.run([DRV, "read", path, out, str(mode)], tmp_path)
    dens = np.fromfile(out, dtype="<f8") if out.exists() else np.zeros(0)
    return r, dens


def write(tmp_path, path, lines, pixels, values, mode=1, count=None):
    src = tmp_path / "in.f64"
    np.asarray(values, dtype="<f8").tofile(src)
    cmd = [DRV, "write", path, str(lines), str(pixels), src, str(mode)]
    if count is not None:
        cmd.append(str(count))
    return kxtest.run(cmd, tmp_path)


def smooth(lines, pixels):
    y, x = np.mgrid[0:lines, 0:pixels]
    return 40 + 80 * (np.sin(x / 7.0) + 1) + 30 * np.cos(y / 5.0)


def djpeg_grey(path):
    p = subprocess.run(["djpeg", "-pnm", str(path)], capture_output=True, check=True)
    data = p.stdout
    parts = data.split(maxsplit=4)
    assert parts[0] == b"P5"
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(parts[4][: w * h], dtype=np.uint8).reshape(h, w)


def test_grey_jpeg_from_pil(tmp_path):
    a = smooth(48, 64).astype(np.uint8)
    p = tmp_path / "g.jpg"
    Image.fromarray(a).save(p, quality=95)
    for mode in (1, 2):
        r, dens = read(tmp_path, p, mode)
        assert r.status == 0, r.stdout
        assert "IXLP=48 IYLP=64 IZLP=1 IFOL=0 I4LP=1 type=REAL unsigned=0 textblank=1" in r.stdout
        np.testing.assert_array_equal(dens.reshape(48, 64), np.asarray(Image.open(p), dtype=np.float64))
    assert "Header info from JPEG file" in r.stdout
    assert "Number of pixels per line   : 64" in r.stdout
    q = tmp_path / "prog.jpg"
    Image.fromarray(a).save(q, quality=80, progressive=True)
    r, dens = read(tmp_path, q)
    assert r.status == 0, r.stdout
    np.testing.assert_array_equal(dens.reshape(48, 64), np.asarray(Image.open(q), dtype=np.float64))


@pytest.mark.parametrize("mode,scans,arithmetic", [
    # one bit a block: the tightest a Huffman-coded image held whole can be (DC scans only)
    ("L", "0: 0 0 0 0;", False),
    ("RGB", "0,1,2: 0 0 0 0;", False),
    # arithmetic coding, components in scans of their own: far below one bit a block
    ("RGB", "0: 0 63 0 0;\n1: 0 63 0 0;\n2: 0 63 0 0;", True),
    ("L", None, True),
])
def test_flat_images_coded_tightly_are_read(tmp_path, mode, scans, arithmetic):
    shape = (1024, 2048) if mode == "L" else (1024, 2048, 3)
    Image.fromarray(np.full(shape, 77, np.uint8), mode).save(tmp_path / "flat.jpg", quality=75, subsampling=0)
    args = ["jpegtran", "-arithmetic" if arithmetic else "-optimize"]
    if scans:
        (tmp_path / "scans.txt").write_text(scans + "\n")
        args += ["-scans", str(tmp_path / "scans.txt")]
    p = tmp_path / "tight.jpg"
    p.write_bytes(subprocess.run(args + [str(tmp_path / "flat.jpg")], capture_output=True, check=True).stdout)
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    np.testing.assert_array_equal(dens, np.full(1024 * 2048, 77.0))


def test_colour_jpeg_reduced_to_grey(tmp_path):
    rgb = np.zeros((16, 16, 3), dtype=np.uint8)
    rgb[:8, :8] = (255, 0, 0)
    rgb[8:, 8:] = (10, 200, 30)
    p = tmp_path / "c.jpg"
    Image.fromarray(rgb).save(p, quality=100, subsampling=0)
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    dec = np.asarray(Image.open(p).convert("RGB"), dtype=np.float64)
    expect = 0.114 * dec[..., 2] + (0.299 * dec[..., 0] + 0.587 * dec[..., 1])
    np.testing.assert_allclose(dens.reshape(16, 16), expect, atol=1e-9)
    assert dens[0] == pytest.approx(76.245, abs=2.0)


def test_written_jpeg_read_by_pil_djpeg_and_the_family(tmp_path):
    a = smooth(40, 56)
    p = tmp_path / "w.jpg"
    r = write(tmp_path, p, 40, 56, a.ravel())
    assert r.status == 0, r.stdout
    data = p.read_bytes()
    assert data[:2] == b"\xff\xd8" and data[-2:] == b"\xff\xd9"
    img = Image.open(p)
    assert img.mode == "L" and img.size == (56, 40)
    want = np.trunc(a)
    assert np.abs(np.asarray(img, dtype=np.float64) - want).max() <= 2
    assert np.abs(djpeg_grey(p).astype(np.float64) - want).max() <= 2
    r, dens = read(tmp_path, p)
    assert r.status == 0
    np.testing.assert_array_equal(dens.reshape(40, 56), np.asarray(img, dtype=np.float64))
    # line by line gives the same file
    q = tmp_path / "l.jpg"
    assert write(tmp_path, q, 40, 56, a.ravel(), mode=2).status == 0
    assert q.read_bytes() == data


def test_writer_saturates_densities(tmp_path):
    vals = np.array([[0.9, 128.7, 300, -40, 255.9, 1000, 64, 64]] * 8).ravel()
    p = tmp_path / "s.jpg"
    assert write(tmp_path, p, 8, 8, vals).status == 0
    got = np.asarray(Image.open(p), dtype=np.float64).reshape(8, 8)[4]
    want = np.array([0, 128, 255, 0, 255, 255, 64, 64])
    assert np.abs(got - want).max() <= 3


def test_incomplete_output_is_reported(tmp_path):
    p = tmp_path / "part.jpg"
    r = write(tmp_path, p, 8, 8, np.zeros(64), mode=2, count=3)
    assert r.status == 1
    assert "**ERROR: The JPEG output image is incomplete" in r.stdout
    assert "close ierr=1" in r.stdout


def test_damaged_files_fail_with_a_message(tmp_path):
    a = smooth(64, 64).astype(np.uint8)
    good = tmp_path / "good.jpg"
    Image.fromarray(a).save(good, quality=90)
    raw = good.read_bytes()
    cmyk = tmp_path / "cmyk.jpg"
    Image.fromarray(np.zeros((8, 8, 4), dtype=np.uint8), mode="CMYK").save(cmyk)
    cases = {
        "garbage.jpg": (b"definitely not a JPEG" * 20, "header"),
        "empty.jpg": (b"", "header"),
        "cut_header.jpg": (raw[:100], "header"),
        "cut_data.jpg": (raw[: len(raw) // 2], "data"),
        "cmyk.jpg": (None, "header"),
    }
    for name, (data, where) in cases.items():
        p = tmp_path / name
        if data is not None:
            p.write_bytes(data)
        r, _ = read(tmp_path, p)
        assert r.status == 1, (name, r.stdout)
        assert "**ERROR: " in r.stdout, name
        if where == "header":
            assert "**ERROR: Cannot read JPEG header (GET_HEADER_JPEG)" in r.stdout, name
        else:
            assert "**ERROR: Cannot read JPEG data (READ_JPEG_DATA)" in r.stdout, name
        assert r.stderr.strip() == "", (name, r.stderr)


def test_missing_file(tmp_path):
    r, _ = read(tmp_path, tmp_path / "nothere.jpg")
    assert r.status == 1
    assert "can't open" in r.stderr
