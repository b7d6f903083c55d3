"""fx2fx with TIFF files: TIFFs written by tifffile and PIL converted to the suite's format, the
suite's images and stacks exported to TIFF and read back by tifffile, tiffinfo and fx2fx itself,
the RGB export and damaged files."""
import shutil
import struct
import subprocess

import numpy as np
import pytest
import tifffile
from PIL import Image

import korvex_pair as kp
from fx2fx_run import convert, ok

RNG = np.random.default_rng(13)


def pair_values(tmp_path, base="out"):
    return kp.read_pair(str(tmp_path / base)).stack().astype(np.float64)


def to_korvex(tmp_path, name, stack=False, **more):
    r = ok(convert(tmp_path, "TIFF", name, "KORVEX", "out", stack=stack, **more))
    return r, pair_values(tmp_path)


# ---- TIFFs of other programs to the suite's format --------------------------------------------

def ramp(dtype, shape=(5, 7)):
    info = np.iinfo(dtype) if np.issubdtype(dtype, np.integer) else None
    if info is None:
        return RNG.normal(0, 1000, shape).astype(dtype)
    # the extremes of the type and values in between
    v = np.linspace(info.min, info.max, shape[0] * shape[1]).round().astype(np.int64).reshape(shape)
    v[0, 0], v[-1, -1], v[0, 1] = info.min, info.max, 0 if info.min < 0 else 1
    return v.astype(dtype)


GREY = [np.uint8, np.int8, np.uint16, np.int16, np.uint32, np.int32, np.float32]


@pytest.mark.parametrize("dtype", GREY, ids=[np.dtype(d).name for d in GREY])
def test_grey_tiffs_of_tifffile_keep_their_values(tmp_path, dtype):
    a = ramp(dtype)
    tifffile.imwrite(tmp_path / "in.tif", a)
    _, got = to_korvex(tmp_path, "in.tif")
    assert got.shape == (1,) + a.shape
    # unsigned 32-bit data have no integer type of the suite that holds them: they become REAL
    want = a.astype(np.float32) if dtype == np.uint32 else a
    np.testing.assert_array_equal(got[0], want.astype(np.float64))
    assert kp.read_pair(str(tmp_path / "out")).etype == {np.uint8: "PACK", np.int8: "INTG", np.int16: "INTG",
                                                         np.int32: "LONG"}.get(dtype, "REAL")


PIL_MODES = [("L", np.uint8), ("I;16", np.uint16), ("I", np.int32), ("F", np.float32)]


@pytest.mark.parametrize("mode, dtype", PIL_MODES, ids=[m for m, _ in PIL_MODES])
def test_grey_tiffs_of_pil_keep_their_values(tmp_path, mode, dtype):
    a = ramp(dtype, (6, 9)) if mode != "F" else RNG.normal(0, 50, (6, 9)).astype(np.float32)
    if mode == "I":
        a = (a // 4).astype(np.int32)        # PIL's "I" TIFFs
    Image.fromarray(a, mode=mode).save(tmp_path / "in.tif")
    _, got = to_korvex(tmp_path, "in.tif")
    np.testing.assert_array_equal(got[0], a.astype(np.float64))


def test_multi_page_tiffs_of_tifffile_and_pil_give_every_page(tmp_path):
    pages = (RNG.integers(0, 60000, (5, 6, 7))).astype(np.uint16)
    # one directory per page, no PageNumber tag
    tifffile.imwrite(tmp_path / "tf.tif", pages, photometric="minisblack", metadata=None)
    Image.fromarray(pages[0]).save(tmp_path / "pil.tif", save_all=True,
                                   append_images=[Image.fromarray(p) for p in pages[1:]])
    for name in ("tf.tif", "pil.tif"):
        r, got = to_korvex(tmp_path, name, stack=True)
        np.testing.assert_array_equal(got, pages.astype(np.float64), err_msg=name)
    # a range of pages
    _, got = to_korvex(tmp_path, "tf.tif,2,3", stack=True)
    np.testing.assert_array_equal(got, pages[1:3].astype(np.float64))


def test_tiled_tiff_with_partial_tiles(tmp_path):
    a = RNG.integers(0, 65535, (40, 50)).astype(np.uint16)           # 40 x 50 in 16 x 32 tiles
    tifffile.imwrite(tmp_path / "in.tif", a, tile=(16, 32))
    _, got = to_korvex(tmp_path, "in.tif")
    np.testing.assert_array_equal(got[0], a)


def rgb_image():
    rgb = RNG.integers(0, 256, (4, 6, 3)).astype(np.uint8)
    rgb[0, 0] = (255, 0, 0)
    return rgb


def test_colour_tiff_to_grey_and_to_three_planes(tmp_path):
    rgb = rgb_image()
    Image.fromarray(rgb, "RGB").save(tmp_path / "pil.tif")
    tifffile.imwrite(tmp_path / "tf.tif", rgb, photometric="rgb")
    want = 0.114 * rgb[..., 2] + (0.299 * rgb[..., 0] + 0.587 * rgb[..., 1])
    for name in ("pil.tif", "tf.tif"):
        _, got = to_korvex(tmp_path, name, TIFF_FORMAT_IN="COLOUR_IMAGE", TIFF_CONVERT="GREYSCALE_IMAGE")
        np.testing.assert_allclose(got[0], want, atol=1e-4)
        assert got[0, 0, 0] == pytest.approx(76.245, abs=1e-4)
    # the three channels as three images
    _, got = to_korvex(tmp_path, "tf.tif", TIFF_FORMAT_IN="COLOUR_IMAGE", TIFF_CONVERT="THREE_RGB_IMAGES",
                       RGB_INP_SET_SINGLE="SINGLE_TIFF_FILE", SET_IMP_FORMAT_2D_MULT_GENERAL="STACKED_IMAGE_FILE")
    np.testing.assert_array_equal(got, np.moveaxis(rgb, 2, 0).astype(np.float64))
