"""SPIDER images, volumes and stacks through fx2fx, on files of the independent SPIDER generator and
reader of the format tests: imported to the suite's pair in both byte orders, converted SPIDER to
SPIDER in every pair of byte orders with the header values carried value by value and the chosen
export byte order holding for every header and the data, and hostile headers refused cleanly."""
import numpy as np
import pytest

import korvex_pair as kp
from fx2fx_run import converted, fx2fx_bounded as fx2fx, refused_leaving_nothing as refused

import test_spider_files as sp  # noqa: E402  (the generator and reader, tests/formats)

SPIDER = {"FORMAT_INP": "SPIDER", "KEEP_TYPE": "CHANGE_DATA_FORMAT"}
KINDS = {
    "image": {},
    "stack": {"SET_IMP_FORMAT_2D_MULT_GENERAL": "STACKED_IMAGE_FILE"},
    "volume": {"INP_2D_OR_3D": "3D"},
}
CPU = {"<": "PC/MS-WINDOWS", ">": "POWERPC-MAC"}

# SPIDER-only values a reader keeps for a SPIDER writer, and the values of the suite's header
CARRIED = {14: 1, 15: 30.0, 16: 40.0, 17: 50.0, 18: 1.25, 19: -2.5, 20: 3.75, 21: 0.5, 31: 2,
           32: 11.0, 33: 12.0, 34: 13.0, 35: 21.0, 36: 22.0, 37: 23.0, 101: 31.0, 102: 32.0, 103: 33.0,
           104: 1, 38: 2.5, 39: 300000.0, 41: 17}


def data_of(kind):
    shape = {"image": (1, 6, 5), "stack": (3, 6, 5), "volume": (4, 6, 5)}[kind]
    return (np.arange(np.prod(shape), dtype=np.float64).reshape(shape) * 1.5 - 20).astype(np.float32)


def write(path, kind, order, values=None, title=b""):
    d = data_of(kind)
    if kind == "image":
        sp.write_image(path, d[0], order, values=values, title=title)
    elif kind == "volume":
        sp.write_volume(path, d, order, values=values, title=title)
    else:
        sp.write_stack(path, d, order, file_values=values, image_values=[dict(values or {})] * len(d), title=title)
    return d


@pytest.mark.parametrize("order", "<>")
@pytest.mark.parametrize("kind", list(KINDS))
def test_spider_import(tmp_path, kind, order):
    d = write(tmp_path / "in.spi", kind, order)
    before = (tmp_path / "in.spi").read_bytes()
    r = converted(fx2fx(tmp_path, "in.spi", **SPIDER, **KINDS[kind]))
    assert ("UNIX SPIDER (SGI/SUN)" if order == ">" else "UNIX SPIDER (DEC/LINUX)") in r.stdout
    assert (tmp_path / "in.spi").read_bytes() == before
    pair = kp.read_pair(tmp_path / "out")
    # SPIDER keeps its lines bottom up: the standard coordinate conversion turns them over
    np.testing.assert_array_equal(pair.stack(), d[:, ::-1, :])
    assert pair.headers[0]["PIXSIZE"] == 1.5


@pytest.mark.parametrize("order_out", "<>")
@pytest.mark.parametrize("order_in", "<>")
@pytest.mark.parametrize("kind", list(KINDS))
def test_spider_to_spider_keeps_header_and_chosen_byte_order(tmp_path, kind, order_in, order_out):
    d = write(tmp_path / "in.spi", kind, order_in, values=CARRIED, title=b"a title  of  the file")
    out = "out.spi"
    r = converted(fx2fx(tmp_path, "in.spi", FORMAT_OUT="SPIDER", OUT2D_WITH_EXTENSION=out,
                        OUT2D_MULT_WITH_EXTENSION=out, OUT3D_SINGLE3D_WITH_EXTENSION=out, CPUEXPU=CPU[order_out],
                        PIXEL_SIZE="3.25", VOXEL_SIZE="3.25", **SPIDER, **KINDS[kind]))
    assert "Pixel size" in r.stdout or "Voxel size" in r.stdout
    # the reader checks the byte order of every header and the record layout
    order, head, images = sp.read_spider(tmp_path / out)
    assert order == order_out
    v = head["v"]
    assert (int(v[5]), int(v[24]), int(v[26])) == {"image": (1, 0, 0), "stack": (1, 2, 3),
                                                   "volume": (3, 0, 0)}[kind]
    np.testing.assert_array_equal(np.concatenate([im.reshape(-1, *d.shape[1:]) for _, im in images]), d)
    headers = [head] + ([ih for ih, _ in images] if kind == "stack" else [])
    for h in headers:
        for n, value in CARRIED.items():
            want = 3.25 if n == 38 else value  # the pixel size the user gave is used
            assert h["v"][n] == pytest.approx(want, rel=1e-6), n
        assert h["title"].rstrip(b" ").startswith(b"a title  of  the file")


def test_spider_statistics_and_empty_angles(tmp_path):
    # no statistics flag: nothing taken from values 7 to 10; no angles: flag 0 on export
    d = write(tmp_path / "in.spi", "image", ">", values={6: 0, 7: 99.0, 8: -99.0, 9: 5.0, 10: -1.0})
    converted(fx2fx(tmp_path, "in.spi", FORMAT_OUT="SPIDER", OUT2D_WITH_EXTENSION="out.spi", CPUEXPU="LINUX",
                    **SPIDER))
    _, head, _ = sp.read_spider(tmp_path / "out.spi")
    v = head["v"]
    assert (v[6], v[7], v[8]) == (1, d.max(), d.min())
    assert v[9] == pytest.approx(d.mean(), rel=1e-6)
    assert (v[14], v[15], v[16], v[17]) == (0, 0, 0, 0)


# ---- hostile headers ----------------------------------------------------------------------------------

def _header_with(kind, **values):
    def make(path):
        write(path, kind, "<")
        raw = bytearray(path.read_bytes())
        for n, value in values.items():
            k = int(n[1:])
            raw[4 * (k - 1):4 * k] = np.float32(value).tobytes()
        path.write_bytes(bytes(raw))
    return make


def _truncated(path):
    write(path, "stack", "<")
    raw = path.read_bytes()
    path.write_bytes(raw[:len(raw) - 40])


def _image_header_with(values):
    # the second image of a stack carries its own, hostile header
    def make(path):
        sp.write_stack(path, data_of("stack"), "<", image_values=[{}, values, {}])
    return make


HOSTILE = [
    ("negative-columns", "image", _header_with("image", v12=-5)),
    ("huge-columns", "image", _header_with("image", v12=1.0e9)),
    ("huge-rows", "image", _header_with("image", v2=3.0e9)),
    ("huge-sections", "volume", _header_with("volume", v1=-7.0e8)),
    ("header-past-end", "image", _header_with("image", v22=1.0e9)),
    ("huge-stack-count", "stack", _header_with("stack", v26=2.0e9)),
    ("truncated-stack", "stack", _truncated),
    ("not-a-number", "image", _header_with("image", v12=float("nan"))),
    ("image-larger-than-file-header", "stack", _image_header_with({2: 600.0, 12: 700.0})),
    ("image-header-length-past-end", "stack", _image_header_with({22: 1.0e6})),
]


@pytest.mark.parametrize("kind, make", [h[1:] for h in HOSTILE], ids=[h[0] for h in HOSTILE])
def test_hostile_spider_files_are_refused(tmp_path, kind, make):
    make(tmp_path / "in.spi")
    before = (tmp_path / "in.spi").read_bytes()
    r = fx2fx(tmp_path, "in.spi", **SPIDER, **KINDS[kind])
    refused(r, tmp_path, "HEADER_SPIDER)\n")
    assert (tmp_path / "in.spi").read_bytes() == before


@pytest.mark.parametrize("order", "<>")
@pytest.mark.parametrize("kind", list(KINDS))
def test_suite_pair_to_spider(tmp_path, kind, order):
    d = data_of(kind)
    headers = {"IZLP": len(d), "I4LP": 1} if kind == "volume" else None
    kp.write_pair(tmp_path / "in", d if kind != "image" else d[0], etype="REAL", headers=headers)
    out = "out.spi"
    converted(fx2fx(tmp_path, None, FORMAT_INP="KORVEX", IMP2D_NO_EXTENSION="in", IMP2D_MULT_NO_EXTENSION="in",
                    IMP3D_NO_EXTENSION="in", FORMAT_OUT="SPIDER", OUT2D_WITH_EXTENSION=out,
                    OUT2D_MULT_WITH_EXTENSION=out, OUT3D_SINGLE3D_WITH_EXTENSION=out, CPUEXPU=CPU[order],
                    **{k: v for k, v in KINDS[kind].items() if k == "INP_2D_OR_3D"}))
    got_order, head, images = sp.read_spider(tmp_path / out)
    assert got_order == order
    assert (int(head["v"][5]), int(head["v"][24]), int(head["v"][26])) == {
        "image": (1, 0, 0), "stack": (1, 2, 3), "volume": (3, 0, 0)}[kind]
    got = np.concatenate([im.reshape(-1, *d.shape[1:]) for _, im in images])
    np.testing.assert_array_equal(got, d[:, ::-1, :])


def test_spider_stack_to_one_file_per_image(tmp_path):
    # each file holds one image: no stack header, no per-image headers
    d = write(tmp_path / "in.spi", "stack", ">", values=CARRIED)
    converted(fx2fx(tmp_path, "in.spi", FORMAT_OUT="SPIDER", SET_EXP_2D_MULT_FORMAT_2D_MULT="SET_OF_MANY_IMAGE_FILES",
                    OUT2D_MULT_ROOTNAME="part_", OUT2D_MULT_NUMBERS="1", OUT2D_MULT_LOC_LENGTH="2",
                    OUT2D_MULT_EXTENSION="spi", CPUEXPU="LINUX", **SPIDER, **KINDS["stack"]))
    for k in range(3):
        order, head, images = sp.read_spider(tmp_path / ("part_%02d.spi" % (k + 1)))
        assert order == "<" and (int(head["v"][5]), int(head["v"][24]), int(head["v"][26])) == (1, 0, 0)
        np.testing.assert_array_equal(images[0][1][0], d[k])
        assert head["v"][15:18].tolist() == [30.0, 40.0, 50.0]
