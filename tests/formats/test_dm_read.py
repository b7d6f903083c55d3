"""Digital Micrograph 3 and 4 files read the way the conversion reads them (byte order from the
file, header walk, data through the raw typed reader), on fixtures written by the independent
generator dm_fixtures: element types, both byte orders, thumbnails, stacks, limits, the pixel size
from the image's calibration, the byte-order probe, and hostile files that must be refused with a clear message and the header left alone."""
import functools
import os
import resource
import struct
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import kxtest

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dm_fixtures as fx  # noqa: E402

DRIVER = kxtest.driver("dmfam_read")
LITTLE, BIG = 33686018, 67372036


# Memory the readers may take for a small fixture, however large the sizes its header claims.
# Not set under the sanitizers, whose shadow memory needs far more address space.
MEMORY_LIMIT = 512 * 2 ** 20


def run_bounded(args, cwd):
    """Runs the driver with its address space limited (outside the sanitizer build)."""
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))
    bounded = "ASAN_OPTIONS" not in os.environ
    p = subprocess.run([str(a) for a in args], cwd=str(cwd), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       env=kxtest.base_env(), timeout=20, preexec_fn=limit if bounded else None)
    return kxtest.Result(p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"))


def read(tmp_path, data, cpu="probe", print_flag=False, name="f.dm3"):
    path = tmp_path / name
    path.write_bytes(data)
    r = run_bounded([DRIVER, "dm34", name, cpu, "1" if print_flag else "0"], tmp_path)
    assert r.status == 0, r.stdout + r.stderr
    before = path.read_bytes()
    assert before == data  # reading never changes the file
    return r


def parse(r):
    """The key=value items of the driver's lines and the value lines as arrays."""
    items, values = {}, []
    for line in r.lines:
        if line.startswith("values="):
            values.append(np.array([float(v) for v in line[7:].split()]))
        elif "=" in line and not line.startswith(" ") and not line.startswith("*"):
            for part in line.split():
                k, _, v = part.partition("=")
                items[k] = v
    return items, values


def ok(r):
    items, values = parse(r)
    assert items.get("ierr") == "0", r.stdout
    return items, values


def refused(r, message):
    items, _ = parse(r)
    assert items.get("ierr") == "1" and items.get("unit") == "0", r.stdout
    assert items.get("word300") == "77", r.stdout  # the header buffer was left untouched
    assert message in r.stdout, r.stdout
    assert "values=" not in r.stdout


# (DM data type, expected element type, unsigned flag, pixels)
TYPES = [
    (1, "INTG", 0, np.array([[-32768, -1, 0], [1, 2, 32767]])),
    (10, "INTG", 1, np.array([[0, 1, 2], [40000, 65534, 65535]])),
    (2, "REAL", 0, np.array([[-1.5, 0.25, 3.0e10], [1e-20, -7.0, 0.0]])),
    (6, "PACK", 1, np.array([[0, 1, 127], [128, 254, 255]])),
    (9, "PACK", 0, np.array([[-128, -1, 0], [1, 100, 127]])),
    (7, "LONG", 0, np.array([[-2147483648, -5, 0], [5, 123456789, 2147483647]])),
    (11, "LONG", 1, np.array([[0, 1, 2], [2147483648, 4000000000, 4294967295]])),
    (14, "PACK", 1, np.array([[0, 1, 0], [1, 1, 0]])),
]


@pytest.mark.parametrize("version", [3, 4])
@pytest.mark.parametrize("little", [True, False], ids=["little", "big"])
@pytest.mark.parametrize("dm_type,etype,unsigned,pixels", TYPES, ids=[str(t[0]) for t in TYPES])
def test_micrograph_types_and_byte_orders(tmp_path, version, little, dm_type, etype, unsigned, pixels):
    data = fx.micrograph(version, pixels, dm_type, little=little, low=-2.5, high=300.0)
    items, values = ok(read(tmp_path, data))
    assert items["cpu"] == str(LITTLE if little else BIG)
    assert (items["type"], items["unsigned"]) == (etype, str(unsigned))
    assert (items["IXLP"], items["IYLP"], items["IZLP"], items["I4LP"], items["IFOL"]) == ("2", "3", "1", "1", "0")
    assert float(items["DENSMIN"]) == -2.5 and float(items["DENSMAX"]) == 300.0
    assert items["PIXSIZE"] == "15"  # 1.5 nm of the micrograph, not the thumbnail's 1.0 nm
    # sizes, IFOL 0, two limits, the pixel size: nothing else of the buffer is set
    assert items["nonzero_words"] == "7"
    expect = pixels.astype(np.float32).astype(np.float64) if etype == "REAL" else pixels.astype(np.float64)
    assert len(values) == 1
    np.testing.assert_array_equal(values[0], expect.ravel())
    # the header length points at the main image's data, behind the thumbnail's
    raw = fx.image_data(pixels, dm_type, little)
    assert data.index(raw) == int(items["hlen"])


@pytest.mark.parametrize("version", [3, 4])
def test_stack_through_dimensions(tmp_path, version):
    stack = (np.arange(3 * 4 * 5).reshape(3, 4, 5) * 7 - 100).astype(np.int16)
    items, values = ok(read(tmp_path, fx.micrograph(version, stack, 1, little=False)))
    assert (items["IXLP"], items["IYLP"], items["I4LP"], items["IFOL"]) == ("4", "5", "3", "2")
    assert len(values) == 3
    for k in range(3):
        np.testing.assert_array_equal(values[k], stack[k].ravel())
    # two dimensions: one image
    items, values = ok(read(tmp_path, fx.micrograph(version, stack[0], 1)))
    assert (items["I4LP"], items["IFOL"]) == ("1", "0") and len(values) == 1


def test_without_thumbnail_and_limits(tmp_path):
    pixels = np.arange(12).reshape(3, 4)
    items, values = ok(read(tmp_path, fx.micrograph(3, pixels, 1, thumbnail=False)))
    assert items["DENSMIN"] == "0" and items["DENSMAX"] == "0"
    np.testing.assert_array_equal(values[0], pixels.ravel())


def test_limits_do_not_carry_over_between_files(tmp_path):
    pixels = np.arange(6).reshape(2, 3)
    with_limits = ok(read(tmp_path, fx.micrograph(3, pixels, 1, low=1.0, high=2.0)))[0]
    assert with_limits["DENSMIN"] == "1"
    assert ok(read(tmp_path, fx.micrograph(3, pixels, 1)))[0]["DENSMIN"] == "0"


def test_print_out(tmp_path):
    stack = np.zeros((2, 3, 4), dtype=np.uint16)
    r = read(tmp_path, fx.micrograph(4, stack, 10), print_flag=True, name="stack.dm4")
    i = r.lines.index("Header info from DigitalMicrograph file")
    assert r.lines[i - 1:i + 10] == [
        "",
        "Header info from DigitalMicrograph file",
        "---------------------------------------",
        "",
        "DigitalMicrograph version      : 4",
        "DigitalMicrograph input file   : stack.dm4",
        "Number of pixels per line      : 4",
        "Number of lines per image      : 3",
        "Number of images               : 2",
        "Digital Micrograph data format : short (INTG)",
        "ierr=0 unit=15",
    ]


# first dimension's scale and units, the pixel size in Angstrom (0: none usable)
CALIBRATIONS = [
    (1.5, "nm", 15.0),
    (0.25, "\u00b5m", 2500.0),
    (0.25, "um", 2500.0),
    (1.25, "\u00c5", 1.25),
    (1.25, "A", 1.25),
    (50.0, "pm", 0.5),
    (2.0, "1/nm", 0),  # a diffraction pattern: no length
    (1.0, "", 0),  # not calibrated
    (0.0, "nm", 0),
    (-1.5, "nm", 0),
    (float("nan"), "nm", 0),
    (float("inf"), "nm", 0),
    (None, "nm", 0),  # no scale
    (1.5, None, 0),  # no unit
]


@pytest.mark.parametrize("version", [3, 4])
@pytest.mark.parametrize("little", [True, False], ids=["little", "big"])
def test_pixel_size_from_the_first_dimension_calibration(tmp_path, version, little):
    pixels = np.arange(6).reshape(2, 3)
    for scale, units, want in CALIBRATIONS:
        # the second dimension has a calibration of its own, which is not taken
        cal = fx.calibrations([scale, 7.0], [units, "nm"])
        data = fx.micrograph(version, pixels, 1, little=little, calibration=cal)
        items, values = ok(read(tmp_path, data))
        assert float(items["PIXSIZE"]) == pytest.approx(want, rel=1e-6), (scale, units)
        np.testing.assert_array_equal(values[0], pixels.ravel())


@pytest.mark.parametrize("version", [3, 4])
def test_pixel_size_belongs_to_the_image_of_the_data(tmp_path, version):
    pixels = np.arange(6).reshape(2, 3)
    little = version == 3
    thumb = np.zeros((3, 2), dtype=np.uint32)

    def image_list(*groups):
        return fx.dm34(version, [fx.Group("ImageList", list(groups))], little)

    cases = {
        # the thumbnail's calibration (1.0 nm) is not carried over to an image without one
        "image without calibration": (fx.micrograph(version, pixels, 1, little=little, calibration=False), 0),
        "thumbnail without calibration": (image_list(fx.image_group(thumb, 23, little, calibration=False),
                                                     fx.image_group(pixels, 1, little, pixel_size=0.5)), 5.0),
        "calibration behind the data": (fx.micrograph(version, pixels, 1, little=little, pixel_size=0.2,
                                                      calib_after_data=True), 2.0),
        "thumbnail calibration behind its data": (
            image_list(fx.image_group(thumb, 23, little, calib_after_data=True),
                       fx.image_group(pixels, 1, little, calibration=False)), 0),
        # a second image after the one whose data are taken keeps its own calibration
        "second image after it": (image_list(fx.image_group(pixels, 1, little, pixel_size=2.0),
                                             fx.image_group(pixels, 1, little, pixel_size=9.0)), 20.0),
        # entries beyond the root group's count: where the calibration stands is no longer known
        "counts that do not add up": (fx.dm34(version, [fx.Group("ImageList", [fx.image_group(pixels, 1, little)]),
                                                        fx.simple("After", 3, 1)], little, root_count=1), 0),
    }
    for case, (data, want) in cases.items():
        items, values = ok(read(tmp_path, data))
        assert float(items["PIXSIZE"]) == pytest.approx(want), case
        np.testing.assert_array_equal(values[0], pixels.ravel())  # the image itself is always read


def test_byte_order_probe_reads_the_version_first(tmp_path):
    pixels = np.arange(6).reshape(2, 3)
    big4 = fx.micrograph(4, pixels, 1, little=False)
    # the fixed offset-8 probe sees the low half of the DM4 root length and says little-endian,
    # so the walk misreads every value; the version-aware probe finds big-endian
    assert parse(read(tmp_path, big4, cpu="oldprobe"))[0]["cpu"] == str(LITTLE)
    items, values = ok(read(tmp_path, big4))
    assert items["cpu"] == str(BIG)
    np.testing.assert_array_equal(values[0], pixels.ravel())
    for version, little in [(3, True), (3, False), (4, True)]:
        items = ok(read(tmp_path, fx.micrograph(version, pixels, 1, little=little)))[0]
        assert items["cpu"] == str(LITTLE if little else BIG)
    # another version says nothing; a file too short for the byte-order word fails the probe
    assert parse(read(tmp_path, struct.pack(">III", 5, 0, 1)))[0] == {"cpu": "0", "status": "0"}
    assert parse(read(tmp_path, struct.pack(">II", 4, 0)))[0] == {"cpu": "0", "status": "1"}


@pytest.mark.parametrize("version", [3, 4])
def test_entries_moved_past_by_their_size(tmp_path, version):
    """8-byte integer arrays, arrays of two-field structures, structures and text values in front
    of the image are all moved past by their own size."""
    extra = [
        fx.array("Big", 11, [1, -2, 3]),
        fx.array("Bigger", 12, [2 ** 64 - 1]),
        fx.struct_array("Pairs", [7, 2], [(1.0, 2), (3.0, 4), (5.0, 6)]),
        fx.structure("Triple", [6, 6, 6], [1.0, 2.0, 3.0]),
        fx.string_value("Comment", "made by the microscope"),
        fx.char_array("Short", "abc"),
    ]
    pixels = np.arange(20).reshape(4, 5)
    items, values = ok(read(tmp_path, fx.micrograph(version, pixels, 7, extra=extra)))
    np.testing.assert_array_equal(values[0], pixels.ravel())


@functools.lru_cache(maxsize=None)
def _hostile(version=3, little=True):
    """Fixtures that must be refused, with the message they must give."""
    pixels = np.arange(6).reshape(2, 3)
    good = fx.micrograph(version, pixels, 1, little=little)
    w = ">I" if version == 3 else ">Q"
    huge = 2 ** 31 - 1 if version == 3 else 2 ** 62
    read_msg = "**ERROR: Cannot read Digital Micrograph %d header (GET_HEADER_DM34)" % version

    def entry_after(entries):
        return fx.dm34(version, entries, little)

    def raw_data_entry(label, desc_values, payload=b"", n=None):
        """A data entry written by hand, for descriptions the generator would not make."""
        lab = label.encode()
        body = b"%%%%" + struct.pack(w, len(desc_values) if n is None else n)
        body += b"".join(struct.pack(w, d & (2 ** (8 * struct.calcsize(w)) - 1)) for d in desc_values) + payload
        e = bytes([21]) + struct.pack(">H", len(lab)) + lab
        if version == 4:
            e += struct.pack(">Q", len(body))
        return fx.Raw(e + body)

    # groups nested 100000 deep, without any image
    level = bytes([20]) + struct.pack(">H", 0) + (struct.pack(">Q", 0) if version == 4 else b"")
    deep = (level + bytes([1, 0]) + struct.pack(w, 1)) * 100000
    cases = {
        "version 5": (struct.pack(">III", 5, 0, 1) + bytes(20),
                      "**ERROR: Unsupported Gatan file format found (GET_HEADER_DM34)"),
        "truncated": (good[: len(good) // 2], read_msg),
        "no end marker": (good[:-8], read_msg),
        "empty file": (b"", "**ERROR: Cannot read Digital Micrograph 4 header (GET_HEADER_DM34)"),
        "huge array count": (entry_after([raw_data_entry("Data", [20, 2, huge])]), read_msg),
        "huge struct array count": (entry_after([raw_data_entry("X", [20, 15, 0, 1, 0, 3, huge])]), read_msg),
        "huge description count": (entry_after([raw_data_entry("X", [2], n=huge)]),
                                   "**ERROR: Too many tag data descriptions found"),
        "negative field count": (entry_after([raw_data_entry("X", [15, 0, -5])]),
                                 "**ERROR: Unknown tag data description found (GET_HEADER_DM34)"),
        "unknown description": (entry_after([raw_data_entry("Odd", [17, 3])]),
                                "**ERROR: Unknown tag data description found (GET_HEADER_DM34)"),
        "zero descriptions": (entry_after([raw_data_entry("X", [])]),
                              "**ERROR: Unknown tag data description found (GET_HEADER_DM34)"),
        "unknown simple type": (entry_after([raw_data_entry("X", [13], b"\0" * 16)]),
                                "**ERROR: Wrong Tag data type found: 13 (GET_HEADER_DM34)"),
        "unknown array type": (entry_after([raw_data_entry("Data", [20, 21, 4], b"\0" * 16)]),
                               "**ERROR: Wrong Tag data type found: 21 (GET_HEADER_DM34)"),
        "unknown field type": (entry_after([fx.structure("S", [6], [1.0]), raw_data_entry("S", [15, 0, 1, 0, 99])]),
                               "**ERROR: Wrong Tag data type found: 99 (GET_HEADER_DM34)"),
        "label past the end": (entry_after([fx.Raw(bytes([21]) + struct.pack(">H", 65535) + b"abc")]), read_msg),
        "deep nesting": (entry_after([fx.Raw(deep)]),
                         "**ERROR: No image data found in Digital Micrograph file (GET_HEADER_DM34)"),
        # an image passed over for its type is refused by that type, not as missing
        "thumbnail only": (entry_after([fx.Group("ImageList", [fx.image_group(np.zeros((2, 2)), 23, little)])]),
                           "**ERROR: RGBA cannot be converted (GET_HEADER_DM34)"),
        "rgb": (fx.micrograph(version, np.zeros((2, 3)), 8, little=little),
                "**ERROR: RGB images cannot be converted (GET_HEADER_DM34)"),
        "complex as structures": (entry_after([fx.Group("ImageList", [fx.Group("", [fx.Group("ImageData", [
            fx.struct_array("Data", [6, 6], [(1.0, -1.0)] * 6), fx.simple("DataType", 3, 3),
            fx.Group("Dimensions", [fx.simple("", 3, 3), fx.simple("", 3, 2)])])])])]),
            "**ERROR: Complex images cannot be converted (GET_HEADER_DM34)"),
        "no dimensions": (entry_after([fx.array("Data", 2, [1, 2]), fx.simple("DataType", 3, 1)]),
                          "**ERROR: No image dimensions found in Digital Micrograph file (GET_HEADER_DM34)"),
        "more pixels than data": (fx.micrograph(version, pixels, 1, little=little, dims=[3, 2000]),
                                  "**ERROR: Image data of Digital Micrograph file too short (GET_HEADER_DM34)"),
        "stack larger than data": (fx.micrograph(version, pixels, 1, little=little, dims=[3, 2, 2 ** 31 - 1]),
                                   "**ERROR: Image data of Digital Micrograph file too short (GET_HEADER_DM34)"),
        "negative dimension": (fx.micrograph(version, pixels, 1, little=little, dims=[-3, 2]),
                               "**ERROR: Wrong image size found in Digital Micrograph file (GET_HEADER_DM34)"),
        "complex": (fx.micrograph(version, np.zeros((2, 3)), 3, little=little),
                    "**ERROR: Complex images cannot be converted (GET_HEADER_DM34)"),
        "double": (fx.micrograph(version, np.zeros((2, 3)), 12, little=little),
                   "**ERROR: DBLE images cannot be converted (GET_HEADER_DM34)"),
        "unknown data type": (entry_after([fx.array("Data", 2, [0] * 6), fx.simple("DataType", 3, 0),
                                           fx.Group("Dimensions", [fx.simple("", 3, 3), fx.simple("", 3, 2)])]),
                              "**ERROR: Unknown DigitalMicrograph data type found = 0 (GET_HEADER_DM34)"),
    }
    return cases


HOSTILE = sorted(_hostile().keys())


@pytest.mark.parametrize("version", [3, 4])
@pytest.mark.parametrize("case", HOSTILE)
def test_hostile_files_are_refused(tmp_path, version, case):
    data, message = _hostile(version, little=(version == 3))[case]
    if case == "empty file":
        r = read(tmp_path, data, cpu=str(LITTLE))
    else:
        r = read(tmp_path, data, cpu=str(LITTLE if version == 3 else BIG))
    refused(r, message)
