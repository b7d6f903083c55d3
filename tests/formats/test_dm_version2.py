"""Digital Micrograph 2 files read the way the conversion reads them (big-endian, header records,
data through the raw typed reader), on fixtures written by the independent generator dm_fixtures,
and the refusals of malformed records."""
import struct
import sys
from pathlib import Path

import numpy as np
import pytest

import kxtest

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dm_fixtures as fx  # noqa: E402
from test_dm_read import parse, refused, run_bounded  # noqa: E402

DRIVER = kxtest.driver("dmfam_read")


def read(tmp_path, data, print_flag=False, name="m.dmg"):
    path = tmp_path / name
    path.write_bytes(data)
    r = run_bounded([DRIVER, "dm2", name, "1" if print_flag else "0"], tmp_path)
    assert r.status == 0, r.stdout + r.stderr
    assert path.read_bytes() == data
    return r


TYPES = [
    (1, "INTG", 0, np.array([[-32768, -1, 0], [1, 2, 32767]])),
    (10, "INTG", 1, np.array([[0, 1, 2], [40000, 65534, 65535]])),
    (2, "REAL", 0, np.array([[-1.5, 0.25, 3.0e10], [1e-20, -7.0, 0.0]])),
    (6, "PACK", 1, np.array([[0, 1, 127], [128, 254, 255]])),
    (9, "PACK", 0, np.array([[-128, -1, 0], [1, 100, 127]])),
    (7, "LONG", 0, np.array([[-2147483648, -5, 0], [5, 123456789, 2147483647]])),
    (11, "LONG", 1, np.array([[0, 1, 2], [2147483648, 4000000000, 4294967295]])),
]


@pytest.mark.parametrize("dm_type,etype,unsigned,pixels", TYPES, ids=[str(t[0]) for t in TYPES])
def test_types_values_and_limits(tmp_path, dm_type, etype, unsigned, pixels):
    data = fx.dm2(pixels, dm_type, dmin=-4.0, dmax=99.5)
    items, values = parse(read(tmp_path, data))
    assert items["ierr"] == "0"
    assert (items["type"], items["unsigned"]) == (etype, str(unsigned))
    assert (items["IXLP"], items["IYLP"], items["IZLP"], items["I4LP"], items["IFOL"]) == ("2", "3", "1", "1", "0")
    assert (float(items["DENSMIN"]), float(items["DENSMAX"])) == (-4.0, 99.5)
    assert items["PIXSIZE"] == "0" and items["nonzero_words"] == "6"
    expect = pixels.astype(np.float32) if etype == "REAL" else pixels
    np.testing.assert_array_equal(values[0], expect.astype(np.float64).ravel())
    assert int(items["hlen"]) == data.index(pixels.astype(">" + fx.DM_TYPES[dm_type][0]).tobytes())


def test_binary_images_get_limits_0_and_1(tmp_path):
    items, values = parse(read(tmp_path, fx.dm2(np.array([[0, 1], [1, 0]]), 14, dmin=-5, dmax=7)))
    assert (items["type"], items["DENSMIN"], items["DENSMAX"]) == ("PACK", "0", "1")
    np.testing.assert_array_equal(values[0], [0, 1, 1, 0])


@pytest.mark.parametrize("order", ["vmxi", "ixmv", "muivx", "xvumi"])
def test_record_order_does_not_matter(tmp_path, order):
    pixels = np.arange(12).reshape(3, 4)
    items, values = parse(read(tmp_path, fx.dm2(pixels, 1, dmin=1.0, dmax=11.0, order=order)))
    assert (items["IXLP"], items["IYLP"], items["DENSMIN"], items["DENSMAX"]) == ("3", "4", "1", "11")
    np.testing.assert_array_equal(values[0], pixels.ravel())


def test_without_limit_records(tmp_path):
    items, _ = parse(read(tmp_path, fx.dm2(np.zeros((2, 2)), 1, order="vi")))
    assert (items["DENSMIN"], items["DENSMAX"]) == ("0", "0")


@pytest.mark.parametrize("version,line", [(200, "2.1.5"), (250, "2.5"), (300, None)])
def test_print_out(tmp_path, version, line):
    r = read(tmp_path, fx.dm2(np.zeros((3, 5)), 10, version=version), print_flag=True, name="x.dmg")
    i = r.lines.index("Header info from Digital Micrograph file")
    expect = ["", "Header info from Digital Micrograph file", "----------------------------------------", ""]
    if line:
        expect.append("Digital Micrograph version     : " + line)
    expect += ["DigitalMicrograph input file   : x.dmg",
               "Number of pixels per line      : 5",
               "Number of lines per image      : 3",
               "Number of images               : 1",
               "Digital Micrograph data format : short (INTG)"]
    assert r.lines[i - 1:i - 1 + len(expect)] == expect


def _record(tag, data):
    return struct.pack(">hi", tag, len(data)) + data


IMG = np.arange(6).reshape(2, 3)
GOOD = fx.dm2(IMG, 1)
READ = "**ERROR: Cannot read Digital Micrograph 2 header (GET_HEADER_DM2)"
HOSTILE = {
    "negative length": (struct.pack(">hi", 61, -4) + GOOD,
                        ["**ERROR: Negative length of data found = -4 (GET_HEADER_DM2)"]),
    "version length": (_record(61, b"\0" * 6) + GOOD,
                       ["**ERROR: Strange data length found for DM2 version  (GET_HEADER_DM2)",
                        "         Length expected = 4", "         Length found    = 6"]),
    "image record of 8 bytes": (_record(-1, struct.pack(">hhhh", 1, 1, 2, 1)) + struct.pack(">hi", 0, 0),
                                ["**ERROR: Strange data length found for DM2 version\n",
                                 "         Length expected > 8", "         Length found    = 8"]),
    "maximum length": (_record(27, b"\0" * 3) + GOOD,
                       ["**ERROR: Strange data length found for maximum  (GET_HEADER_DM2)",
                        "         Length found    = 3"]),
    "minimum length": (_record(28, b"\0" * 8) + GOOD,
                       ["**ERROR: Strange data length found for minimum  (GET_HEADER_DM2)",
                        "         Length found    = 8"]),
    "no image record": (_record(61, struct.pack(">i", 200)) + struct.pack(">hi", 0, 0),
                        ["**ERROR: Unknown Digital Micrograph data type found = 0 (GET_HEADER_DM2)"]),
    "complex": (fx.dm2(IMG, 3), ["**ERROR: Complex images cannot be converted (GET_HEADER_DM2)"]),
    "rgb": (fx.dm2(IMG, 8), ["**ERROR: RGB images cannot be converted (GET_HEADER_DM2)"]),
    "double": (fx.dm2(IMG, 12), ["**ERROR: DBLE images cannot be converted (GET_HEADER_DM2)"]),
    "truncated": (GOOD[:-10], [READ]),
    "no end record": (fx.dm2(IMG, 1, end=False), [READ]),
    "empty file": (b"", [READ]),
    "length past the end": (_record(61, struct.pack(">i", 200)) + struct.pack(">hi", 50, 2 ** 31 - 1), [READ]),
    "image larger than its record": (_record(-1, struct.pack(">hhhh", 300, 300, 2, 1) + b"\0" * 10)
                                     + struct.pack(">hi", 0, 0),
                                     ["**ERROR: Image data of Digital Micrograph file too short (GET_HEADER_DM2)",
                                      "         Bytes expected = 180000", "         Bytes found    = 10"]),
    "negative width": (_record(-1, struct.pack(">hhhh", -3, 2, 2, 1) + b"\0" * 12) + struct.pack(">hi", 0, 0),
                       ["**ERROR: Wrong image size found in Digital Micrograph file (GET_HEADER_DM2)",
                        "         Number of pixels per line = -3"]),
}


@pytest.mark.parametrize("case", sorted(HOSTILE))
def test_malformed_records_are_refused(tmp_path, case):
    data, lines = HOSTILE[case]
    r = read(tmp_path, data)
    for line in lines:
        refused(r, line)
