"""Image data and headers written and read by the library, checked against numpy and the
independent pair oracle (korvex_pair): every element type, signed and unsigned, in every number
format, in both directions."""
import struct

import numpy as np
import pytest

import korvex_pair as kp
import kxtest
from korvex_pair import BIG, LITTLE, VAX

DRIVER = kxtest.driver("kx_datadrv")
FORMATS = [LITTLE, BIG, VAX]
FORMAT_IDS = ["little", "big", "vax"]

# numpy type code of one element, by element type and unsigned flag (COMP: one of its two values).
CODES = {("PACK", False): "i1", ("PACK", True): "u1", ("INTG", False): "i2", ("INTG", True): "u2",
         ("LONG", False): "i4", ("LONG", True): "u4", ("LRGE", False): "i8", ("LRGE", True): "u8",
         ("REAL", False): "f4", ("COMP", False): "f4", ("DBLE", False): "f8"}
CASES = [(t, u) for (t, u) in CODES] + [("REAL", True), ("COMP", True), ("DBLE", True)]


def case_id(case):
    return case[0] + ("-unsigned" if case[1] else "")


def dtype(etype, unsigned, realtype):
    code = CODES.get((etype, unsigned)) or CODES[(etype, False)]
    return np.dtype((">" if realtype == BIG else "<") + code)


def run(args, cwd):
    r = kxtest.run([DRIVER] + [str(a) for a in args], cwd, timeout=60)
    assert r.status == 0, r.stdout + r.stderr
    return r


def num_of(r):
    last = [line for line in r.lines if line.startswith("num=")][-1]
    return int(last.split()[0][4:])


def sample(etype, unsigned, n=600, seed=7):
    """Values of the element type's whole range, its ends included (floats in the VAX range)."""
    rng = np.random.default_rng(seed)
    code = CODES.get((etype, unsigned)) or CODES[(etype, False)]
    if code.startswith("f"):
        v = rng.standard_normal(n) * 10.0 ** rng.integers(-30, 30, n)
        v[:6] = [0.0, -1.0, 1.0, 1.5e38, -1.5e38, 1e-30]
        return v.astype(np.float32).astype(np.float64) if code == "f4" else v
    info = np.iinfo(np.dtype(code))
    if info.bits == 64:
        v = rng.integers(info.min, info.max, n, dtype=np.dtype(code), endpoint=True)
        v[:3] = [info.min, info.max, 0]
        # 64-bit integers beyond 2**53 do not survive doubles: those go through integer mode
        return v
    v = rng.integers(info.min, info.max, n, endpoint=True).astype(np.float64)
    v[:3] = [info.min, info.max, 0]
    return v


def write_values(tmp_path, values, etype, unsigned, realtype, integer_mode=False):
    src = tmp_path / "values.bin"
    np.asarray(values, np.int64 if integer_mode else np.float64).astype("<" + ("i8" if integer_mode else "f8")).tofile(src)
    out = tmp_path / "data.img"
    r = run(["writei" if integer_mode else "write", etype, realtype, int(unsigned), src, out], tmp_path)
    return r, out


def read_values(tmp_path, data_bytes, count, etype, unsigned, realtype, integer_mode=False):
    data = tmp_path / "in.img"
    data.write_bytes(data_bytes)
    out = tmp_path / "values.out"
    r = run(["readi" if integer_mode else "read", etype, realtype, int(unsigned), count, data, out], tmp_path)
    return r, np.fromfile(out, "<i8" if integer_mode else "<f8")


@pytest.mark.parametrize("realtype", FORMATS, ids=FORMAT_IDS)
@pytest.mark.parametrize("case", CASES, ids=case_id)
def test_library_writes_what_numpy_reads(tmp_path, case, realtype):
    etype, unsigned = case
    values = sample(etype, unsigned)
    integer_mode = values.dtype.kind in "iu"          # the 64-bit integer types
    r, out = write_values(tmp_path, values, etype, unsigned, realtype, integer_mode)
    if etype == "DBLE" and realtype == VAX:
        assert num_of(r) == 0
        assert "**ERROR: VAX double precision data cannot be converted (CONV_FP_TYPE_REAL8)" in r.stdout
        assert out.read_bytes() == b""
        return
    assert num_of(r) == 2, r.stdout
    assert "**" not in r.stdout
    raw = out.read_bytes()
    if realtype == VAX and etype in ("REAL", "COMP"):
        assert raw == kp.float32_to_vax(values)
        assert np.array_equal(kp.vax_to_float32(raw), values.astype(np.float32))
        return
    got = np.frombuffer(raw, dtype(etype, unsigned, realtype))
    if integer_mode and unsigned:
        # 64-bit values go through the library's signed 64-bit integers: taken as they are
        assert np.array_equal(got, values.astype(np.int64).astype(np.uint64))
    else:
        assert np.array_equal(got, values.astype(got.dtype)), (got[:8], values[:8])


@pytest.mark.parametrize("realtype", FORMATS, ids=FORMAT_IDS)
@pytest.mark.parametrize("case", CASES, ids=case_id)
def test_library_reads_what_numpy_writes(tmp_path, case, realtype):
    etype, unsigned = case
    values = sample(etype, unsigned, seed=11)
    if realtype == VAX and etype in ("REAL", "COMP"):
        raw = kp.float32_to_vax(values)
    elif realtype == VAX and etype == "DBLE":
        r, got = read_values(tmp_path, values.astype("<f8").tobytes(), len(values), etype, unsigned, realtype)
        assert num_of(r) == 0
        assert "VAX double precision data cannot be converted" in r.stdout
        assert not got.any()                        # nothing stale is handed on
        return
    else:
        raw = values.astype(dtype(etype, unsigned, realtype)).tobytes()
    r, got = read_values(tmp_path, raw, len(values), etype, unsigned, realtype)
    assert num_of(r) == 2, r.stdout
    assert "**" not in r.stdout
    want = values.astype(np.float32) if etype in ("REAL", "COMP") else values
    assert np.array_equal(got, want.astype(np.float64))
    if values.dtype.kind in "iu" and not unsigned:
        r, ints = read_values(tmp_path, raw, len(values), etype, unsigned, realtype, integer_mode=True)
        assert num_of(r) == 2
        assert np.array_equal(ints, values)


@pytest.mark.parametrize("realtype", [LITTLE, BIG], ids=["little", "big"])
@pytest.mark.parametrize("etype,unsigned", [("PACK", True), ("PACK", False), ("INTG", False),
                                            ("INTG", True), ("LONG", False), ("LONG", True),
                                            ("LRGE", False)])
def test_values_beyond_the_range_saturate(tmp_path, etype, unsigned, realtype):
    code = CODES[(etype, unsigned)]
    info = np.iinfo(np.dtype(code))
    x = np.array([-1e30, -4294967296.5, -70000.7, -40000.0, -300.0, -128.9, -1.9, -0.5, 0.0, 0.7,
                  127.9, 255.5, 300.0, 40000.0, 65535.9, 70000.0, 3e9, 3e10, 1e19, 1e30,
                  np.inf, -np.inf, np.nan])
    r, out = write_values(tmp_path, x, etype, unsigned, realtype)
    assert num_of(r) == 2
    got = np.frombuffer(out.read_bytes(), dtype(etype, unsigned, realtype))
    t = np.nan_to_num(np.trunc(x), nan=0.0, posinf=np.inf, neginf=-np.inf)
    want = [info.min if v <= info.min else info.max if v >= info.max else int(v) for v in t]
    assert got.tolist() == want


# ---- headers ------------------------------------------------------------------------------------

def slots_from_header(h):
    """The library's 256 in-memory slots of an oracle header: INTG as integers, REAL as the bits of
    the double holding the single-precision value, CHAR as the 32-bit word of the four characters
    (first character lowest), sign-extended."""
    out = []
    for kind, value in zip(kp.SLOT_TYPES, h.slots):
        if kind == "INTG":
            out.append(value)
        elif kind == "REAL":
            out.append(struct.unpack("<q", struct.pack("<d", float(np.float32(value))))[0])
        else:
            out.append(struct.unpack("<i", value.encode("latin-1"))[0])
    return np.array(out, np.int64)


def header_from_slots(slots):
    h = kp.Header()
    for n, (kind, value) in enumerate(zip(kp.SLOT_TYPES, slots.tolist()), start=1):
        if kind == "INTG":
            h.slots[n - 1] = value
        elif kind == "REAL":
            h.slots[n - 1] = struct.unpack("<d", struct.pack("<q", value))[0]
        else:
            h.slots[n - 1] = struct.pack("<i", value).decode("latin-1")
    return h


def sample_header(realtype):
    h = kp.Header({"IMN": 3, "IFOL": 9, "NBLOCKS": 2, "IXLP": 100, "IYLP": 64, "TYPE": "REAL",
                   "TITLE": "A header in every format \xe9", "AVDENS": 2.5, "SIGMA": -1e-3,
                   "DENSMAX": 1.5e38, "ALPHA": 123.456, "REF3D": -7, "IMAVERS": 20240601,
                   "REALTYPE": realtype, "HISTORY": "made for the test;"})
    for n in range(131, 200):
        h[n] = (n - 165) * 0.37
    return h


@pytest.mark.parametrize("realtype", FORMATS, ids=FORMAT_IDS)
def test_headers_read_and_written_in_every_format(tmp_path, realtype):
    h = sample_header(realtype)
    hed = tmp_path / "x.hed"
    hed.write_bytes(kp.encode_header(h))
    out = tmp_path / "slots.bin"
    r = run(["readhead", hed, out], tmp_path)
    assert num_of(r) == 2
    assert f"realtype={realtype}" in r.stdout
    slots = np.fromfile(out, "<i8")
    assert np.array_equal(slots, slots_from_header(h))
    notes = {LITTLE: None, BIG: "**WARNING: Images have SUN/Stardent format",
             VAX: "**WARNING: Images have VAX format"}
    if notes[realtype]:
        assert r.lines.count(" " + notes[realtype]) == 1
    else:
        assert "**" not in r.stdout

    # written back by the library in the same format: the oracle decodes the same header
    src = tmp_path / "slots.in"
    slots.astype("<i8").tofile(src)
    hed2 = tmp_path / "y.hed"
    r = run(["writehead", realtype, src, hed2], tmp_path)
    assert num_of(r) == 2
    raw = hed2.read_bytes()
    assert raw == kp.encode_header(h)
    assert kp.decode_header(raw) == header_from_slots(slots)
