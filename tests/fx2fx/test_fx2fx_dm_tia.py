"""Digital Micrograph 2, 3 and 4 micrographs and TIA series converted by fx2fx to the suite's pair,
on fixtures of the independent generator dm_fixtures: element types (unsigned ones too), both byte
orders, thumbnails skipped, stacks through "Dimensions", lists of files whose names carry no
typical extension, series of images of differing sizes, and hostile headers refused cleanly."""
import struct

import numpy as np
import pytest

import korvex_pair as kp
from fx2fx_dm_run import converted, fx2fx, refused

import dm_fixtures as fx  # noqa: E402  (tests/formats, put on the path by fx2fx_dm_run)

# Values beyond the suite's signed types are kept by changing the export type, not clipped.
DM = {"FORMAT_INP": "DIGITAL_MICROGRAPH", "KEEP_TYPE": "CHANGE_DATA_FORMAT"}

# DM data type, values that show sign and range (unsigned ones above the signed range)
TYPES = [
    (1, [-32768, -5, 0, 32767]),
    (2, [-1.5, 0.25, 3.0e7, -7.0e-3]),
    (6, [0, 7, 200, 255]),
    (7, [-2000000000, -1, 0, 70000]),
    (9, [-128, -1, 0, 127]),
    (10, [0, 1, 40000, 65535]),
    (11, [0, 1, 3000000000, 4294967295]),
]


def pixels(ends, shape=(5, 7)):
    p = np.resize(np.array(ends, dtype=np.float64), shape)
    p.flat[3] = 9  # a value that marks the orientation
    return p


def read_out(tmp_path, name="out"):
    pair = kp.read_pair(tmp_path / name)
    return pair, pair.stack().astype(np.float64)


def expected(p, dm_type):
    return np.asarray(p).astype(fx.DM_TYPES[dm_type][0]).astype(np.float64)


@pytest.mark.parametrize("version", [3, 4])
@pytest.mark.parametrize("little", [True, False], ids=["little", "big"])
@pytest.mark.parametrize("dm_type, ends", TYPES, ids=[str(t[0]) for t in TYPES])
def test_dm34_micrographs(tmp_path, version, little, dm_type, ends):
    p = pixels(ends)
    name = "m.dm%d" % version
    data = fx.micrograph(version, p, dm_type, little=little)
    (tmp_path / name).write_bytes(data)
    r = converted(fx2fx(tmp_path, name, **DM))
    assert "DigitalMicrograph version      : %d\n" % version in r.stdout
    assert (tmp_path / name).read_bytes() == data
    pair, values = read_out(tmp_path)
    # the RGB thumbnail ahead of the micrograph is skipped: the second image's sizes and values
    assert values.shape == (1, 5, 7)
    np.testing.assert_allclose(values[0], expected(p, dm_type), rtol=1e-7)  # REAL keeps 24 bits
    h = pair.headers[0]
    assert (h["DENSMIN"], h["DENSMAX"]) == pytest.approx((values.min(), values.max()), rel=1e-6)


def test_dm34_stack_through_dimensions(tmp_path):
    stack = np.arange(3 * 4 * 6, dtype=np.float64).reshape(3, 4, 6) * 7 - 100
    for version in (3, 4):
        name = "s.dm%d" % version
        (tmp_path / name).write_bytes(fx.micrograph(version, stack, 1, little=version == 4))
        converted(fx2fx(tmp_path, name, SET_IMP_FORMAT_2D_MULT_GENERAL="STACKED_IMAGE_FILE", **DM))
        pair, values = read_out(tmp_path)
        assert len(pair.locations) == 3
        np.testing.assert_array_equal(values, stack)
        for f in ("out.hed", "out.img"):
            (tmp_path / f).unlink()


@pytest.mark.parametrize("dm_type, ends", [t for t in TYPES if t[0] in (1, 2, 6, 7, 10)],
                         ids=[str(t[0]) for t in TYPES if t[0] in (1, 2, 6, 7, 10)])
def test_dm2_micrographs(tmp_path, dm_type, ends):
    p = pixels(ends, (6, 4))
    (tmp_path / "m.dmg").write_bytes(fx.dm2(p, dm_type, dmin=float(p.min()), dmax=float(p.max()), order="vumxi"))
    converted(fx2fx(tmp_path, "m.dmg", **DM))
    _, values = read_out(tmp_path)
    np.testing.assert_array_equal(values[0], expected(p, dm_type))


def test_dm_to_spider_in_the_chosen_byte_order(tmp_path):
    # the file's calibration (1.5 nm) is the pixel size: none is asked, 15 Angstrom is written
    p = pixels(TYPES[1][1])
    (tmp_path / "m.dm3").write_bytes(fx.micrograph(3, p, 2))
    r = converted(fx2fx(tmp_path, "m.dm3", FORMAT_OUT="SPIDER", OUT2D_WITH_EXTENSION="out.spi",
                        OUT2D_MULT_WITH_EXTENSION="out.spi", CPUEXPU="POWERPC-MAC", **DM))
    assert "Pixel size (in Angstrom)" not in r.stdout
    raw = (tmp_path / "out.spi").read_bytes()
    head = np.frombuffer(raw[:1024], ">f4")
    assert (head[1], head[11], head[37]) == (5, 7, 15)
    # SPIDER keeps its lines in the opposite order to the suite's and DM's
    np.testing.assert_array_equal(np.frombuffer(raw, ">f4", 35, int(head[21])).reshape(5, 7), expected(p, 2)[::-1])


def test_pixel_size_from_the_calibration(tmp_path):
    """The micrograph's own calibration is exported; a file without a usable one (a version 2
    file never has one) exports 0, the suite's "none known". The pixel size is never asked for
    this format: the front end types no answer for it."""
    p = pixels(TYPES[1][1])
    cases = [
        ("m.dm4", fx.micrograph(4, p, 1, little=False, pixel_size=0.2), 2.0),
        ("m.dm3", fx.micrograph(3, p, 1, pixel_size=0.5, units="\u00b5m"), 5000.0),
        ("m.dm3", fx.micrograph(3, p, 1, calibration=False), 0.0),  # the thumbnail's is not taken
        ("m.dm4", fx.micrograph(4, p, 1, pixel_size=float("nan")), 0.0),
        ("m.dm4", fx.micrograph(4, p, 1, units="1/nm"), 0.0),
        ("m.dmg", fx.dm2(p, 1), 0.0),
    ]
    for name, data, size in cases:
        (tmp_path / name).write_bytes(data)
        r = converted(fx2fx(tmp_path, name, **DM))
        assert "Pixel size (in Angstrom)" not in r.stdout, name
        pair, values = read_out(tmp_path)
        assert pair.headers[0]["PIXSIZE"] == pytest.approx(size), (name, size)
        np.testing.assert_array_equal(values[0], expected(p, 1))
        for f in ("out.hed", "out.img", name):
            (tmp_path / f).unlink()


# ---- lists of file names --------------------------------------------------------------------------

LIST = {"SET_IMP_FORMAT_2D_MULT_GENERAL": "SET_OF_MANY_IMAGE_FILES",
        "IMPORT_MANY_INTERACTIVE_OR_FILE": "FILE_OF_FILENAMES", "IMPORT_MANY_TEXT_FILE": "files.txt",
        "OUT2D_MULT_NO_EXTENSION": "out"}


def test_list_files_without_typical_extension_take_the_chosen_flavour(tmp_path):
    a = pixels([-300, -5, 0, 300], (4, 5))
    b = a * 2 - 1
    c = a + 100
    (tmp_path / "a.dm4").write_bytes(fx.micrograph(4, a, 1))
    (tmp_path / "b_image").write_bytes(fx.micrograph(3, b, 1, little=False))
    (tmp_path / "c.data").write_bytes(fx.micrograph(3, c, 1))
    (tmp_path / "files.txt").write_text("a.dm4\n  b_image\n\nc.data\n")
    r = converted(fx2fx(tmp_path, DM_FORMAT_IMPORT="DM3", **LIST, **DM))
    assert r.stdout.count("**WARNING: The input file has no (typical) Digital") == 2
    # the first file's extension does not stick to the files after it
    assert r.stdout.count("DigitalMicrograph version      : 3\n") + r.stdout.count(
        "DigitalMicrograph version      : 4\n") >= 2
    pair, values = read_out(tmp_path)
    assert len(pair.locations) == 3
    np.testing.assert_array_equal(values, np.stack([a, b, c]))


def test_list_files_each_give_their_own_pixel_size(tmp_path):
    a = pixels([-300, -5, 0, 300], (4, 5))
    (tmp_path / "a.dm4").write_bytes(fx.micrograph(4, a, 1, pixel_size=0.2))
    (tmp_path / "b.dm3").write_bytes(fx.micrograph(3, a, 1, little=False, pixel_size=3.0, units="\u00c5"))
    (tmp_path / "files.txt").write_text("a.dm4\nb.dm3\n")
    r = converted(fx2fx(tmp_path, **LIST, **DM))
    assert "Pixel size (in Angstrom)" not in r.stdout
    pair, _ = read_out(tmp_path)
    assert [h["PIXSIZE"] for h in pair.headers] == pytest.approx([2.0, 3.0])
    # a file without a calibration in between exports 0, the others keep theirs
    for f in ("out.hed", "out.img"):
        (tmp_path / f).unlink()
    (tmp_path / "c.dm3").write_bytes(fx.micrograph(3, a, 1, calibration=False))
    (tmp_path / "files.txt").write_text("a.dm4\nc.dm3\nb.dm3\n")
    r = converted(fx2fx(tmp_path, **LIST, **DM))
    assert "Pixel size (in Angstrom)" not in r.stdout
    pair, _ = read_out(tmp_path)
    assert [h["PIXSIZE"] for h in pair.headers] == pytest.approx([2.0, 0.0, 3.0])


def test_list_file_after_another_flavour_keeps_the_chosen_one(tmp_path):
    # a version 2 file without extension after a ".dm3": read as the chosen DM2, not as DM3
    a = pixels([-300, -5, 0, 300], (4, 5))
    (tmp_path / "a.dm3").write_bytes(fx.micrograph(3, a, 1))
    (tmp_path / "b_image").write_bytes(fx.dm2(a + 1, 1))
    (tmp_path / "files.txt").write_text("a.dm3\nb_image\n")
    r = converted(fx2fx(tmp_path, DM_FORMAT_IMPORT="DM2", **LIST, **DM))
    assert "**WARNING: Different Digital Micrograph formats\n" in r.stdout
    _, values = read_out(tmp_path)
    np.testing.assert_array_equal(values, np.stack([a, a + 1]))


# ---- TIA series -------------------------------------------------------------------------------------

TIA = {"FORMAT_INP": "TIA/EMI/SER", "SET_IMP_FORMAT_2D_MULT_GENERAL": "STACKED_IMAGE_FILE",
       "KEEP_TYPE": "CHANGE_DATA_FORMAT"}


@pytest.mark.parametrize("version", [528, 544])
@pytest.mark.parametrize("code, ends", [(2, [0, 40000, 65535, 1]), (5, [-32768, 5, 32767, 0]),
                                        (3, [0, 3000000000, 1, 2]), (7, [-1.5, 0.0, 1.0e30, 2.0])])
def test_tia_series(tmp_path, version, code, ends):
    images = [pixels(ends, (4, 5)) + k for k in range(3)]
    data = fx.tia([(p, code) for p in images], version=version, total=5)
    (tmp_path / "s.ser").write_bytes(data)
    converted(fx2fx(tmp_path, "s", **TIA))
    assert (tmp_path / "s.ser").read_bytes() == data
    pair, values = read_out(tmp_path)
    assert len(pair.locations) == 3
    want = np.stack([p.astype(fx.TIA_TYPES[code]).astype(np.float64) for p in images])
    # TIA keeps its lines bottom up: the standard coordinate conversion turns them over
    np.testing.assert_allclose(values, want[:, ::-1], rtol=1e-7)


def test_tia_series_of_differing_sizes_is_refused(tmp_path):
    # each image has its own sizes; one larger than the first must never overrun the buffer
    images = [(pixels([1, 2], (4, 5)), 7), (pixels([3, 4], (40, 50)), 7), (pixels([5, 6], (4, 5)), 7)]
    (tmp_path / "s.ser").write_bytes(fx.tia(images))
    refused(fx2fx(tmp_path, "s", **TIA), tmp_path, "**ERROR: Images of different sizes in TIA series")
    images[1] = (pixels([3, 4], (2, 3)), 7)
    (tmp_path / "s.ser").write_bytes(fx.tia(images))
    refused(fx2fx(tmp_path, "s", **TIA), tmp_path, "**ERROR: Images of different sizes in TIA series")


def test_tia_series_of_differing_types_is_read_per_image(tmp_path):
    images = [pixels([1, 2], (4, 5)), pixels([40000, 3], (4, 5)), pixels([-1.5, 2.5], (4, 5))]
    (tmp_path / "s.ser").write_bytes(fx.tia(list(zip(images, (1, 2, 7)))))
    converted(fx2fx(tmp_path, "s", **TIA))
    pair, values = read_out(tmp_path)
    # the first image decides the file's type (PACK); each later image is read in its own type
    # and scaled into that range
    assert pair.etype == "PACK"
    np.testing.assert_array_equal(values[0], images[0][::-1])
    for k in (1, 2):
        v = images[k][::-1]
        np.testing.assert_allclose(values[k], (v - v.min()) / (v.max() - v.min()) * 255, atol=1)


# ---- hostile files ----------------------------------------------------------------------------------

def _dm3_with(entries):
    return fx.dm34(3, entries)


def _huge_dimensions():
    p = np.zeros((4, 5))
    return fx.micrograph(3, p, 1, thumbnail=False, dims=[1 << 30, 1 << 30])


def _data_past_end():
    data = fx.micrograph(3, np.zeros((4, 5)), 1, thumbnail=False)
    return data[:-200]


def _negative_dimension():
    return fx.micrograph(3, np.zeros((4, 5)), 1, thumbnail=False, dims=[-5, 4])


def _no_data():
    return _dm3_with([fx.Group("ImageList", [fx.Group("", [fx.Group("ImageData", [
        fx.simple("DataType", 3, 1), fx.Group("Dimensions", [fx.simple("", 3, 5), fx.simple("", 3, 4)])])])])])


HOSTILE_DM = [
    ("huge-root-count", lambda: fx.dm34(3, [fx.simple("A", 3, 1)], root_count=(1 << 32) - 1), "m.dm3"),
    ("huge-dm4-root-count", lambda: fx.dm34(4, [fx.simple("A", 3, 1)], root_count=(1 << 62)), "m.dm4"),
    ("huge-description-count", lambda: _dm3_with([fx.Raw(b"\x15\x00\x01A%%%%" + b"\x7f\xff\xff\xff")]), "m.dm3"),
    ("huge-dimensions", _huge_dimensions, "m.dm3"),
    ("negative-dimension", _negative_dimension, "m.dm3"),
    ("data-past-end", _data_past_end, "m.dm3"),
    ("no-data", _no_data, "m.dm3"),
    ("truncated", lambda: fx.micrograph(4, np.zeros((4, 5)), 1)[:300], "m.dm4"),
    ("dm2-huge-image", lambda: fx.dm2(np.zeros((4, 5)), 1)[:14] + b"\x7f\xff\x7f\xff\x00\x02\x00\x01", "m.dmg"),
    ("dm2-no-end", lambda: fx.dm2(np.zeros((4, 5)), 1, order="vu", end=False), "m.dmg"),
]


@pytest.mark.parametrize("make, name", [h[1:] for h in HOSTILE_DM], ids=[h[0] for h in HOSTILE_DM])
def test_hostile_dm_files_are_refused(tmp_path, make, name):
    data = make()
    (tmp_path / name).write_bytes(data)
    refused(fx2fx(tmp_path, name, **DM), tmp_path, "(GET_HEADER_DM")
    assert (tmp_path / name).read_bytes() == data


def _tia_bytes(total=None, valid=None, **kw):
    """A good series of two images whose counts are then overwritten in the header."""
    data = bytearray(fx.tia([(pixels([1, 2], (4, 5)), 7)] * 2, **kw))
    for at, value in ((14, total), (18, valid)):
        if value is not None:
            data[at:at + 4] = struct.pack("<i", value)
    return bytes(data)


def _tia_element_past_end():
    data = bytearray(_tia_bytes())
    # the first image claims 50000 x 50000 pixels
    at = data.index(fx.tia_element(pixels([1, 2], (4, 5)), 7)) + 42
    data[at:at + 8] = (50000).to_bytes(4, "little") * 2
    return bytes(data)


HOSTILE_TIA = [
    ("huge-total", lambda: _tia_bytes(total=(1 << 31) - 1)),
    ("offsets-past-end", lambda: _tia_bytes(offset_field=1 << 40)),
    ("huge-valid", lambda: _tia_bytes(total=(1 << 31) - 1, valid=(1 << 31) - 1)),
    ("negative-total", lambda: _tia_bytes(total=-3, valid=-3)),
    ("element-past-end", _tia_element_past_end),
    ("truncated", lambda: _tia_bytes()[:40]),
]


@pytest.mark.parametrize("make", [h[1] for h in HOSTILE_TIA], ids=[h[0] for h in HOSTILE_TIA])
def test_hostile_tia_files_are_refused(tmp_path, make):
    data = make()
    (tmp_path / "s.ser").write_bytes(data)
    refused(fx2fx(tmp_path, "s", **TIA), tmp_path, "(GET_HEADER_TIA)")
    assert (tmp_path / "s.ser").read_bytes() == data
