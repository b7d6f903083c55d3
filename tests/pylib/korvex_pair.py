"""Independent reader and writer of the suite's image file pair (".hed" header, ".img" data).

This is the test oracle for everything that writes or reads image pairs, so it is written from the
file layout alone and shares no code with the C++ library.

Layout in brief:
- every location (2D section) has NBLOCKS x 256 words of 4 bytes in the header file, starting at
  byte (n - 1) x NBLOCKS x 1024; the first 256 words are its header (word k = slot k), the rest its
  additional header blocks (REAL words); NBLOCKS comes from the header of location 1;
- the data file holds the sections back to back: IXLP lines of IYLP elements (IYLP fastest),
  doubled for COMP, with no gaps;
- each location's header word 69 (REALTYPE) names the number format of that header's words and of
  that location's data; it is stored raw (as a little-endian word) and never converted.

Headers are held as 256 Python values in slot order: int for INTG slots, float for REAL slots and
a 4-character str (latin-1, one character per byte) for CHAR slots.
"""
import os
import struct
from dataclasses import dataclass, field

import numpy as np

# Number formats (the REALTYPE word).
VAX = 16777216           # 0x01000000: little-endian integers, VAX F-floats
LITTLE = 33686018        # 0x02020202: little-endian IEEE, the local format
BIG = 67372036           # 0x04040404: big-endian IEEE
FORMATS = {VAX: "VAX", LITTLE: "DEC/RISC", BIG: "SUN/Stardent"}

# Element types: bytes per element and the numpy type of one section as returned by the reader.
ELEMENT_SIZE = {"PACK": 1, "INTG": 2, "LONG": 4, "REAL": 4, "COMP": 8, "DBLE": 8, "LRGE": 8}
ELEMENT_DTYPE = {"PACK": np.uint8, "INTG": np.int16, "LONG": np.int32, "REAL": np.float32,
                 "COMP": np.complex64, "DBLE": np.float64, "LRGE": np.int64}

WORD = 4
HEADER_WORDS = 256
BLOCK_BYTES = HEADER_WORDS * WORD      # 1024
REALTYPE_SLOT = 69
DEFAULT_IMAVERS = 20240601             # a non-zero version stamp: 0 would mark an old header


class PairError(ValueError):
    """A pair (or a value to be written into one) does not fit the file layout."""


# ---------------------------------------------------------------------------------------------
# The slot table.  "a-b" is a run of slots sharing one label; after the type come the look-up
# aliases; a trailing "*" marks the slots copied by the header take-over.
_TABLE = """
1 IMN INTG
2 IFOL INTG
3 IERROR INTG
4 NBLOCKS INTG ADDHEAD
5 NMONTH INTG
6 NDAY INTG
7 NYEAR INTG
8 NHOUR INTG
9 NMINUTE INTG NMINUT
10 NSEC INTG
11 FREE INTG RSIZE
12 IZOLD INTG *
13 IXLP INTG
14 IYLP INTG
15 TYPE CHAR
16 IXOLD INTG *
17 IYOLD INTG *
18 AVDENS REAL
19 SIGMA REAL
20 USER1 REAL *
21 USER2 REAL *
22 DENSMAX REAL
23 DENSMIN REAL
24 COMPLEX INTG *
25 DEFOCUS1 REAL *
26 DEFOCUS2 REAL *
27 DEFANGLE REAL *
28 SINOSTRT REAL WAVEMAX *
29 SINOEND REAL WAVESTEP *
30-49 TITLE CHAR NAME
50 CCC3D REAL *
51 REF3D INTG *
52 MIDENT INTG MNUMBER *
53 EZSHIFT REAL *
54 EALPHA REAL *
55 EBETA REAL *
56 EGAMMA REAL *
57 REF3DOLD INTG *
58 ACTIVE INTG *
59 NALISUM INTG *
60 PGROUP INTG *
61 IZLP INTG
62 I4LP INTG
63 I5LP INTG
64 I6LP INTG
65 ALPHA REAL *
66 BETA REAL *
67 GAMMA REAL *
68 IMAVERS INTG
69 REALTYPE INTG
70 LOCMICRO INTG *
71 IXMICRO INTG *
72 IYMICRO INTG *
73 LOCORIG INTG *
74 NUMFRAME INTG *
75 PUPSIZE INTG *
76 PLOWSIZE INTG *
77 PICKEDGX INTG *
78 PICKEDGY INTG *
79-93 FREE INTG *
94 READIM INTG
95 WRITIM INTG
96 NUM INTG
97 NUMHEAD INTG
98 LBUF INTG
99 READONLY INTG
100 ANGLE REAL *
101 VOLTAGE REAL *
102 SPHABER REAL *
103 FOCDIST REAL *
104 CCC REAL *
105 ERRAR REAL FABOSA *
106 ERR3D REAL *
107 REF INTG *
108 CLASSNO REAL *
109 LOCOLD REAL *
110 REPQUAL REAL *
111 ZSHIFT REAL *
112 XSHIFT REAL *
113 YSHIFT REAL *
114 NUMCLS REAL *
115 OVQUAL REAL *
116 EANGLE REAL *
117 EXSHIFT REAL *
118 EYSHIFT REAL *
119 CMTOTVAR REAL *
120 INFORMAT REAL *
121 NUMEIGEN INTG *
122 NIACTIVE INTG *
123 PIXSIZE REAL RESOL *
124 APERTURE REAL *
125 CTFQUAL REAL *
126 ALPHA2 REAL *
127 BETA2 REAL *
128 GAMMA2 REAL *
129 NMETRIC REAL *
130 ACTMSA REAL *
131-199 COOSMSA REAL *
200-256 HISTORY CHAR
"""


@dataclass(frozen=True)
class Slot:
    number: int
    label: str
    type: str                 # "INTG", "REAL" or "CHAR"
    aliases: tuple = ()
    taken_over: bool = False


def _parse_table():
    slots = {}
    for line in _TABLE.strip().splitlines():
        words = line.split()
        first, _, last = words[0].partition("-")
        first, last = int(first), int(last or first)
        takeover = words[-1] == "*"
        aliases = tuple(words[3:-1] if takeover else words[3:])
        for n in range(first, last + 1):
            # An alias belongs to the first slot of a run, except EIGVAL (below).
            slots[n] = Slot(n, words[1], words[2], aliases if n == first else (), takeover)
    slots[150] = Slot(150, "COOSMSA", "REAL", ("EIGVAL",), True)
    assert sorted(slots) == list(range(1, 257))
    return tuple(slots[n] for n in range(1, 257))


SLOTS = _parse_table()          # SLOTS[k - 1] describes slot k
SLOT_TYPES = tuple(s.type for s in SLOTS)

# The labels the library's look-up accepts, with their slot numbers: every label of the table
# except NMINUTE, FREE and COOSMSA, plus the aliases; a run's label names its first slot.
LOOKUP = {}
for _s in SLOTS:
    if _s.label not in ("NMINUTE", "FREE", "COOSMSA"):
        LOOKUP.setdefault(_s.label, _s.number)
    for _a in _s.aliases:
        LOOKUP[_a] = _s.number
del _s, _a

TEXT_RUNS = {"TITLE": (30, 20), "NAME": (30, 20), "HISTORY": (200, 57)}   # first slot, slots


def slot_of(key):
    """Slot number of a label, alias or slot number (1 to 256)."""
    if isinstance(key, (int, np.integer)) and not isinstance(key, bool):
        if 1 <= key <= 256:
            return int(key)
        raise KeyError(f"header slot {key} is outside 1 to 256")
    if key == "NMINUTE":
        return 9
    try:
        return LOOKUP[key]
    except (KeyError, TypeError):
        raise KeyError(f"unknown header label {key!r}") from None


def _default_slot(n):
    return {"INTG": 0, "REAL": 0.0, "CHAR": "    "}[SLOT_TYPES[n - 1]]


def _check_slot_value(n, value):
    kind = SLOT_TYPES[n - 1]
    if kind == "CHAR":
        if not isinstance(value, str) or len(value) != 4:
            raise PairError(f"slot {n} ({SLOTS[n - 1].label}) needs 4 characters, got {value!r}")
        try:
            value.encode("latin-1")
        except UnicodeEncodeError:
            raise PairError(f"slot {n} ({SLOTS[n - 1].label}): {value!r} is not 4 bytes") from None
        return value
    if kind == "INTG":
        if isinstance(value, float) and not value.is_integer():
            raise PairError(f"slot {n} ({SLOTS[n - 1].label}) is an integer slot, got {value!r}")
        value = int(value)
        if not -2**31 <= value < 2**31:
            raise PairError(f"slot {n} ({SLOTS[n - 1].label}) value {value} does not fit 32 bits")
        return value
    return float(value)


class Header:
    """The 256 slots of one location's header.

    h[13], h["IXLP"] and h["ADDHEAD"] address single slots; h["TITLE"] (or "NAME") and
    h["HISTORY"] the 80- and 228-character texts of their runs.
    """

    def __init__(self, values=None):
        self.slots = [_default_slot(n) for n in range(1, 257)]
        self.slots[68 - 1] = DEFAULT_IMAVERS
        self.slots[REALTYPE_SLOT - 1] = LITTLE
        if values is not None:
            self.update(values)

    def update(self, values):
        items = enumerate(values.slots, 1) if isinstance(values, Header) else dict(values).items()
        for key, value in items:
            self[key] = value
        return self

    def __getitem__(self, key):
        if key in TEXT_RUNS:
            first, count = TEXT_RUNS[key]
            return "".join(self.slots[first - 1:first - 1 + count])
        return self.slots[slot_of(key) - 1]

    def __setitem__(self, key, value):
        if key in TEXT_RUNS:
            first, count = TEXT_RUNS[key]
            if len(value) > 4 * count:
                raise PairError(f"{key} text of {len(value)} characters is longer than {4 * count}")
            value = value.ljust(4 * count)
            for i in range(count):
                self.slots[first - 1 + i] = _check_slot_value(first + i, value[4 * i:4 * i + 4])
            return
        n = slot_of(key)
        self.slots[n - 1] = _check_slot_value(n, value)

    def as_dict(self):
        """Label -> value. Runs: TITLE and HISTORY as text, COOSMSA (131-199) and FREE (11, 79-93)
        as lists in slot order."""
        out = {}
        for s, value in zip(SLOTS, self.slots):
            if s.label in ("TITLE", "HISTORY"):
                continue
            if s.label in ("COOSMSA", "FREE"):
                out.setdefault(s.label, []).append(value)
            else:
                out[s.label] = value
        out["TITLE"] = self["TITLE"]
        out["HISTORY"] = self["HISTORY"]
        return out

    def __eq__(self, other):
        return isinstance(other, Header) and self.slots == other.slots

    def __repr__(self):
        return f"Header(IMN={self['IMN']}, TYPE={self['TYPE']!r}, IXLP={self['IXLP']}, " \
               f"IYLP={self['IYLP']}, REALTYPE={self['REALTYPE']})"


# ---------------------------------------------------------------------------------------------
# Number formats of 4-byte floats.
#
# A VAX F-float is two little-endian 16-bit words, the first holding the sign (bit 15), an 8-bit
# exponent with bias 128 (bits 14-7) and the top 7 fraction bits, the second the low 16 fraction
# bits; the value is 0.1fff (binary) x 2^(e - 128), with the leading 1 hidden. e = 0 with the sign
# clear is zero; e = 0 with the sign set is the reserved operand (no value).

def vax_to_float32(raw):
    """VAX F-float bytes (4 per value) to native float32 values."""
    b = np.frombuffer(bytes(raw), np.uint8).reshape(-1, 4).astype(np.uint32)
    w0 = b[:, 0] | (b[:, 1] << 8)
    w1 = b[:, 2] | (b[:, 3] << 8)
    sign = w0 >> 15
    exp = ((w0 >> 7) & 0xFF).astype(np.int64)
    frac = ((w0 & 0x7F) << 16) | w1
    if np.any((exp == 0) & (sign == 1)):
        raise PairError("VAX reserved operand (sign set, exponent 0) in floating-point data")
    mant = (frac | (1 << 23)).astype(np.float64)      # 0.1fff x 2^24
    value = np.ldexp(mant, exp - 128 - 24)
    value = np.where(exp == 0, 0.0, np.where(sign == 1, -value, value))
    return value.astype(np.float32)                    # exact, except VAX values below 2^-126


def float32_to_vax(values):
    """Native float values (rounded to single precision first) to VAX F-float bytes.
    Values below the VAX range become 0; infinities, NaNs and values of 2^127 and above are
    refused."""
    x = np.asarray(values, dtype=np.float32).astype(np.float64).ravel()
    if not np.all(np.isfinite(x)):
        raise PairError("infinite or NaN value cannot be written as a VAX F-float")
    m, e = np.frexp(np.abs(x))                         # |x| = m x 2^e, 0.5 <= m < 1
    exp = e.astype(np.int64) + 128
    if np.any((x != 0) & (exp > 255)):
        raise PairError("value of 2^127 or more cannot be written as a VAX F-float")
    zero = (x == 0) | (exp < 1)
    frac = (np.ldexp(m, 24).astype(np.int64) - (1 << 23)) & 0x7FFFFF
    sign = (x < 0).astype(np.int64)
    w0 = (sign << 15) | (exp << 7) | (frac >> 16)
    w1 = frac & 0xFFFF
    w0 = np.where(zero, 0, w0)
    w1 = np.where(zero, 0, w1)
    out = np.empty((x.size, 4), np.uint8)
    out[:, 0], out[:, 1] = w0 & 0xFF, w0 >> 8
    out[:, 2], out[:, 3] = w1 & 0xFF, w1 >> 8
    return out.tobytes()


def _check_format(realtype):
    if realtype not in FORMATS:
        raise PairError(f"unknown number format (REALTYPE) {realtype}")


def _order(realtype):
    return ">" if realtype == BIG else "<"       # VAX integers are little-endian


def decode_elements(raw, etype, realtype, count):
    """count elements of type etype (COMP: count pixels) from their file bytes, native order."""
    _check_format(realtype)
    if etype == "PACK":
        return np.frombuffer(raw, np.uint8, count).copy()
    if etype in ("REAL", "COMP"):
        n = count * (2 if etype == "COMP" else 1)
        if realtype == VAX:
            vals = vax_to_float32(raw[:4 * n])
        else:
            vals = np.frombuffer(raw, _order(realtype) + "f4", n).astype(np.float32)
        return vals.view(np.complex64) if etype == "COMP" else vals
    if etype == "DBLE" and realtype == VAX:
        raise PairError("double-precision data in VAX format cannot be converted")
    code = {"INTG": "i2", "LONG": "i4", "LRGE": "i8", "DBLE": "f8"}[etype]
    return np.frombuffer(raw, _order(realtype) + code, count).astype(ELEMENT_DTYPE[etype])


def encode_elements(values, etype, realtype):
    """File bytes of an array already of the element type (see as_element_type)."""
    _check_format(realtype)
    values = np.ascontiguousarray(values).ravel()
    if etype == "PACK":
        return values.astype(np.uint8).tobytes()
    if etype in ("REAL", "COMP"):
        flat = values.astype(np.complex64).view(np.float32) if etype == "COMP" \
            else values.astype(np.float32)
        if realtype == VAX:
            return float32_to_vax(flat)
        return flat.astype(_order(realtype) + "f4").tobytes()
    if etype == "DBLE" and realtype == VAX:
        raise PairError("double-precision data cannot be written in VAX format")
    code = {"INTG": "i2", "LONG": "i4", "LRGE": "i8", "DBLE": "f8"}[etype]
    return values.astype(_order(realtype) + code).tobytes()


def as_element_type(data, etype):
    """data as an array of the element type's numpy type. Integer types take only integral values
    within their range (PACK: 0 to 255, or int8 data taken as its bytes); REAL and COMP round to
    single precision."""
    arr = np.asarray(data)
    target = ELEMENT_DTYPE[etype]
    if etype == "PACK" and arr.dtype == np.int8:
        return arr.view(np.uint8)
    if np.issubdtype(target, np.integer):
        if arr.dtype.kind == "c" or (arr.dtype.kind == "f" and not np.all(np.isfinite(arr))):
            raise PairError(f"{etype} data must be finite real integers")
        info = np.iinfo(target)
        if arr.size and (arr.min() < info.min or arr.max() > info.max):
            raise PairError(f"{etype} data outside {info.min} to {info.max}")
        out = arr.astype(target)
        if not np.array_equal(out, arr):
            raise PairError(f"{etype} data must be whole numbers")
        return out
    if etype != "COMP" and arr.dtype.kind == "c":
        raise PairError(f"complex data cannot be written as {etype}")
    return arr.astype(target)


# ---------------------------------------------------------------------------------------------
# Headers on disk.

def encode_header(header, realtype=None):
    """The 1024 bytes of a header, its words in the number format of its REALTYPE slot or, when
    given, in realtype. Word 69 is always the REALTYPE slot, written raw (little-endian)."""
    if not isinstance(header, Header):
        header = Header(header)
    realtype = header["REALTYPE"] if realtype is None else realtype
    _check_format(realtype)
    out = bytearray()
    order = _order(realtype)
    for n, (kind, value) in enumerate(zip(SLOT_TYPES, header.slots), start=1):
        if kind == "CHAR":
            out += value.encode("latin-1")
        elif n == REALTYPE_SLOT:
            out += struct.pack("<i", value)
        elif kind == "INTG":
            out += struct.pack(order + "i", value)
        else:
            try:
                word = struct.pack(order + "f", value)    # rounds to single precision
            except OverflowError:
                raise PairError(f"slot {n} ({SLOTS[n - 1].label}) value {value} exceeds "
                                "single precision") from None
            out += float32_to_vax([value]) if realtype == VAX else word
    return bytes(out)


def header_realtype(raw):
    """The REALTYPE word of a header's bytes, read raw."""
    return struct.unpack_from("<i", raw, (REALTYPE_SLOT - 1) * WORD)[0]


def decode_header(raw, realtype=None):
    """A Header from its 1024 bytes, in the format of its own REALTYPE word (or realtype)."""
    if len(raw) < BLOCK_BYTES:
        raise PairError(f"header of {len(raw)} bytes, {BLOCK_BYTES} needed")
    realtype = header_realtype(raw) if realtype is None else realtype
    _check_format(realtype)
    order = _order(realtype)
    h = Header()
    for n, kind in enumerate(SLOT_TYPES, start=1):
        word = raw[(n - 1) * WORD:n * WORD]
        if kind == "CHAR":
            h.slots[n - 1] = word.decode("latin-1")
        elif n == REALTYPE_SLOT:
            h.slots[n - 1] = struct.unpack("<i", word)[0]
        elif kind == "INTG":
            h.slots[n - 1] = struct.unpack(order + "i", word)[0]
        elif realtype == VAX:
            h.slots[n - 1] = float(vax_to_float32(word)[0])
        else:
            h.slots[n - 1] = float(struct.unpack(order + "f", word)[0])
    return h


# ---------------------------------------------------------------------------------------------
# Pairs.

def pair_paths(base):
    """(header file, data file) of a base name; a given extension is replaced."""
    base = os.fspath(base)
    root, ext = os.path.splitext(base)
    if ext:
        base = root
    return base + ".hed", base + ".img"


@dataclass
class Location:
    header: Header
    data: np.ndarray                 # shape (IXLP, IYLP), numpy type of the element type
    extra: bytes = b""               # the additional header words, raw as on disk

    @property
    def realtype(self):
        return self.header["REALTYPE"]

    def extra_values(self):
        """The additional header words as float32 values (REAL words in this location's format)."""
        return decode_elements(self.extra, "REAL", self.realtype, len(self.extra) // WORD)


@dataclass
class Pair:
    hed_path: str
    img_path: str
    nblocks: int
    etype: str
    locations: list = field(default_factory=list)

    @property
    def headers(self):
        return [loc.header for loc in self.locations]

    def stack(self):
        """All sections as one array of shape (locations, IXLP, IYLP)."""
        return np.stack([loc.data for loc in self.locations])


def _positive(value, least=1):
    return value if value >= least else least


def read_pair(base, strict=True):
    """Read every location of a pair, checking the layout.

    Always checked: header file length a non-zero multiple of NBLOCKS x 1024; location 1's TYPE one
    of the element types and its IXLP, IYLP at least 1; each location's number format known and
    its data convertible; the data file exactly as long as the locations' sections.
    With strict (the default) also: IFOL + 1 equal to the number of locations in the header file;
    IZLP x I4LP = IFOL + 1; IMN equal to the location number; IFOL 0 in locations after the first;
    NBLOCKS, IXLP, IYLP and TYPE the same in every location. Without strict, location 1's sizes
    and type hold for every location, as the library's reader takes them.
    """
    hed_path, img_path = pair_paths(base)
    try:
        with open(hed_path, "rb") as f:
            hed = f.read()
        img_size = os.path.getsize(img_path)
    except OSError as e:
        raise PairError(f"{e.filename}: {e.strerror}") from None

    def fail(what, path=hed_path):
        raise PairError(f"{path}: {what}")

    if len(hed) == 0 or len(hed) % BLOCK_BYTES:
        fail(f"length {len(hed)} is not a non-zero multiple of {BLOCK_BYTES}")
    first = _decode_checked(hed[:BLOCK_BYTES], 1, strict, fail)
    nblocks = _positive(first["NBLOCKS"])
    loc_bytes = nblocks * BLOCK_BYTES
    if len(hed) % loc_bytes:
        fail(f"length {len(hed)} is not a multiple of NBLOCKS {nblocks} x {BLOCK_BYTES}")
    count = len(hed) // loc_bytes
    ifol = first["IFOL"]
    if strict:
        if ifol + 1 != count:
            fail(f"IFOL {ifol} gives {ifol + 1} locations, the file holds {count}")
        izlp = _positive(first["IZLP"])
        i4lp = first["I4LP"] if first["I4LP"] != 0 else ifol + 1
        if izlp * i4lp != ifol + 1:
            fail(f"IZLP {izlp} x I4LP {i4lp} differs from IFOL + 1 = {ifol + 1}")

    etype = first["TYPE"]
    if etype not in ELEMENT_SIZE:
        fail(f"unknown element type {etype!r} in location 1")
    ixlp = first["IXLP"]
    iylp = first["IYLP"] if strict else _positive(first["IYLP"])
    if ixlp < 1 or iylp < 1:
        fail(f"section size IXLP {ixlp} x IYLP {iylp} in location 1")
    section = ixlp * iylp * ELEMENT_SIZE[etype]
    if img_size != count * section:
        fail(f"length {img_size} does not match {count} sections of {ixlp} x {iylp} {etype} "
             f"({count * section} bytes)", img_path)

    pair = Pair(hed_path, img_path, nblocks, etype)
    with open(img_path, "rb") as f:
        for n in range(1, count + 1):
            start = (n - 1) * loc_bytes
            raw_header = hed[start:start + BLOCK_BYTES]
            h = first if n == 1 else _decode_checked(raw_header, n, strict, fail)
            if strict and n > 1:
                for label, want in (("NBLOCKS", nblocks), ("IXLP", ixlp), ("IYLP", iylp),
                                    ("TYPE", etype), ("IFOL", 0)):
                    got = _positive(h[label]) if label == "NBLOCKS" else h[label]
                    if got != want:
                        fail(f"location {n} has {label} {got!r}, expected {want!r}")
            if strict and h["IMN"] != n:
                fail(f"location {n} has IMN {h['IMN']}")
            raw = f.read(section)
            fmt = h["REALTYPE"] if h["REALTYPE"] in FORMATS else LITTLE
            try:
                data = decode_elements(raw, etype, fmt, ixlp * iylp)
            except PairError as e:
                fail(f"location {n}: {e}", img_path)
            extra = hed[start + BLOCK_BYTES:start + loc_bytes]
            pair.locations.append(Location(h, data.reshape(ixlp, iylp), extra))
    return pair


def read_headers(base):
    """The header of every location of a pair, from its header file alone: the layout of the
    header file is checked as read_pair checks it (strict), the data file is not read."""
    hed_path, _ = pair_paths(base)
    try:
        with open(hed_path, "rb") as f:
            hed = f.read()
    except OSError as e:
        raise PairError(f"{e.filename}: {e.strerror}") from None

    def fail(what):
        raise PairError(f"{hed_path}: {what}")

    if len(hed) == 0 or len(hed) % BLOCK_BYTES:
        fail(f"length {len(hed)} is not a non-zero multiple of {BLOCK_BYTES}")
    first = _decode_checked(hed[:BLOCK_BYTES], 1, True, fail)
    loc_bytes = _positive(first["NBLOCKS"]) * BLOCK_BYTES
    if len(hed) % loc_bytes:
        fail(f"length {len(hed)} is not a multiple of NBLOCKS {first['NBLOCKS']} x {BLOCK_BYTES}")
    return [first] + [_decode_checked(hed[start:start + BLOCK_BYTES], n, True, fail)
                      for n, start in enumerate(range(loc_bytes, len(hed), loc_bytes), 2)]


def _decode_checked(raw, n, strict, fail):
    realtype = header_realtype(raw)
    if realtype not in FORMATS:
        if strict:
            fail(f"location {n} has unknown number format (REALTYPE) {realtype}")
        h = decode_header(raw, LITTLE)      # taken as local format, as the library does
        return h
    try:
        return decode_header(raw)
    except PairError as e:
        fail(f"location {n}: {e}")


def write_pair(base, sections, etype=None, realtype=LITTLE, headers=None, nblocks=1, extra=None):
    """Write a pair and return the headers written.

    sections: one 2D array (IXLP, IYLP), a 3D array (locations, IXLP, IYLP) or a list of 2D arrays
    of one shape. etype: the element type, by default the one of the data's numpy type.
    realtype: the number format, or one per location. headers: None, one mapping (or Header) for
    every location, or one per location; keys are labels, aliases or slot numbers.
    extra: None (zeros) or per location the additional header words, either as raw bytes of
    (nblocks - 1) x 1024 or as up to (nblocks - 1) x 256 REAL values (zero-padded).

    The writer stamps IMN, NBLOCKS, IXLP, IYLP, TYPE and REALTYPE in every header, IFOL (count - 1
    in location 1, 0 elsewhere) and IZLP (1 unless given in location 1's header); I4LP is
    count / IZLP in location 1 unless given, and I4LP, I5LP, I6LP are 0 in the other locations.
    """
    arrays = [sections] if np.ndim(sections) == 2 else list(sections)
    if not arrays or any(np.ndim(a) != 2 for a in arrays):
        raise PairError("sections must be 2D arrays")
    shape = np.shape(arrays[0])
    if any(np.shape(a) != shape for a in arrays) or min(shape) < 1:
        raise PairError("all sections must have one non-empty shape")
    count = len(arrays)
    if etype is None:
        kinds = {np.dtype(v): k for k, v in ELEMENT_DTYPE.items()}
        kinds[np.dtype(np.int8)] = "PACK"
        etype = kinds.get(np.asarray(arrays[0]).dtype.newbyteorder("="))
        if etype is None:
            raise PairError(f"no element type for data of type {np.asarray(arrays[0]).dtype}")
    if etype not in ELEMENT_SIZE:
        raise PairError(f"unknown element type {etype!r}")
    formats = list(realtype) if isinstance(realtype, (list, tuple)) else [realtype] * count
    if headers is None or isinstance(headers, (dict, Header)):
        headers = [headers] * count
    extras = [None] * count if extra is None else list(extra)
    if not len(formats) == len(headers) == len(extras) == count:
        raise PairError("realtype, headers and extra need one entry per location")
    if nblocks < 1:
        raise PairError(f"NBLOCKS {nblocks} is below 1")

    written, hed, img = [], bytearray(), bytearray()
    for n in range(1, count + 1):
        fmt = formats[n - 1]
        _check_format(fmt)
        h = Header(headers[n - 1] or {})
        h.update({"IMN": n, "NBLOCKS": nblocks, "IXLP": shape[0], "IYLP": shape[1],
                  "TYPE": etype, "REALTYPE": fmt, "IFOL": count - 1 if n == 1 else 0})
        if n == 1:
            izlp = _positive(h["IZLP"])
            i4lp = h["I4LP"] or count // izlp
            if izlp * i4lp != count:
                raise PairError(f"IZLP {izlp} x I4LP {i4lp} differs from {count} locations")
            h.update({"IZLP": izlp, "I4LP": i4lp})
        else:
            h.update({"IZLP": izlp, "I4LP": 0, "I5LP": 0, "I6LP": 0})
        hed += encode_header(h, fmt)
        hed += _extra_bytes(extras[n - 1], nblocks, fmt)
        img += encode_elements(as_element_type(arrays[n - 1], etype), etype, fmt)
        written.append(h)

    hed_path, img_path = pair_paths(base)
    with open(hed_path, "wb") as f:
        f.write(hed)
    with open(img_path, "wb") as f:
        f.write(img)
    return written


def _extra_bytes(extra, nblocks, realtype):
    size = (nblocks - 1) * BLOCK_BYTES
    if extra is None:
        return bytes(size)
    if isinstance(extra, (bytes, bytearray)):
        if len(extra) != size:
            raise PairError(f"additional header words of {len(extra)} bytes, {size} expected")
        return bytes(extra)
    values = np.asarray(extra, np.float64).ravel()
    if values.size > size // WORD:
        raise PairError(f"{values.size} additional header values, room for {size // WORD}")
    padded = np.zeros(size // WORD)
    padded[:values.size] = values
    return encode_elements(padded, "REAL", realtype)


def patch_slot(base, location, key, value):
    """Overwrite one header word of a location in place, in that header's own number format
    (for making damaged fixtures). The location's place uses NBLOCKS of location 1."""
    hed_path, _ = pair_paths(base)
    n = slot_of(key)
    def known(raw):
        fmt = header_realtype(raw)
        return fmt if fmt in FORMATS else LITTLE

    with open(hed_path, "r+b") as f:
        first = f.read(BLOCK_BYTES)
        nblocks = _positive(decode_header(first, known(first))["NBLOCKS"])
        start = (location - 1) * nblocks * BLOCK_BYTES
        f.seek(start)
        raw = f.read(BLOCK_BYTES)
        fmt = known(raw)
        h = decode_header(raw, fmt)
        h[n] = value
        word = encode_header(h, fmt)
        f.seek(start + (n - 1) * WORD)
        f.write(word[(n - 1) * WORD:n * WORD])
