"""PROTOMO image files: fixtures made by a generator written from the published layout (64-byte
header, one 16-byte record per dimension, slowest first, then the data), in both byte orders, read
through the family's reader and the typed raw reader; files written by the family's writer read by
the reader and by the generator's reader; hostile headers refused with a clear message."""
import struct
from pathlib import Path

import numpy as np
import pytest

from fam15a_util import family

CODES = {2: ("PACK", "1", "u1"), 14: ("PACK", "0", "i1"), 3: ("INTG", "0", "i2"), 15: ("INTG", "1", "u2"),
         4: ("LONG", "0", "i4"), 16: ("LONG", "1", "u4"), 18: ("LRGE", "0", "i8"), 17: ("LRGE", "1", "u8"),
         5: ("REAL", "0", "f4"), 20: ("DBLE", "1", "f8")}


# ---- generator and reader ------------------------------------------------------------------------

def protomo_file(path, data, code, order="<", dims=None, d=None, hlen=None, version=b"1080",
                 date=b"20240131235958xx", truncate=None, esize=None):
    """data: an array shaped slowest first; dims: sizes fastest first (default the array's)."""
    sizes = dims if dims is not None else list(reversed(data.shape))
    nd = len(sizes) if d is None else d
    h = bytearray(64)
    h[0:4] = b"3I\x00P" if order == "<" else b"I3P\x00"
    h[4:8] = version
    dt = np.dtype(CODES[code][2]) if code in CODES else np.dtype("u1")
    length = 64 + 16 * len(sizes) if hlen is None else hlen
    struct.pack_into(order + "4h", h, 16, 0, code, dt.itemsize if esize is None else esize, nd)
    struct.pack_into(order + "iI", h, 24, length, 0)
    h[32:48] = date
    h[48:64] = date
    recs = b""
    for s in reversed(sizes):
        recs += struct.pack(order + "iiII", 1, min(s, 2 ** 31 - 1), s, 0)
    body = bytes(h) + recs
    if length <= 4096:
        body = body.ljust(length, b"\x00")  # a header length past the file is left as it is
    body += np.ascontiguousarray(data).astype(dt.newbyteorder(order)).tobytes()
    if truncate:
        body = body[:truncate]
    Path(path).write_bytes(body)


def read_protomo(path):
    raw = Path(path).read_bytes()
    order = "<" if raw[0:4] == b"3I\x00P" else ">"
    _, code, esize, d = struct.unpack_from(order + "4H", raw, 16)
    hlen, zero = struct.unpack_from(order + "II", raw, 24)
    recs = [struct.unpack_from(order + "iiII", raw, 64 + 16 * k) for k in range(d)]
    dt = np.dtype(CODES[code][2]).newbyteorder(order)
    shape = [r[2] for r in recs]
    data = np.frombuffer(raw, dt, int(np.prod(shape)), hlen)
    assert hlen + data.nbytes == len(raw)
    return {"order": order, "version": raw[4:8], "code": code, "esize": esize, "d": d, "hlen": hlen,
            "zero": zero, "created": raw[32:48], "modified": raw[48:64], "records": recs}, data.reshape(shape)


# ---- driver --------------------------------------------------------------------------------------

read, write = family("PROTOMO")


# ---- import --------------------------------------------------------------------------------------

@pytest.mark.parametrize("code", list(CODES))
@pytest.mark.parametrize("order", ["<", ">"])
def test_types_and_byte_orders(tmp_path, code, order):
    etype, unsigned, dtype = CODES[code]
    dt = np.dtype(dtype)
    rng = np.random.default_rng(code)
    if dt.kind in "iu":
        info = np.iinfo(dt)
        lo, hi = max(info.min, -2 ** 40), min(info.max, 2 ** 40)
        data = rng.integers(lo, hi, (3, 5), endpoint=True).astype(dt)
        data.flat[0], data.flat[1] = lo, hi
    else:
        data = rng.standard_normal((3, 5)).astype(dt)
    path = tmp_path / "p.img"
    protomo_file(path, data, code, order)
    r, f, back = read(tmp_path, path)
    assert r.status == 0, r.stdout
    assert f["cpu"] == ("33686018" if order == "<" else "67372036")
    assert (f["type"], f["unsigned"], f["hlen"]) == (etype, unsigned, "96")
    assert (f["IXLP"], f["IYLP"], f["IZLP"], f["I4LP"], f["IFOL"]) == ("3", "5", "1", "1", "0")
    np.testing.assert_array_equal(back, data.astype("f8").ravel())
    endian = "little" if order == "<" else "big"
    assert " File version                : FFF 1.8 (%s endian)" % endian in r.stdout
    assert " Creation date               : 2024.01.31 23:59:58 " in r.stdout
    assert " Protomo data format         : %d-byte %s" % (dt.itemsize, etype) in r.stdout


@pytest.mark.parametrize("shape,izlp,i4lp", [((4, 3, 5), "4", "1"), ((2, 3, 2, 4), "3", "2"), ((6,), "1", "1")])
def test_dimensions(tmp_path, shape, izlp, i4lp):
    data = np.arange(np.prod(shape), dtype="f4").reshape(shape)
    path = tmp_path / "v.img"
    protomo_file(path, data, 5)
    r, f, back = read(tmp_path, path)
    assert r.status == 0, r.stdout
    ixlp = "1" if len(shape) == 1 else str(shape[-2])  # one dimension: a single line
    assert (f["IXLP"], f["IYLP"], f["IZLP"], f["I4LP"]) == (ixlp, str(shape[-1]), izlp, i4lp)
    assert f["IFOL"] == str(int(izlp) * int(i4lp) - 1)
    np.testing.assert_array_equal(back, data.ravel())


# ---- export --------------------------------------------------------------------------------------

@pytest.mark.parametrize("keys,d,records", [
    (dict(IXLP=100, IYLP=200, IZLP=1, I4LP=1, IFOL=0), 2, [(1, 100, 100, 200), (1, 200, 200, 1)]),
    (dict(IXLP=1, IYLP=7, IZLP=1, I4LP=1, IFOL=0), 1, [(1, 7, 7, 1)]),
    (dict(IXLP=3, IYLP=4, IZLP=5, I4LP=1, IFOL=4), 3, [(1, 5, 5, 60), (1, 3, 3, 4), (1, 4, 4, 1)]),
    (dict(IXLP=3, IYLP=4, IZLP=2, I4LP=3, IFOL=5), 4,
     [(1, 3, 3, 72), (1, 2, 2, 24), (1, 3, 3, 4), (1, 4, 4, 1)]),
    # a stack of single-section images keeps its images as the fourth dimension
    (dict(IXLP=3, IYLP=4, IZLP=1, I4LP=6, IFOL=5), 4,
     [(1, 6, 6, 72), (1, 1, 1, 12), (1, 3, 3, 4), (1, 4, 4, 1)]),
    (dict(IXLP=3, IYLP=4, IZLP=1, I4LP=1, IFOL=5), 4,
     [(1, 6, 6, 72), (1, 1, 1, 12), (1, 3, 3, 4), (1, 4, 4, 1)]),
])
def test_written_files(tmp_path, keys, d, records):
    n = keys["IXLP"] * keys["IYLP"] * max(keys["IZLP"], 1) * max(keys["I4LP"], keys["IFOL"] + 1 if keys["IZLP"] == 1 else 1)
    vals = np.arange(n) % 251 - 100.0
    path = tmp_path / "w.img"
    r = write(tmp_path, path, "INTG", vals, **keys)
    assert r.status == 0, r.stdout
    h, data = read_protomo(path)
    assert (h["order"], h["version"], h["code"], h["esize"], h["d"], h["hlen"], h["zero"]) == \
        ("<", b"1080", 3, 2, d, 64 + 16 * d, 0)
    assert h["records"] == records
    assert h["created"] == h["modified"] and h["created"][:14].isdigit() and h["created"][14:] == b"00"
    np.testing.assert_array_equal(data.ravel(), vals)
    r, f, back = read(tmp_path, path)
    assert r.status == 0, r.stdout
    assert (f["IXLP"], f["IYLP"]) == (str(keys["IXLP"]), str(keys["IYLP"]))
    if keys["IZLP"] == 1 and d == 4:
        assert (f["IZLP"], f["I4LP"], f["IFOL"]) == ("1", "6", "5")  # the same stack
    np.testing.assert_array_equal(back, vals)


@pytest.mark.parametrize("etype,code,dtype", [("PACK", 2, "u1"), ("LONG", 4, "i4"), ("REAL", 5, "f4")])
def test_written_types(tmp_path, etype, code, dtype):
    vals = np.array([0, 1, 2, 250, 3, 7], "f8")
    path = tmp_path / "t.img"
    assert write(tmp_path, path, etype, vals, IXLP=2, IYLP=3, IZLP=1, IFOL=0).status == 0
    h, data = read_protomo(path)
    assert h["code"] == code and data.dtype.itemsize == np.dtype(dtype).itemsize
    np.testing.assert_array_equal(data.ravel(), vals)


@pytest.mark.parametrize("etype,message", [
    ("DBLE", "**ERROR: Export image format not allowed: DBLE (PUT_HEADER_PROTOMO)"),
    ("LRGE", "**ERROR: Export image format not allowed: LRGE (PUT_HEADER_PROTOMO)"),
    ("COMP", "**ERROR: Complex images cannot be converted"),
    ("ABCD", "**ERROR: Export image format not recognized: ABCD (PUT_HEADER_PROTOMO)")])
def test_refused_export_types(tmp_path, etype, message):
    path = tmp_path / "x.img"
    r = write(tmp_path, path, etype, [0.0] * 4, IXLP=2, IYLP=2, IZLP=1)
    assert r.status == 1 and message in r.stdout
    assert path.stat().st_size == 0


# ---- hostile files -------------------------------------------------------------------------------

HOSTILE = {
    "no dimensions": (dict(d=0), "Incorrect number of dimensions in PROTOMO header"),
    "five dimensions": (dict(d=5), "Dimensions = 5"),
    "negative dimensions": (dict(d=-1), "Incorrect number of dimensions"),
    "header too short": (dict(hlen=70), "Incorrect header length in PROTOMO header"),
    "header past end": (dict(hlen=1 << 30), "Incorrect header length"),
    "zero size": (dict(dims=[0, 3]), "Incorrect image size in PROTOMO header"),
    "huge sizes": (dict(dims=[4000000000, 4000000000]), "Incorrect image size"),
    "data past end": (dict(dims=[60000, 60000]), "PROTOMO file is shorter than its header says"),
    "truncated data": (dict(truncate=96 + 20), "PROTOMO file is shorter than its header says"),
    "truncated header": (dict(truncate=40), "**ERROR: Cannot read PROTOMO header (GET_HEADER_PROTOMO)"),
    "complex": (dict(code=6), "**ERROR: Complex PROTOMO images cannot be converted (GET_HEADER_PROTOMO)"),
    "double complex": (dict(code=22), "Double complex PROTOMO images cannot be converted"),
    "unknown": (dict(code=99), "**ERROR: Unknown PROTOMO data type found = 99 (GET_HEADER_PROTOMO)"),
}


@pytest.mark.parametrize("case", list(HOSTILE))
def test_hostile_headers_are_refused(tmp_path, case):
    kwargs, message = dict(HOSTILE[case][0]), HOSTILE[case][1]
    code = kwargs.pop("code", 5)
    data = np.zeros((3, 4), "f4")
    path = tmp_path / "h.img"
    protomo_file(path, data, code, **kwargs)
    before = path.read_bytes()
    r, f, _ = read(tmp_path, path)
    assert r.status == 1, r.stdout
    assert message in r.stdout and "status=1" in r.stdout
    assert path.read_bytes() == before
