"""MDPP image files: fixtures made by a generator written from the published layout (2048-byte
header, then the data), in both IEEE byte orders, read through the family's reader and the typed
raw reader; files written by the family's writer read by the reader and by the generator's
reader; hostile headers refused with a clear message."""
import struct
from pathlib import Path

import numpy as np
import pytest

from fam15a_util import family, save

TYPES = {0: ("REAL", "0", "f4"), 1: ("INTG", "0", "i2"), 2: ("PACK", "1", "u1")}
MACHINE = {"<": b"210 ", ">": b"221 "}


# ---- generator and reader ------------------------------------------------------------------------

def mdpp_file(path, data, code, order="<", text=b"sixteen chars...", text2=b"abcd", date=b"01-02-2024",
              stats=None, xyz=None, words=None, truncate=None):
    """data: (nz, ny, nx) or (ny, nx); a REAL single image is written the old way (z size 0)."""
    shape = data.shape if data.ndim == 3 else (1,) + data.shape
    nz, ny, nx = shape
    h = bytearray(2048)
    h[0:16] = text.ljust(16)[:16]
    h[16:24] = date[:8]
    h[24:28] = text2.ljust(4)[:4]
    per_word = {0: 1, 1: 2, 2: 4}.get(code, 1)
    w = [nx // per_word, 0, ny * nz, 0, 0, code, 0, 0]
    for k, v in (words or {}).items():
        w[k] = v
    struct.pack_into(order + "8i", h, 28, *w)
    h[60:62] = date[8:10]
    if xyz is None:
        xyz = (0, 0, 0) if (code == 0 and nz == 1 and data.ndim == 2) else (nx, ny, nz)
    struct.pack_into(order + "3i", h, 62, *xyz)
    struct.pack_into(order + "3f", h, 74, 1, 1, 1)
    h[86:90] = MACHINE[order]
    struct.pack_into(order + "i", h, 90, -1 if stats else 0)
    struct.pack_into(order + "3f", h, 94, *(stats or (0, 0, 0)))
    dt = np.dtype(TYPES[code][2] if code in TYPES else "f4").newbyteorder(order)
    body = bytes(h) + np.ascontiguousarray(data).astype(dt).tobytes()
    save(path, body, truncate)


def read_mdpp(path):
    raw = Path(path).read_bytes()
    order = "<" if raw[86:89] == b"210" else ">"
    w = struct.unpack_from(order + "8i", raw, 28)
    xyz = struct.unpack_from(order + "3i", raw, 62)
    h = {"order": order, "text": raw[0:16] + raw[24:28], "date": raw[16:24] + raw[60:62], "words": w, "xyz": xyz,
         "ones": struct.unpack_from(order + "3f", raw, 74), "machine": raw[86:90],
         "flag": struct.unpack_from(order + "i", raw, 90)[0], "stats": struct.unpack_from(order + "3f", raw, 94),
         "zeros": struct.unpack_from(order + "3f", raw, 106), "maptype": raw[118:122], "rest": raw[122:2048]}
    dt = np.dtype(TYPES[w[5]][2]).newbyteorder(order)
    return h, np.frombuffer(raw, dt, offset=2048)


# ---- driver --------------------------------------------------------------------------------------

read, write = family("MDPP")


# ---- import --------------------------------------------------------------------------------------

@pytest.mark.parametrize("code", list(TYPES))
@pytest.mark.parametrize("order", ["<", ">"])
@pytest.mark.parametrize("volume", [False, True])
def test_types_orders_and_shapes(tmp_path, code, order, volume):
    etype, unsigned, dtype = TYPES[code]
    rng = np.random.default_rng(code)
    shape = (3, 4, 8) if volume else (4, 8)
    dt = np.dtype(dtype)
    data = (rng.integers(np.iinfo(dt).min, np.iinfo(dt).max, shape, endpoint=True).astype(dt) if dt.kind in "iu"
            else rng.standard_normal(shape).astype(dt))
    path = tmp_path / "m.bmd"
    mdpp_file(path, data, code, order, stats=(9.5, -2.25, 1.5))
    r, f, back = read(tmp_path, path)
    assert r.status == 0, r.stdout
    assert f["cpu"] == ("33686018" if order == "<" else "67372036")
    assert (f["type"], f["unsigned"], f["hlen"]) == (etype, unsigned, "2048")
    nz = "3" if volume else "1"
    assert (f["IXLP"], f["IYLP"], f["IZLP"], f["I4LP"], f["IFOL"]) == ("4", "8", nz, "1", str(int(nz) - 1))
    assert [float(f[k]) for k in ("DENSMAX", "DENSMIN", "AVDENS", "SIGMA")] == [9.5, -2.25, 1.5, 0.0]
    assert f["text"] == "sixteen chars...abcd01-02-2024"
    np.testing.assert_array_equal(back, data.astype("f8").ravel())
    machine = "UNIX MDPP (LINUX/DEC)" if order == "<" else "UNIX MDPP (SGI/SUN)"
    assert " Type                        : " + machine in r.stdout
    assert " MDPP header text            : sixteen chars...abcd01-02-2024" in r.stdout


def test_statistics_flag_even_gives_zero_statistics(tmp_path):
    path = tmp_path / "m.bmd"
    mdpp_file(path, np.zeros((2, 2), "f4"), 0)
    raw = bytearray(path.read_bytes())
    struct.pack_into("<i3f", raw, 90, 2, 5.0, 6.0, 7.0)  # even flag: the values are not read
    path.write_bytes(bytes(raw))
    r, f, _ = read(tmp_path, path)
    assert r.status == 0 and [f[k] for k in ("DENSMAX", "DENSMIN", "AVDENS")] == ["0", "0", "0"]


# ---- export --------------------------------------------------------------------------------------

def test_single_real_image(tmp_path):
    vals = np.linspace(-3, 3, 100 * 64)
    path = tmp_path / "r.bmd"
    r = write(tmp_path, path, "REAL", vals, IXLP=100, IYLP=64, IZLP=1, IFOL=0, AVDENS=0.5, DENSMIN=-3, DENSMAX=3,
              text="eight ch")
    assert r.status == 0, r.stdout
    h, data = read_mdpp(path)
    assert h["words"] == (64, 0, 100, 0, 0, 0, 0, 0) and h["xyz"] == (0, 0, 0)
    assert h["ones"] == (1, 1, 1) and h["machine"] == b"210 " and h["flag"] == -1
    assert h["stats"] == (3.0, -3.0, 0.5) and h["zeros"] == (0, 0, 0)
    assert h["maptype"] == b"    " and h["rest"] == bytes(1926)
    assert h["text"] == b"eight ch" + b" " * 12 and h["date"][2:3] == b"-"
    np.testing.assert_allclose(data, vals, rtol=1e-6)
    r, f, back = read(tmp_path, path)
    assert (f["IXLP"], f["IYLP"], f["IZLP"]) == ("100", "64", "1")
    assert f["text"] == "eight ch" + " " * 12 + h["date"].decode()
    np.testing.assert_allclose(back, vals, rtol=1e-6)


@pytest.mark.parametrize("etype,code,per_word", [("PACK", 2, 4), ("INTG", 1, 2), ("REAL", 0, 1)])
def test_volume(tmp_path, etype, code, per_word):
    vals = np.arange(5 * 6 * 8) % 200.0
    path = tmp_path / "v.bmd"
    r = write(tmp_path, path, etype, vals, IXLP=6, IYLP=8, IZLP=5, IFOL=4)
    assert r.status == 0, r.stdout
    h, data = read_mdpp(path)
    assert h["words"][0] == 8 // per_word and h["words"][2] == 30 and h["words"][5] == code
    assert h["xyz"] == (8, 6, 5) and h["flag"] == 0 and h["stats"] == (0, 0, 0)
    np.testing.assert_array_equal(data, vals)
    r, f, back = read(tmp_path, path)
    assert (f["IXLP"], f["IYLP"], f["IZLP"], f["IFOL"]) == ("6", "8", "5", "4")
    np.testing.assert_array_equal(back, vals)


def test_sections_at_most_the_locations(tmp_path):
    path = tmp_path / "v.bmd"
    assert write(tmp_path, path, "INTG", np.zeros(2 * 3 * 2), IXLP=2, IYLP=3, IZLP=9, IFOL=1).status == 0
    assert read_mdpp(path)[0]["xyz"] == (3, 2, 2)


@pytest.mark.parametrize("etype,message", [
    ("LONG", "**ERROR: Export image format not allowed: LONG (PUT_HEADER_MDPP)"),
    ("DBLE", "**ERROR: Export image format not allowed: DBLE (PUT_HEADER_MDPP)"),
    ("COMP", "**ERROR: Complex images cannot be converted (PUT_HEADER_MDPP)"),
    ("ABCD", "**ERROR: Export image format not recognized: ABCD (PUT_HEADER_MDPP)")])
def test_refused_export_types(tmp_path, etype, message):
    path = tmp_path / "x.bmd"
    r = write(tmp_path, path, etype, [0.0] * 4, IXLP=2, IYLP=2, IZLP=1)
    assert r.status == 1 and message in r.stdout
    assert path.stat().st_size == 0


# ---- hostile files -------------------------------------------------------------------------------

HOSTILE = {
    "unknown type": (dict(code=3), "**ERROR: MDPP data format not recognized: 3 (GET_HEADER_MDPP)"),
    "negative type": (dict(code=-1), "MDPP data format not recognized: -1"),
    "huge sizes": (dict(xyz=(2000000000, 2000000000, 2000000000)), "Incorrect image size in MDPP header"),
    "negative size": (dict(xyz=(8, -4, 1)), "Incorrect image size in MDPP header"),
    "data past end": (dict(xyz=(8, 4, 100000)), "MDPP file is shorter than its header says"),
    "old form past end": (dict(real_single=True, words={2: 1000000}), "MDPP file is shorter than its header says"),
    "truncated data": (dict(truncate=2048 + 10), "MDPP file is shorter than its header says"),
    "truncated header": (dict(truncate=1000), "**ERROR: Cannot read MDPP header (GET_HEADER_MDPP)"),
}


@pytest.mark.parametrize("case", list(HOSTILE))
def test_hostile_headers_are_refused(tmp_path, case):
    kwargs, message = dict(HOSTILE[case][0]), HOSTILE[case][1]
    code = kwargs.pop("code", 1)
    data = np.zeros((4, 8), "f4" if kwargs.pop("real_single", False) else "i2")
    if data.dtype == np.float32:
        code = 0
    path = tmp_path / "h.bmd"
    mdpp_file(path, data, code, **kwargs)
    before = path.read_bytes()
    r, f, _ = read(tmp_path, path)
    assert r.status == 1, r.stdout
    assert message in r.stdout and "status=1" in r.stdout
    assert path.read_bytes() == before
