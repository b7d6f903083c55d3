"""PIF files: fixtures made by a small generator written from the published PIF layout (512-byte
file header, then per image a 512-byte image header and the data), read through the family's
readers and the typed raw reader; files written by the family's writers read back by the readers
and by the generator's own reader; hostile headers refused with a clear message."""
import struct
import subprocess
from pathlib import Path

import numpy as np
import pytest

from fam15a_util import family, run

DTYPES = {0: "u1", 6: "u1", 1: "i2", 7: "i2", 20: "i2", 2: "i4", 21: "i4", 9: "f4"}


# ---- generator and reader ------------------------------------------------------------------------

def image_header(order, nx, ny, nz, mode, **f):
    """A PIF image header: integer words by byte offset, then title, time, image number."""
    words = [0] * 29
    words[0], words[1], words[2], words[3] = nx, ny, nz, mode
    words[9], words[10], words[11] = nx, ny, nz
    words[18], words[19], words[20] = 1, 2, 3
    for offset, value in f.get("words", {}).items():
        words[offset // 4] = value
    h = bytearray(512)
    struct.pack_into(order + "29i", h, 0, *words)
    title = f.get("title", b"")
    h[116:116 + len(title)] = title
    return bytes(h)


def pif_file(path, images, mode=9, order="<", scale=b"   1.0000000    ", nimages=None, same=1,
             file_sizes=None, headers=None, truncate=None):
    """images: a list of arrays (ny, nx) or one array (nz, ny, nx) for a volume."""
    volume = len(images) == 1 and images[0].ndim == 3
    first = images[0]
    nz, ny, nx = first.shape if volume else (1,) + first.shape
    h = bytearray(512)
    h[0:8] = bytes([8, 0, 0, 0, 8, 0, 0, 0]) if order == "<" else bytes([0, 0, 0, 8, 0, 0, 0, 8])
    h[8:24] = scale.ljust(16)[:16]
    struct.pack_into(order + "ii", h, 24, len(images) if nimages is None else nimages, 0 if order == "<" else 1)
    h[32:44] = b"pytest/gen  "
    fs = file_sizes or (nx, ny, nz)
    struct.pack_into(order + "5i", h, 64, same, fs[0], fs[1], fs[2], mode)
    body = bytes(h)
    for k, img in enumerate(images):
        extra = (headers or [{}] * len(images))[k] if headers else {}
        body += image_header(order, nx, ny, nz, extra.pop("mode", mode), **extra)
        body += np.ascontiguousarray(img).astype(np.dtype(DTYPES[mode]).newbyteorder(order)).tobytes()
    if truncate:
        body = body[:truncate]
    Path(path).write_bytes(body)


def read_pif(path):
    """The generator's reader: file header fields, image headers, data (native order)."""
    raw = Path(path).read_bytes()
    order = ">" if struct.unpack_from("<i", raw, 28)[0] != 0 else "<"
    fh = {"id": raw[0:8], "scale": raw[8:24], "program": raw[32:64]}
    fh["nimages"], fh["order"] = struct.unpack_from(order + "ii", raw, 24)
    fh["same"], fh["nx"], fh["ny"], fh["nz"], fh["mode"] = struct.unpack_from(order + "5i", raw, 64)
    images, at = [], 512
    count = 1 if fh["nz"] > 1 else fh["nimages"]
    for _ in range(count):
        w = struct.unpack_from(order + "29i", raw, at)
        ih = {"words": w, "title": raw[at + 116:at + 196], "time": raw[at + 196:at + 228],
              "imagenum": raw[at + 228:at + 244], "scan": raw[at + 244:at + 252], "rest": raw[at + 252:at + 512]}
        nx, ny, nz, mode = w[0], w[1], w[2], w[3]
        dt = np.dtype(DTYPES[mode]).newbyteorder(order)
        n = nx * ny * max(nz, 1)
        data = np.frombuffer(raw, dt, n, at + 512).astype("f8")
        images.append((ih, data))
        at += 512 + n * dt.itemsize
    assert at == len(raw)
    return fh, images


# ---- driver --------------------------------------------------------------------------------------

def fields(stdout):
    """The key=value lines of the file, then one dict per further image ("image=" lines)."""
    parts = [{}]
    for line in stdout.split("\n"):
        if line.startswith("image="):
            parts.append({})
        if line.startswith("text="):
            parts[-1]["text"] = line[5:]
            continue
        if line.startswith(" ") or "=" not in line:
            continue
        for item in line.split(" "):
            if "=" in item:
                k, v = item.split("=", 1)
                parts[-1][k] = v
    return parts


def read(tmp, path, *opts):
    out = tmp / "data.f64"
    r = run(["read", "PIF", path, out] + list(opts), tmp)
    data = np.fromfile(out, "<f8") if out.exists() else None
    return r, fields(r.stdout), data


_, write = family("PIF")


# ---- import --------------------------------------------------------------------------------------

@pytest.mark.parametrize("mode,etype,unsigned,scaled", [
    (0, "PACK", "1", False), (6, "PACK", "1", False), (1, "INTG", "0", False), (9, "REAL", "0", False),
    (2, "LONG", "0", True), (21, "LONG", "0", True), (7, "INTG", "0", True), (20, "INTG", "0", True)])
@pytest.mark.parametrize("order", ["<", ">"])
def test_stack_by_mode_and_byte_order(tmp_path, mode, etype, unsigned, scaled, order):
    rng = np.random.default_rng(mode)
    dt = np.dtype(DTYPES[mode])
    lo, hi = (np.iinfo(dt).min, np.iinfo(dt).max) if dt.kind in "iu" else (-1e3, 1e3)
    imgs = [rng.uniform(lo, hi, (3, 5)).astype(dt) for _ in range(3)]
    words = {48: 20, 52: 9, 56: 1, 60: 80, 64: 70, 68: 60, 84: -4, 88: 40, 92: 7, 96: 3, 100: 0,
             24: 11, 28: 12, 32: 13, 108: 5, 112: -6}
    headers = [{"words": dict(words), "title": b"  first\x01title\x00\x00"}, {"words": {48: 0}}, {"words": {48: 0}}]
    path = tmp_path / "s.pif"
    pif_file(path, imgs, mode=mode, order=order, scale=b"0.5", headers=headers)
    r, f, data = read(tmp_path, path)
    assert r.status == 0, r.stdout
    s = 0.5 if scaled else 1.0
    head = f[0]
    assert (head["type"], head["unsigned"], head["hlen"], head["llen"]) == (etype, unsigned, "512", "512")
    assert head["cpu"] == ("67372036" if order == ">" else "33686018")
    assert (head["IXLP"], head["IYLP"], head["IZLP"], head["I4LP"], head["IFOL"]) == ("3", "5", "1", "3", "2")
    assert float(head["w260"]) == s and head["w287"] == "1"
    assert [float(head[k]) for k in ("DENSMIN", "DENSMAX", "AVDENS", "SIGMA")] == [-4 * s, 40 * s, 7 * s, 3 * s]
    # the suite's order: rows before columns, beta before alpha
    assert [float(head["w%d" % w]) for w in (295, 294, 296, 298, 297, 299)] == [v * s for v in (20, 9, 1, 80, 70, 60)]
    assert (head["w289"], head["w288"], head["w290"], head["w300"], head["w301"], head["w302"]) == \
        ("11", "12", "13", "1", "2", "3")
    assert (float(head["w308"]), float(head["w307"])) == (5 * s, -6 * s)
    assert float(head["PIXSIZE"]) == 20 / 5  # cell length along the columns over the pixels of a line
    assert head["text"] == "first title"
    assert f[1]["PIXSIZE"] == f[2]["PIXSIZE"] == "4"  # no cell length: the previous image's
    expected = np.concatenate([i.astype("f8").ravel() for i in imgs]) * s
    np.testing.assert_allclose(data, expected, rtol=1e-6 if mode == 9 else 0)
    assert " Header info from PIF file" not in r.stdout and " HEADER info from PIF file" in r.stdout
    assert " Number of pixels per line   : 5" in r.stdout and " Number of images            : 3" in r.stdout


def test_volume_ignores_image_count_and_takes_pixel_size_given(tmp_path):
    vol = np.arange(4 * 6 * 7, dtype="f4").reshape(4, 6, 7)
    path = tmp_path / "v.pif"
    pif_file(path, [vol], mode=9, nimages=9)
    r, f, data = read(tmp_path, path, "--pix", "2.5")
    assert r.status == 0, r.stdout
    assert (f[0]["IZLP"], f[0]["IFOL"], f[0]["I4LP"], f[0]["IXLP"], f[0]["IYLP"]) == ("4", "3", "1", "6", "7")
    assert f[0]["PIXSIZE"] == "2.5"
    assert " Number of sections          : 4" in r.stdout
    np.testing.assert_array_equal(data, vol.ravel())


# ---- export --------------------------------------------------------------------------------------

def test_written_stack_read_by_generator_and_reader(tmp_path):
    rng = np.random.default_rng(5)
    vals = rng.integers(-3000, 3000, 2 * 4 * 6).astype("f8")
    path = tmp_path / "w.pif"
    r = write(tmp_path, path, "INTG", vals, IXLP=4, IYLP=6, IZLP=1, I4LP=2, IFOL=1, MIDENT=123,
              DENSMIN=-2999.5, DENSMAX=2.5, AVDENS=-0.4, SIGMA=1.6, text="   a PIF stack",
              i287=1, i289=7, i288=8, i290=9, r295=10.6, r294=-10.6, r296=2.5, r298=89.5, r297=60.4, r299=120.2,
              i300=2, i301=1, i302=3, i306=5, r308=-2.5, r307=2.6)
    assert r.status == 0, r.stdout
    fh, images = read_pif(path)
    assert fh["id"] == bytes([8, 0, 0, 0, 8, 0, 0, 0]) and fh["scale"] == b"   1.0000000    "
    assert (fh["nimages"], fh["order"], fh["same"], fh["nx"], fh["ny"], fh["nz"], fh["mode"]) == (2, 0, 1, 6, 4, 1, 1)
    assert fh["program"] == b"KORVEX/fx2fx" + b" " * 20
    assert len(images) == 2
    w = images[0][0]["words"]
    assert w[:6] == (6, 4, 1, 1, 0, 0) and w[6:12] == (7, 8, 9, 6, 4, 1)
    # cell lengths, angles (alpha in its own word) and both origins rounded to the nearest
    assert w[12:18] == (11, -11, 3, 90, 60, 120)
    assert w[18:21] == (2, 1, 3)
    assert w[21:25] == (-3000, 3, 0, 2)
    assert w[25:29] == (5, 0, -3, 3)
    ih = images[0][0]
    assert ih["title"] == b"a PIF stack".ljust(80) and ih["imagenum"] == b"123" + b" " * 13
    assert ih["scan"] == b" " * 8 and ih["rest"] == bytes(260)
    assert ih["time"][2:3] == b"-" and ih["time"][12:13] == b":" and ih["time"][18:] == b" " * 14
    np.testing.assert_array_equal(np.concatenate([d for _, d in images]), vals)
    r, f, data = read(tmp_path, path)
    assert r.status == 0 and (f[0]["I4LP"], f[0]["IFOL"], f[0]["MIDENT"]) == ("2", "1", "0")
    np.testing.assert_array_equal(data, vals)


def test_written_volume_without_carried_values(tmp_path):
    vals = np.linspace(-1, 1, 3 * 4 * 5)
    path = tmp_path / "v.pif"
    r = write(tmp_path, path, "REAL", vals, IXLP=4, IYLP=5, IZLP=3, IFOL=2)
    assert r.status == 0, r.stdout
    fh, images = read_pif(path)
    assert (fh["nimages"], fh["nx"], fh["ny"], fh["nz"], fh["mode"]) == (1, 5, 4, 3, 9)
    w = images[0][0]["words"]
    assert w[18:21] == (1, 2, 3) and w[25] == 1
    np.testing.assert_allclose(images[0][1], vals, rtol=1e-6)


def test_pif_to_pif_keeps_alpha_and_beta(tmp_path):
    src, dst = tmp_path / "a.pif", tmp_path / "b.pif"
    img = np.arange(12, dtype="i2").reshape(3, 4)
    pif_file(src, [img], mode=1, headers=[{"words": {48: 40, 52: 30, 60: 80, 64: 70, 68: 100, 108: 3, 112: 4}}])
    r = run(["copy", "PIF", src, "PIF", dst, "INTG"], tmp_path)
    assert r.status == 0, r.stdout
    a, b = read_pif(src)[1][0], read_pif(dst)[1][0]
    assert a[0]["words"][12:18] == b[0]["words"][12:18] == (40, 30, 0, 80, 70, 100)
    assert b[0]["words"][27:29] == (3, 4)
    np.testing.assert_array_equal(b[1], img.ravel())


@pytest.mark.parametrize("etype,message", [
    ("DBLE", "**ERROR: Export image format not allowed: DBLE (PUT_HEADER_PIF)"),
    ("COMP", "**ERROR: Complex images cannot be converted (PUT_HEADER_PIF)"),
    ("XXXX", "**ERROR: Export image format not recognized: XXXX (PUT_HEADER_PIF)")])
def test_refused_export_types_write_nothing(tmp_path, etype, message):
    path = tmp_path / "x.pif"
    r = write(tmp_path, path, etype, [0.0] * 4, IXLP=2, IYLP=2, IZLP=1)
    assert r.status == 1 and message in r.stdout
    assert path.stat().st_size == 0


# ---- hostile files -------------------------------------------------------------------------------

def hostile(tmp):
    img = np.zeros((4, 4), "f4")
    return {
        "same-size flag": (dict(images=[img], same=0), "HYTPE = 0"),
        "scale text": (dict(images=[img], mode=7, scale=b"abc"),
                       "**ERROR: Real scale factor in PIF header is no number (GET_HEADER_PIF)"),
        "scale blank": (dict(images=[img], scale=b" " * 16), "Scale factor text = '                '"),
        "sizes differ": (dict(images=[img], file_sizes=(4, 5, 1)), "first local header found"),
        "huge sizes": (dict(images=[img], file_sizes=(2000000000, 3, 1),
                            headers=[{"words": {0: 2000000000, 4: 3}}]),
                       "shorter than its image header says"),
        "overflowing sizes": (dict(images=[img], file_sizes=(2000000000, 2000000000, 1),
                                   headers=[{"words": {0: 2000000000, 4: 2000000000}}]),
                              "Incorrect image size in PIF header"),
        "negative size": (dict(images=[img], file_sizes=(-4, 4, 1), headers=[{"words": {0: -4}}]),
                          "Incorrect image size in PIF header"),
        "count past end": (dict(images=[img], nimages=1000000), "Incorrect number of images in PIF header"),
        "negative count": (dict(images=[img], nimages=-2), "Incorrect number of images in PIF header"),
        "truncated": (dict(images=[img, img], truncate=512 + 512 + 64 + 30), "Incorrect number of images"),
        "short file": (dict(images=[img], truncate=600), "**ERROR: Cannot read PIF header (GET_HEADER_PIF)"),
        "complex": (dict(images=[img], headers=[{"mode": 3}]), "Complex images cannot be converted"),
        "structure factors": (dict(images=[img], headers=[{"mode": 31}]), "Structure factors cannot be converted"),
        "unknown mode": (dict(images=[img], headers=[{"mode": 55}]),
                         "**ERROR: PIF data format not recognized: 55 (GET_LOCAL_HEADER_PIF)"),
    }


@pytest.mark.parametrize("case", list(hostile(None)))
def test_hostile_headers_are_refused(tmp_path, case):
    kwargs, message = hostile(tmp_path)[case]
    path = tmp_path / "h.pif"
    images = kwargs.pop("images")
    pif_file(path, images, **kwargs)
    before = path.read_bytes()
    r, f, _ = read(tmp_path, path)
    assert r.status == 1, r.stdout
    assert message in r.stdout and "**ERROR" in r.stdout and "status=1" in r.stdout
    assert path.read_bytes() == before


def test_bad_image_header_further_in_the_stack(tmp_path):
    img = np.ones((2, 3), "i2")
    path = tmp_path / "s.pif"
    pif_file(path, [img, img, img], mode=1, headers=[{}, {}, {"words": {0: 99}}])
    r, f, _ = read(tmp_path, path, "--quiet")
    assert r.status == 1 and "local=3 ierr=1" in r.stdout
    assert "shorter than its image header says" in r.stdout
