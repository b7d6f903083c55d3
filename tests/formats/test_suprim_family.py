"""SUPRIM image files: fixtures made by a generator written from the published layout (a byte,
sizes, format, type, image type, four statistics, 32 registers, the record of programs, then the
data), in both IEEE byte orders, read through the family's reader and the typed raw reader; files
written by the family's writer read by the reader and by the generator's reader; hostile headers
refused with a clear message."""
import struct
from pathlib import Path

import numpy as np
import pytest

from fam15a_util import family, save

TYPES = {1: ("PACK", "1", "u1"), 2: ("REAL", "0", "f4"), 5: ("INTG", "0", "i2"), 7: ("LONG", "0", "i4")}
FORMAT = {"<": 0, ">": 4}  # the machine words the probe recognises: 0 little-endian, 4 big-endian


# ---- generator and reader ------------------------------------------------------------------------

def record(blocks, order):
    """blocks: lists of strings (bytes); each block is a count n and n + 2 strings; then 0."""
    out = b""
    for strings in blocks:
        out += struct.pack(order + "i", len(strings) - 2)
        for s in strings:
            out += struct.pack(order + "i", len(s)) + s
    return out + struct.pack(order + "i", 0)


def suprim_file(path, data, code, order="<", fmt=None, image_type=1, stats=(0, 0, 0, 0), reg12=None,
                blocks=((b"prog", b"arg one", b"arg two"),), raw_record=None, sizes=None, truncate=None):
    """data: (nz, ny, nx) or (ny, nx)."""
    shape = data.shape if data.ndim == 3 else (1,) + data.shape
    nz, ny, nx = shape
    h = bytearray(165)
    h[0:1] = b"C"
    nrow, ncol = sizes or (ny, nx)
    struct.pack_into(order + "5i", h, 1, nrow, ncol, FORMAT[order] if fmt is None else fmt, code, image_type)
    struct.pack_into(order + "4f", h, 21, *stats)
    regs = [0] * 32
    regs[11] = nz if reg12 is None else reg12
    struct.pack_into(order + "32i", h, 37, *regs)
    rec = raw_record if raw_record is not None else record(blocks, order)
    dt = np.dtype(TYPES[code][2] if code in TYPES else "u1").newbyteorder(order)
    body = bytes(h) + rec + np.ascontiguousarray(data).astype(dt).tobytes()
    save(path, body, truncate)
    return 165 + len(rec)


def read_suprim(path):
    raw = Path(path).read_bytes()
    order = "<"
    nrow, ncol, fmt, code, itype = struct.unpack_from(order + "5i", raw, 1)
    stats = struct.unpack_from(order + "4f", raw, 21)
    regs = struct.unpack_from(order + "32i", raw, 37)
    at, strings = 165, []
    while True:
        n = struct.unpack_from(order + "i", raw, at)[0]
        at += 4
        if n <= 0:
            break
        for _ in range(n + 2):
            length = struct.unpack_from(order + "i", raw, at)[0]
            strings.append(raw[at + 4:at + 4 + length])
            at += 4 + length
    dt = np.dtype(TYPES[code][2])
    data = np.frombuffer(raw, dt, offset=at)
    assert data.size == nrow * ncol * max(regs[11], 1)
    return {"first": raw[0:1], "nrow": nrow, "ncol": ncol, "format": fmt, "code": code, "image_type": itype,
            "stats": stats, "regs": regs, "strings": strings, "hlen": at}, data


# ---- driver --------------------------------------------------------------------------------------

read, write = family("SUPRIM")


# ---- import --------------------------------------------------------------------------------------

@pytest.mark.parametrize("code", list(TYPES))
@pytest.mark.parametrize("order", ["<", ">"])
def test_types_and_byte_orders(tmp_path, code, order):
    etype, unsigned, dtype = TYPES[code]
    dt = np.dtype(dtype)
    rng = np.random.default_rng(code)
    data = (rng.integers(np.iinfo(dt).min, np.iinfo(dt).max, (2, 3, 5), endpoint=True).astype(dt)
            if dt.kind in "iu" else rng.standard_normal((2, 3, 5)).astype(dt))
    path = tmp_path / "s.spm"
    hlen = suprim_file(path, data, code, order, stats=(-1.5, 8.25, 2.0, 0.75),
                       blocks=[(b"prog", b"arg one", b"arg two"), (b"more", b"x", b"y", b"z")])
    r, f, back = read(tmp_path, path)
    assert r.status == 0, r.stdout
    assert f["cpu"] == ("33686018" if order == "<" else "67372036")
    assert (f["type"], f["unsigned"], f["hlen"]) == (etype, unsigned, str(hlen))
    assert (f["IXLP"], f["IYLP"], f["IZLP"], f["I4LP"], f["IFOL"]) == ("3", "5", "2", "1", "1")
    assert [float(f[k]) for k in ("DENSMIN", "DENSMAX", "AVDENS", "SIGMA")] == [-1.5, 8.25, 2.0, 0.75]
    assert f["text"] == "progarg onearg twomorexyz"
    np.testing.assert_array_equal(back, data.astype("f8").ravel())
    assert " SUPRIM command line         : progarg onearg twomorexyz" in r.stdout
    assert " Number of pixels per line   : 5" in r.stdout


def test_format_word_two_reads_bytes_as_shorts(tmp_path):
    data = np.array([[1, -2, 300]], "i2")
    path = tmp_path / "s.spm"
    raw_header = suprim_file(path, np.zeros((1, 3), "u1"), 1)  # a PACK file ...
    raw = bytearray(path.read_bytes()[:raw_header]) + data.astype("<i2").tobytes()
    struct.pack_into("<i", raw, 9, 2)  # ... whose format word is 2
    path.write_bytes(bytes(raw))
    r, f, back = read(tmp_path, path)
    assert r.status == 0 and f["type"] == "INTG" and f["unsigned"] == "0", r.stdout
    np.testing.assert_array_equal(back, [1, -2, 300])


def test_long_string_and_no_register(tmp_path):
    data = np.arange(6, dtype="u1").reshape(2, 3)
    path = tmp_path / "s.spm"
    long = bytes(b"abcdefghij"[k % 10] for k in range(2000))
    hlen = suprim_file(path, data, 1, reg12=0, blocks=[(long, b"END", b"")])
    r, f, back = read(tmp_path, path)
    assert r.status == 0, r.stdout
    assert f["hlen"] == str(hlen) and f["IZLP"] == "1"
    assert f["text"] == long[:800].decode()  # the text is full; the reading goes on behind the string
    np.testing.assert_array_equal(back, data.ravel())


# ---- export --------------------------------------------------------------------------------------

@pytest.mark.parametrize("etype,code", [("PACK", 1), ("REAL", 2), ("INTG", 5), ("LONG", 7)])
def test_written_file(tmp_path, etype, code):
    vals = np.arange(3 * 4 * 6) % 97.0
    path = tmp_path / "w.spm"
    r = write(tmp_path, path, etype, vals, IXLP=4, IYLP=6, IZLP=3, IFOL=2, DENSMIN=0, DENSMAX=96, AVDENS=40.5,
              SIGMA=25.25)
    assert r.status == 0, r.stdout
    h, data = read_suprim(path)
    # the lines in the first size word, the pixels per line in the second, as the reader takes them
    assert (h["first"], h["nrow"], h["ncol"], h["format"], h["code"], h["image_type"]) == (b"C", 4, 6, 0, code, 1)
    assert h["stats"] == (0, 96, 40.5, 25.25)
    assert h["regs"][11] == 3 and sum(h["regs"]) == 3
    assert h["hlen"] == 209 and h["strings"][0] == b"fx2fx" and h["strings"][2] == b""
    stamp = h["strings"][1]
    assert len(stamp) == 19 and stamp[2:3] == b"-" and stamp[10:11] == b" " and stamp[13:14] == b":"
    np.testing.assert_array_equal(data, vals)
    r, f, back = read(tmp_path, path)
    assert (f["IXLP"], f["IYLP"], f["IZLP"], f["hlen"]) == ("4", "6", "3", "209")
    assert f["text"] == "fx2fx" + stamp.decode()
    np.testing.assert_array_equal(back, vals)


@pytest.mark.parametrize("etype,message", [
    ("DBLE", "**ERROR: Export image format not allowed: DBLE (PUT_HEADER_SUPRIM)"),
    ("COMP", "**ERROR: Complex images cannot be converted (PUT_HEADER_SUPRIM)"),
    ("ABCD", "**ERROR: Export image format not recognized: ABCD (PUT_HEADER_SUPRIM)")])
def test_refused_export_types(tmp_path, etype, message):
    path = tmp_path / "x.spm"
    r = write(tmp_path, path, etype, [0.0] * 4, IXLP=2, IYLP=2, IZLP=1)
    assert r.status == 1 and message in r.stdout
    assert path.stat().st_size == 0


# ---- hostile files -------------------------------------------------------------------------------

LE = "<"
HOSTILE = {
    "image type": (dict(image_type=2), "**ERROR: SUPRIM image type not implemented: 2"),
    "complex": (dict(code=3), "**ERROR: Complex SUPRIM images cannot be converted (GET_HEADER_SUPRIM)"),
    "rlc": (dict(code=4), "**ERROR: SUPRIM RLC_DATA format is not supported (GET_HEADER_SUPRIM)"),
    "rgb": (dict(code=6), "**ERROR: SUPRIM RGB format is not supported (GET_HEADER_SUPRIM)"),
    "double": (dict(code=8), "**ERROR: SUPRIM double format is not supported (GET_HEADER_SUPRIM)"),
    "unknown": (dict(code=99), "**ERROR: SUPRIM data format not recognized: 99 (GET_HEADER_SUPRIM)"),
    "negative string": (dict(raw_record=struct.pack("<4i", 1, -5, 0, 0)), "String length = -5"),
    "string past end": (dict(raw_record=struct.pack("<2i", 1, 1 << 30)), "Incorrect record of programs"),
    "huge count": (dict(raw_record=struct.pack("<2i", 2 ** 31 - 1, 0)), "Count = 2147483647"),
    "no closing count": (dict(raw_record=struct.pack("<i", 1) + struct.pack("<i", 2) + b"ab", truncate=165 + 10),
                         "**ERROR: Cannot read SUPRIM header (GET_HEADER_SUPRIM)"),
    "huge sizes": (dict(sizes=(2 ** 31 - 1, 2 ** 31 - 1), reg12=2 ** 31 - 1), "Incorrect image size in SUPRIM header"),
    "negative size": (dict(sizes=(-3, 4)), "Incorrect image size in SUPRIM header"),
    "data past end": (dict(sizes=(4000, 4000)), "SUPRIM file is shorter than its header says"),
    "truncated": (dict(truncate=60), "**ERROR: Cannot read SUPRIM header (GET_HEADER_SUPRIM)"),
}


@pytest.mark.parametrize("case", list(HOSTILE))
def test_hostile_headers_are_refused(tmp_path, case):
    kwargs, message = dict(HOSTILE[case][0]), HOSTILE[case][1]
    code = kwargs.pop("code", 1)
    path = tmp_path / "h.spm"
    suprim_file(path, np.zeros((3, 4), "u1"), code, **kwargs)
    before = path.read_bytes()
    r, f, _ = read(tmp_path, path)
    assert r.status == 1, r.stdout
    assert message in r.stdout and "status=1" in r.stdout
    assert path.read_bytes() == before
