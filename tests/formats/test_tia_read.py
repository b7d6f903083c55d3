"""TIA series files read the way the conversion reads them (series header, then the per-image
header and data of every image from the first to convert), on fixtures written by the independent
generator dm_fixtures: element types, both offset widths, partly filled series, images of
differing sizes and types, and hostile headers that must be refused with a clear message."""
import struct
import sys
from pathlib import Path

import numpy as np
import pytest

import kxtest

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dm_fixtures as fx  # noqa: E402
from test_dm_read import run_bounded  # noqa: E402

DRIVER = kxtest.driver("dmfam_read")


def read(tmp_path, data, first=0, print_flag=False, name="s.ser"):
    path = tmp_path / name
    path.write_bytes(data)
    r = run_bounded([DRIVER, "tia", name, str(first), "1" if print_flag else "0"], tmp_path)
    assert r.status == 0, r.stdout + r.stderr
    assert path.read_bytes() == data
    return r


def blocks(r):
    """The series block (before the first image) and one block per image: dicts of the items,
    with the image's values under "values"."""
    out, cur = [], {}
    for line in r.lines:
        if line.startswith("image="):
            out.append(cur)
            cur = {}
        if line.startswith("values="):
            cur["values"] = np.array([float(v) for v in line[7:].split()])
        elif "=" in line and not line.startswith((" ", "*")):
            for part in line.split():
                k, _, v = part.partition("=")
                cur[k] = v
    out.append(cur)
    return out


TYPES = [
    (1, "PACK", 1, [0, 7, 255]), (2, "INTG", 1, [0, 40000, 65535]), (3, "LONG", 1, [0, 3000000000, 4294967295]),
    (4, "PACK", 0, [-128, 0, 127]), (5, "INTG", 0, [-32768, 5, 32767]),
    (6, "LONG", 0, [-2147483648, 9, 2147483647]), (7, "REAL", 0, [-1.5, 0.0, 1.0e30]),
]


@pytest.mark.parametrize("version", [528, 544])
@pytest.mark.parametrize("code,etype,unsigned,ends", TYPES, ids=[str(t[0]) for t in TYPES])
def test_series_types_and_offset_widths(tmp_path, version, code, etype, unsigned, ends):
    images = []
    for k in range(3):
        p = np.resize(np.array(ends, dtype=np.float64), (4, 5))
        p[1, 1] = k
        images.append((p, code))
    data = fx.tia(images, version=version)
    series, *imgs = blocks(read(tmp_path, data))
    assert series["ierr"] == "0"
    assert (series["type"], series["unsigned"], series["text_blank"], series["text_length"]) == (
        etype, str(unsigned), "1", "800")
    assert (series["IXLP"], series["IYLP"], series["IZLP"], series["IFOL"]) == ("4", "5", "1", "2")
    assert (series["total"], series["valid"], series["arrays"]) == ("3", "3", "3,3")
    assert len(imgs) == 4 and imgs[3]["ierr"] == "1"  # one past the last valid image is refused
    for k in range(3):
        img = imgs[k]
        assert (img["ierr"], img["type"], img["unsigned"], img["IXLP"], img["IYLP"]) == (
            "0", etype, str(unsigned), "4", "5")
        expect = images[k][0].astype(np.dtype(fx.TIA_TYPES[code])).astype(np.float64)
        np.testing.assert_array_equal(img["values"], expect.ravel())
        raw = images[k][0].astype("<" + fx.TIA_TYPES[code]).tobytes()
        assert data.index(fx.tia_element(images[k][0], code)) + 51 == int(img["pos"])
        assert data[int(img["pos"]) - 1:].startswith(raw)


def test_partly_filled_series_and_small_series(tmp_path):
    imgs = [(np.full((2, 3), k), 5) for k in range(7)]
    series, *rest = blocks(read(tmp_path, fx.tia(imgs, total=10, valid=7)))
    assert (series["IFOL"], series["total"], series["valid"], series["arrays"]) == ("6", "10", "7", "10,10")
    assert [b["ierr"] for b in rest] == ["0"] * 7 + ["1"]
    series, *rest = blocks(read(tmp_path, fx.tia([(np.ones((2, 2)), 5)])))
    assert (series["IFOL"], series["arrays"]) == ("0", "2,2")


def test_first_image_to_convert_gives_the_header(tmp_path):
    imgs = [(np.full((2, 3), 1), 5), (np.full((2, 3), 2), 5), (np.full((4, 2), 3), 7)]
    series, *rest = blocks(read(tmp_path, fx.tia(imgs), first=3))
    assert (series["ierr"], series["type"], series["IXLP"], series["IYLP"]) == ("0", "REAL", "4", "2")
    assert rest[0]["ierr"] == "0"
    np.testing.assert_array_equal(rest[0]["values"], np.full(8, 3.0))


def test_images_of_differing_sizes_are_refused_in_one_stack(tmp_path):
    imgs = [(np.full((2, 3), 1), 5), (np.full((2, 3), 2), 5), (np.full((3, 3), 3), 5)]
    r = read(tmp_path, fx.tia(imgs))
    series, a, b, c = blocks(r)
    assert [a["ierr"], b["ierr"], c["ierr"], c["unit"]] == ["0", "0", "1", "0"]
    assert ("\n**ERROR: Images of different sizes in TIA series (GET_LOCAL_HEADER_TIA)\n"
            "         Size of image 1 = 3 x 2\n"
            "         Size of image 3 = 3 x 3\n"
            "         Convert such images one at a time (first = last image)\n") in r.stdout


def test_images_of_differing_types_keep_their_own(tmp_path):
    imgs = [(np.full((2, 2), 1), 1), (np.full((2, 2), -2), 5), (np.full((2, 2), 2.5), 7)]
    _, *rest = blocks(read(tmp_path, fx.tia(imgs)))
    assert [(b["type"], b["unsigned"]) for b in rest[:3]] == [("PACK", "1"), ("INTG", "0"), ("REAL", "0")]
    assert [b["values"][0] for b in rest[:3]] == [1, -2, 2.5]


@pytest.mark.parametrize("version,text", [(544, "4.7.3 or above"), (528, "before 4.7.3")])
def test_print_out(tmp_path, version, text):
    r = read(tmp_path, fx.tia([(np.zeros((3, 4)), 6)], version=version), print_flag=True, name="x.ser")
    i = r.lines.index("Header info from TIA file")
    assert r.lines[i - 1:i + 9] == [
        "", "Header info from TIA file", "-------------------------", "",
        "TIA input image file        : x.ser",
        "Number of pixels per line   : 4",
        "Number of lines per image   : 3",
        "TIA data format             : signed 4-byte integer",
        "TIA version                 : " + text,
        "ierr=0 unit=15",
    ]


def test_offset_field_retried_with_the_other_width(tmp_path):
    # 4-byte offsets behind a 4.7.3 version number: the 8-byte field reads negative (the number of
    # dimensions behind it has its top bit set), so the reader warns and uses 4-byte offsets
    data = bytearray(fx.tia([(np.arange(6).reshape(2, 3), 5)], version=544, wide=False))
    data[29] |= 0x80
    r = read(tmp_path, bytes(data), print_flag=True)
    assert ("\n**WARNING: OFFSET_ARRAY_OFFSET is zero in TIA header\n"
            "           Am trying to use TIA format before vs. 4.7.3.\n") in r.stdout
    assert "TIA version                 : before 4.7.3" in r.stdout
    series, img, _ = blocks(r)
    np.testing.assert_array_equal(img["values"], np.arange(6))
    # a zero field stays zero in both widths
    r = read(tmp_path, fx.tia([(np.zeros((2, 2)), 5)], version=528, offset_field=0))
    assert "           Am trying to use TIA format vs. 4.7.3." in r.stdout


GOOD = [(np.arange(6).reshape(2, 3), 5), (np.arange(6).reshape(2, 3), 5)]


def _patched(data, offset, fmt, value):
    data = bytearray(data)
    struct.pack_into(fmt, data, offset, value)
    return bytes(data)


def _element_at(data, k):
    """Byte offset of element k's header (from the data offset array)."""
    arrays_at = struct.unpack_from("<q", data, 22)[0]
    return struct.unpack_from("<q", data, arrays_at + 8 * k)[0]


def _hostile():
    good = fx.tia(GOOD)
    arrays_at = struct.unpack_from("<q", good, 22)[0]
    e0 = _element_at(good, 0)
    read_msg = "**ERROR: Cannot read TIA header (GET_HEADER_TIA)"
    return {
        "series version": (fx.tia(GOOD, version=600), "**ERROR: Wrong SeriesVersion = 600 (GET_HEADER_TIA)"),
        "1-D data": (fx.tia(GOOD, data_type_id=0x4120), "**ERROR: Input file contains 1-D data (GET_HEADER_TIA)"),
        "data type id": (fx.tia(GOOD, data_type_id=7), "**ERROR: Wrong data type ID = 7 (GET_HEADER_TIA)"),
        "no images": (_patched(good, 14, "<i", 0),
                      "**ERROR: Input file contains no images (GET_HEADER_TIA)\n"
                      "         Number of images as found in header = 0"),
        "no valid images": (_patched(good, 18, "<i", -3),
                            "**ERROR: Input file contains no valid images (GET_HEADER_TIA)\n"
                            "         Number of valid images as found in header = -3"),
        "more valid than total": (_patched(good, 18, "<i", 3),
                                  "**ERROR: More valid images than images in TIA header (GET_HEADER_TIA)"),
        "huge element count": (_patched(_patched(good, 14, "<i", 2 ** 31 - 1), 18, "<i", 2),
                               "**ERROR: Offset arrays lie beyond the end of the TIA file (GET_HEADER_TIA)"),
        "offset arrays past the end": (_patched(good, 22, "<q", len(good) - 8),
                                       "**ERROR: Offset arrays lie beyond the end of the TIA file (GET_HEADER_TIA)"),
        "huge offset": (_patched(good, 22, "<q", 2 ** 62),
                        "**ERROR: Offset arrays lie beyond the end of the TIA file (GET_HEADER_TIA)"),
        "zero offset": (_patched(good, 22, "<q", 0),
                        "**ERROR: OFFSET_ARRAY_OFFSET is zero in TIA header (GET_HEADER_TIA)"),
        "element past the end": (_patched(good, arrays_at, "<q", len(good) + 100),
                                 read_msg + "\n         The header of image 1 lies beyond the end of the file"),
        "negative element offset": (_patched(good, arrays_at, "<q", -40), read_msg),
        "huge image": (_patched(good, e0 + 42, "<i", 2 ** 31 - 1),
                       "**ERROR: Image data beyond the end of the TIA file (GET_HEADER_TIA)"),
        "negative size": (_patched(good, e0 + 46, "<i", -2),
                          "**ERROR: Wrong image size found in TIA file (GET_HEADER_TIA)"),
        "type 0": (_patched(good, e0 + 40, "<h", 0), "**ERROR: TIA data format not recognized = 0 (GET_HEADER_TIA)"),
        "complex": (_patched(good, e0 + 40, "<h", 9), "**ERROR: TIA image format DBLE not supported  (GET_HEADER_TIA)"),
        "truncated": (good[: e0 + 55],
                      "**ERROR: Offset arrays lie beyond the end of the TIA file (GET_HEADER_TIA)"),
        "description length": (_patched(good, 58, "<i", -5), read_msg),
        "huge description": (_patched(good, 58, "<i", 2 ** 31 - 1), read_msg),
        "empty file": (b"", read_msg),
    }


HOSTILE = _hostile()


@pytest.mark.parametrize("case", sorted(HOSTILE))
def test_hostile_series_are_refused(tmp_path, case):
    data, message = HOSTILE[case]
    r = read(tmp_path, data)
    series = blocks(r)[0]
    assert (series["ierr"], series["unit"]) == ("1", "0"), r.stdout
    assert "\n" + message in r.stdout, r.stdout
    assert "values=" not in r.stdout


def test_image_numbers_are_range_checked(tmp_path):
    r = read(tmp_path, fx.tia(GOOD, total=4, valid=2), first=3)
    assert ("\n**ERROR: Image number out of range = 3 (GET_HEADER_TIA)\n"
            "         Number of valid images = 2\n") in r.stdout
    assert blocks(r)[0]["ierr"] == "1"


def test_later_image_beyond_the_end(tmp_path):
    good = fx.tia(GOOD)
    bad = _patched(good, _element_at(good, 1) + 42, "<i", 100000)
    r = read(tmp_path, bad)
    series, first, second = blocks(r)
    assert (series["ierr"], first["ierr"], second["ierr"], second["unit"]) == ("0", "0", "1", "0")
    assert "**ERROR: Image data beyond the end of the TIA file (GET_LOCAL_HEADER_TIA)" in r.stdout
