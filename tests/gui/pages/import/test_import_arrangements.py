"""The import page's arrangements end to end through the real fx2fx, without a display: a set of
files, a stack in one file, raw data of several images and raw data behind an offset. Each source is
written by an independent writer (numpy, mrcfile, tifffile) and the pair is compared value by value,
in order, after the orientation each format documents: MRC and SPIDER keep the lines of an image in
the opposite order to the pair (fx2fx's standard coordinate conversion turns them), TIFF and raw
data (not flipped on the page) keep the pair's order."""
import sys
from pathlib import Path

import numpy as np
import pytest

import korvex_pair as kp

sys.path.insert(0, str(Path(__file__).parent))
import mrcfile  # noqa: E402
import tifffile  # noqa: E402
from import_driver import LIST, OUTPUT, assert_imported, header_words, new_project, run  # noqa: E402

RNG = np.random.default_rng(4545)


def imported(work):
    return kp.read_pair(str(Path(work) / OUTPUT)).stack().astype(np.float64)


def upside_down(stack):
    """Each image of a stack with its lines in the opposite order."""
    return stack[:, ::-1, :]


def tiff_set(work):
    # Three grey TIFF micrographs, one a file: a set.
    images = RNG.integers(0, 65535, (3, 14, 22), endpoint=True).astype(np.uint16)
    names = []
    for k, image in enumerate(images):
        names.append("set_%d.tif" % k)
        tifffile.imwrite(work / names[-1], image)
    return names, images.astype(np.float64), {"multiple": 1}


def mrc_stack(work):
    # Four images in one MRC file (an image stack), written by mrcfile.
    images = RNG.normal(0, 300, (4, 12, 18)).astype(np.float32)
    with mrcfile.new(work / "stack.mrcs") as m:
        m.set_data(images)
        m.header.ispg = 0
    assert mrcfile.validate(str(work / "stack.mrcs"))
    return ["stack.mrcs"], upside_down(images.astype(np.float64)), {}


def raw_images(work):
    # Three 16-bit images back to back, no header: "Data Only" with the image count.
    images = RNG.integers(-30000, 30000, (3, 10, 26), endpoint=True).astype("<i2")
    (work / "r.raw").write_bytes(images.tobytes())
    return ["r.raw"], images.astype(np.float64), {"length": 10, "width": 26, "type": 2, "images": 3}


def offset_images(work):
    # Two 32-bit integer images behind 700 bytes of someone else's header: "Offset".
    images = RNG.integers(-2**30, 2**30, (2, 9, 15)).astype("<i4")
    (work / "o.dat").write_bytes(bytes(range(256)) * 2 + b"\xee" * 188 + images.tobytes())
    return ["o.dat"], images.astype(np.float64), {"length": 9, "width": 15, "type": 3, "images": 2,
                                                   "offset": 700}


@pytest.mark.parametrize("label, make", [
    ("TIFF", tiff_set),
    ("MRC", mrc_stack),
    ("Data Only", raw_images),
    ("Offset", offset_images),
], ids=["set", "stack", "raw", "offset"])
def test_arrangement_imported_in_order_and_orientation(tmp_path, label, make):
    work = new_project(tmp_path / "work")
    names, want, values = make(work)
    text = "\n".join(names)
    out = run(work, input_text=text, format=label, **values)
    assert_imported(work, out, text)
    got = imported(work)
    assert got.shape == want.shape, (got.shape, want.shape)
    np.testing.assert_array_equal(got, want)
    h = header_words(work / OUTPUT)
    assert h["IFOL"] == want.shape[0] - 1
    assert (h["IXLP"], h["IYLP"]) == want.shape[1:]
    assert (work / LIST).read_text() == text
