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
from fx2fx_run import convert, ok, refused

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


@pytest.mark.parametrize("word", ["GREYSCALE_IMAGE", "GREY_SCALE_IMAGE", "G", "grey", "GX"])
def test_tiff_colour_is_decided_by_its_first_letter(tmp_path, word):
    # the front end's import page types "GREYSCALE_IMAGE", the word of the colour conversion
    a = ramp(np.uint16)
    tifffile.imwrite(tmp_path / "in.tif", a)
    _, got = to_korvex(tmp_path, "in.tif", TIFF_FORMAT_IN=word)
    np.testing.assert_array_equal(got[0], a.astype(np.float64))


def test_tiff_colour_answers_of_other_letters_are_refused(tmp_path):
    tifffile.imwrite(tmp_path / "in.tif", ramp(np.uint16))
    r = refused(convert(tmp_path, "TIFF", "in.tif", "KORVEX", "out", TIFF_FORMAT_IN="XGREY"))
    assert "**ERROR: Option specified incorrectly" in r.stdout


def ifd_entry_value_offset(data, tag):
    """File offset of the value field of a tag in the first directory of a little-endian TIFF."""
    ifd = struct.unpack_from("<I", data, 4)[0]
    for k in range(struct.unpack_from("<H", data, ifd)[0]):
        entry = ifd + 2 + 12 * k
        if struct.unpack_from("<H", data, entry)[0] == tag:
            return entry + 8
    raise KeyError(tag)


def make_tvips(path, values, comment=b"Tietz camera, grid 7"):
    """A TIFF whose tag 37706 points at a TVIPS camera block (a version word, an 80-byte comment and
    forty 32-bit integers) behind the image."""
    a = (np.arange(20, dtype=np.uint16) * 97).reshape(4, 5)
    tifffile.imwrite(path, a, extratags=[(37706, "I", 1, (0,), True)])
    data = bytearray(path.read_bytes())
    struct.pack_into("<I", data, ifd_entry_value_offset(data, 37706), len(data))
    data += struct.pack("<i", 1) + comment.ljust(80, b"\0") + struct.pack("<40i", *values)
    path.write_bytes(bytes(data))
    return a


def test_tvips_tiff_gives_microscope_values_and_comment(tmp_path):
    values = [0] * 40
    values[0], values[1], values[5], values[10] = 3000000, 27000, 35000, -123456
    a = make_tvips(tmp_path / "cam.tif", values)
    r = ok(convert(tmp_path, "TVIPS", "cam.tif", "KORVEX", "out", TVIPS_FORMAT_IN="TIFF"))
    assert "TIFF file created by        : TVIPS" in r.stdout
    assert "TVIPS header text           : Tietz camera, grid 7" in r.stdout
    assert r.stderr == ""
    pair = kp.read_pair(str(tmp_path / "out"))
    np.testing.assert_array_equal(pair.stack()[0], a)
    h = pair.headers[0]
    assert (h["VOLTAGE"], h["SPHABER"], h["FOCDIST"]) == (300000, 2, 3)
    assert (h["ALPHA"], h["BETA"], h["GAMMA"]) == pytest.approx((-90, -12.3456, 90), abs=1e-4)


# ---- the suite's images to TIFF, read back by tifffile, tiffinfo and fx2fx --------------------

def tiffinfo(path):
    r = subprocess.run(["tiffinfo", str(path)], capture_output=True, text=True, timeout=30)
    assert r.returncode == 0, r.stderr
    return r.stdout


EXPORTS = [
    # suite element type and data, TIFF sample type
    ("PACK", np.array([[0, 1, 128, 255]] * 3, np.uint8), np.uint8),
    ("INTG signed", np.array([[-32768, -1, 0, 32767]] * 3, np.int16), np.int16),
]


@pytest.mark.parametrize("_, data, sample", EXPORTS, ids=[e[0] for e in EXPORTS])
def test_single_images_to_tiff_and_back(tmp_path, _, data, sample):
    kp.write_pair(str(tmp_path / "in"), data)
    ok(convert(tmp_path, "KORVEX", "in", "TIFF", "out.tif"))
    with tifffile.TiffFile(tmp_path / "out.tif") as t:
        assert len(t.pages) == 1
        got = t.pages[0].asarray()
    assert got.dtype == sample
    np.testing.assert_array_equal(got, data)
    info = tiffinfo(tmp_path / "out.tif")
    assert "Bits/Sample: %d" % (8 * np.dtype(sample).itemsize) in info
    assert ("Sample Format: signed integer" in info) == (np.dtype(sample).kind == "i")
    # and fx2fx reads its own file back
    ok(convert(tmp_path, "TIFF", "out.tif", "KORVEX", "back"))
    np.testing.assert_array_equal(pair_values(tmp_path, "back")[0], data)


def test_stack_to_tiff_writes_one_directory_per_image(tmp_path):
    stack = RNG.integers(-3000, 3000, (4, 5, 6)).astype(np.int16)
    kp.write_pair(str(tmp_path / "in"), stack)
    ok(convert(tmp_path, "KORVEX", "in", "TIFF", "out.tif", stack=True))
    with tifffile.TiffFile(tmp_path / "out.tif") as t:
        assert len(t.pages) == 4
        np.testing.assert_array_equal(np.stack([p.asarray() for p in t.pages]), stack)
    assert tiffinfo(tmp_path / "out.tif").count("TIFF Directory at offset") == 4
    ok(convert(tmp_path, "TIFF", "out.tif", "KORVEX", "back", stack=True))
    np.testing.assert_array_equal(pair_values(tmp_path, "back"), stack)


@pytest.mark.parametrize("dtype", [np.uint8, np.int16], ids=["8-bit", "16-bit"])
def test_stack_of_images_in_many_strips_to_tiff(tmp_path, dtype):
    """Images longer than wide are written in strips of as many lines as the width, the last one
    shorter; every image's strips follow the directory before them, in the file's byte order."""
    info = np.iinfo(dtype)
    stack = RNG.integers(info.min, info.max, (3, 40, 3), endpoint=True).astype(dtype)
    kp.write_pair(str(tmp_path / "in"), stack)
    ok(convert(tmp_path, "KORVEX", "in", "TIFF", "out.tif", stack=True))
    with tifffile.TiffFile(tmp_path / "out.tif") as t:
        assert t.byteorder == ">"
        assert [len(p.dataoffsets) for p in t.pages] == [14, 14, 14]
        assert [p.databytecounts[-1] for p in t.pages] == [3 * np.dtype(dtype).itemsize] * 3
        np.testing.assert_array_equal(np.stack([p.asarray() for p in t.pages]), stack)
    ok(convert(tmp_path, "TIFF", "out.tif", "KORVEX", "back", stack=True))
    np.testing.assert_array_equal(pair_values(tmp_path, "back"), stack)


def test_rgb_export_three_images_to_one_file_six_to_two(tmp_path):
    stack = RNG.integers(0, 256, (6, 3, 4)).astype(np.uint8)
    kp.write_pair(str(tmp_path / "in"), stack)
    ok(convert(tmp_path, "KORVEX", "in,4,6", "RGB_TIFF", "one.tif", stack=True,
               SET_EXP_INPUT_RGB_TYPE="SINGLE_RGB_SET"))
    one = tifffile.imread(tmp_path / "one.tif")
    np.testing.assert_array_equal(np.moveaxis(one, 2, 0), stack[3:])
    assert "Photometric Interpretation: RGB color" in tiffinfo(tmp_path / "one.tif")
    # six images: a file per three, with numbered names, whether numbered files were asked for or not
    for arrangement, more in (("SET_OF_MANY_IMAGE_FILES", {"OUT2D_MULT_ROOTNAME": "set", "OUT2D_MULT_NUMBERS": "1",
                                                          "OUT2D_MULT_LOC_LENGTH": "0", "OUT2D_MULT_EXTENSION": "tif"}),
                              ("STACKED_IMAGE_FILE", {"OUT2D_MULT_WITH_EXTENSION": "set.tif"})):
        for f in tmp_path.glob("set*"):
            f.unlink()
        r = ok(convert(tmp_path, "KORVEX", "in", "RGB_TIFF", "x", stack=True, SET_EXP_INPUT_RGB_TYPE="STACK_OF_RGB_SETS",
                       SET_EXP_2D_MULT_FORMAT_2D_MULT=arrangement, **more))
        assert sorted(f.name for f in tmp_path.glob("set*")) == ["set1.tif", "set2.tif"], r.stdout[-1500:]
        for k in (1, 2):
            got = np.moveaxis(tifffile.imread(tmp_path / ("set%d.tif" % k)), 2, 0)
            np.testing.assert_array_equal(got, stack[3 * k - 3:3 * k])
    # fx2fx reads the colour file back as three images
    ok(convert(tmp_path, "TIFF", "one.tif", "KORVEX", "back", TIFF_FORMAT_IN="COLOUR_IMAGE",
               TIFF_CONVERT="THREE_RGB_IMAGES", RGB_INP_SET_SINGLE="SINGLE_TIFF_FILE",
               SET_IMP_FORMAT_2D_MULT_GENERAL="STACKED_IMAGE_FILE"))
    np.testing.assert_array_equal(pair_values(tmp_path, "back"), stack[3:])


# ---- damaged TIFFs --------------------------------------------------------------------------------

def damaged_tiffs(tmp_path):
    a = (np.arange(64 * 64) % 251).reshape(64, 64).astype(np.uint8)
    tifffile.imwrite(tmp_path / "good.tif", a, rowsperstrip=8)
    raw = (tmp_path / "good.tif").read_bytes()
    with tifffile.TiffFile(tmp_path / "good.tif") as t:
        first_strip = t.pages[0].dataoffsets[0]
    big = bytearray(raw)
    ifd = struct.unpack_from("<I", big, 4)[0]
    for k in range(struct.unpack_from("<H", big, ifd)[0]):
        entry = ifd + 2 + 12 * k
        tag, typ = struct.unpack_from("<HH", big, entry)
        if tag in (256, 257):
            struct.pack_into("<H" if typ == 3 else "<I", big, entry + 8, 60000)
    # compressed strips: the sizes cannot be checked against the file, the decoder meets the damage
    tifffile.imwrite(tmp_path / "zip.tif", RNG.integers(0, 255, (64, 64)).astype(np.uint8), rowsperstrip=8,
                     compression="zlib")
    packed = bytearray((tmp_path / "zip.tif").read_bytes())
    with tifffile.TiffFile(tmp_path / "zip.tif") as t:
        offsets, counts = t.pages[0].dataoffsets, t.pages[0].databytecounts
    scrambled = bytearray(packed)
    for o, c in zip(offsets[2:], counts[2:]):
        scrambled[o:o + c] = bytes(RNG.integers(0, 256, c).astype(np.uint8))
    return {
        "zip_scrambled.tif": bytes(scrambled),
        "zip_cut.tif": bytes(packed[:offsets[3] + 5]) if offsets[3] > offsets[0] else bytes(packed[:offsets[0] + 5]),
        "garbage.tif": b"II*\0 this is not a TIFF file at all" * 10,
        "empty.tif": b"",
        "header_only.tif": raw[:16],
        "cut_pixels.tif": raw[:first_strip + 1000],
        "huge_sizes.tif": bytes(big),
    }


def test_damaged_tiffs_end_with_the_error_exit_and_leave_no_output(tmp_path):
    for name, data in damaged_tiffs(tmp_path).items():
        (tmp_path / name).write_bytes(data)
        r = convert(tmp_path, "TIFF", name, "KORVEX", "out")
        refused(r, name)
        assert not (tmp_path / "out.hed").exists() and not (tmp_path / "out.img").exists(), name
        assert (tmp_path / name).read_bytes() == data, name


def test_a_damaged_page_removes_the_files_of_the_pages_before_it(tmp_path):
    # one export file per image: the complete files of pages 1 and 2 are no result either
    pages = RNG.integers(0, 255, (3, 32, 32)).astype(np.uint8)
    tifffile.imwrite(tmp_path / "in.tif", pages, photometric="minisblack", compression="zlib", metadata=None)
    data = bytearray((tmp_path / "in.tif").read_bytes())
    with tifffile.TiffFile(tmp_path / "in.tif") as t:
        o, c = t.pages[2].dataoffsets[0], t.pages[2].databytecounts[0]
    data[o:o + c] = bytes(c)
    (tmp_path / "in.tif").write_bytes(bytes(data))
    (tmp_path / "img7.pgm").write_bytes(b"P5\n1 1\n255\n\0")   # not this run's: it stays
    r = refused(convert(tmp_path, "TIFF", "in.tif", "PGM", "img", stack=True, PGMMOD="P5",
                        OUT2D_MULT_EXTENSION="pgm", OUT2D_MULT_NUMBERS="1", OUT2D_MULT_LOC_LENGTH="0"))
    assert "**ERROR: Cannot read TIFF input image" in r.stdout
    assert sorted(p.name for p in tmp_path.glob("img*")) == ["img7.pgm"]


def test_a_damaged_page_of_a_stack_removes_the_pages_already_converted(tmp_path):
    pages = RNG.integers(0, 255, (3, 32, 32)).astype(np.uint8)
    tifffile.imwrite(tmp_path / "in.tif", pages, photometric="minisblack", compression="zlib", metadata=None)
    data = bytearray((tmp_path / "in.tif").read_bytes())
    with tifffile.TiffFile(tmp_path / "in.tif") as t:
        o, c = t.pages[2].dataoffsets[0], t.pages[2].databytecounts[0]
    data[o:o + c] = bytes(c)
    (tmp_path / "in.tif").write_bytes(bytes(data))
    r = refused(convert(tmp_path, "TIFF", "in.tif", "KORVEX", "out", stack=True))
    assert "**ERROR: Cannot read TIFF input image" in r.stdout
    assert not list(tmp_path.glob("out.*"))


def test_fabosa_import_reads_the_tiff_image(tmp_path):
    a = RNG.integers(0, 256, (6, 8)).astype(np.uint8)
    tifffile.imwrite(tmp_path / "oto.tif", a)
    r = ok(convert(tmp_path, "FABOSA", "oto.tif", "KORVEX", "out"))
    assert "Header info from TIFF file" in r.stdout
    np.testing.assert_array_equal(pair_values(tmp_path)[0], a)


def test_a_set_of_tiff_files_to_a_stack_and_to_one_colour_file(tmp_path):
    images = RNG.integers(0, 256, (3, 5, 6)).astype(np.uint8)
    for k, a in enumerate(images, 1):
        tifffile.imwrite(tmp_path / ("mic%d.tif" % k), a)
    many = {"SET_IMP_FORMAT_2D_MULT_GENERAL": "SET_OF_MANY_IMAGE_FILES",
            "IMPORT_MANY_INTERACTIVE_OR_FILE": "ROOTNAME_AND_NUMBER", "IMPORT_MANY_ROOTNAME_2D": "mic",
            "IMPORT_MANY_INPUT_NUMBER_2D": "1,3", "IMPORT_MANY_LOC_LENGTH": "0", "IMPORT_MANY_EXTENSION": "tif"}
    r = ok(convert(tmp_path, "TIFF", "x", "KORVEX", "out", **many))
    assert "There are 3 images in 3 input fil" in r.stdout
    np.testing.assert_array_equal(pair_values(tmp_path), images)
    ok(convert(tmp_path, "TIFF", "x", "RGB_TIFF", "rgb.tif", SET_EXP_INPUT_RGB_TYPE="SINGLE_RGB_SET", **many))
    np.testing.assert_array_equal(np.moveaxis(tifffile.imread(tmp_path / "rgb.tif"), 2, 0), images)


def test_min_is_white_is_inverted_and_bit_maps_are_refused(tmp_path):
    a = RNG.integers(0, 65536, (4, 6)).astype(np.uint16)
    tifffile.imwrite(tmp_path / "white.tif", a, photometric="miniswhite")
    _, got = to_korvex(tmp_path, "white.tif")
    np.testing.assert_array_equal(got[0], 65535 - a.astype(np.float64))
    tifffile.imwrite(tmp_path / "bits.tif", np.zeros((4, 16), dtype=bool))
    before = (tmp_path / "out.img").read_bytes()
    r = refused(convert(tmp_path, "TIFF", "bits.tif", "KORVEX", "out"))
    assert "TIFFTAG_BITSPERSAMPLE  : 1" in r.stdout
    assert "**ERROR: Cannot read TIFF header (GET_HEADER_TIFF)" in r.stdout
    # a failed run leaves the files it did not make as they were
    assert (tmp_path / "out.img").read_bytes() == before


def grey_samples(stack, scaled, sample):
    """The 16-bit samples of REAL images in a grey TIFF: each image scaled from its own extremes
    into the sample type's range (a flat image goes to the end of the range it lies beyond, or
    stays), or only cut to that range; then truncated toward zero, NaN 0."""
    lo, hi = float(np.iinfo(sample).min), float(np.iinfo(sample).max)
    out = []
    for img in stack.astype(np.float64):
        v = img
        mn, mx = img.min(), img.max()
        if scaled and mx != mn:
            v = (img - mn) / (mx - mn) * 65535.0 + lo
        elif scaled:
            v = np.full_like(img, lo if mn <= lo else hi if mx >= hi else mn)
        out.append(np.trunc(np.clip(np.nan_to_num(v, nan=0.0), lo, hi)).astype(sample))
    return np.stack(out)


@pytest.mark.parametrize("scaled", [True, False], ids=["scaled", "cut"])
@pytest.mark.parametrize("source", ["pair", "mrc"])
def test_real_stacks_to_grey_tiff_samples(tmp_path, source, scaled):
    """REAL images of a pair or an MRC stack, one flat among them, to signed 16-bit samples: scaled
    from each image's extremes when asked (the note once), else only cut to the range."""
    stack = (RNG.normal(0, 1, (5, 33, 47)) * [[[1e3]], [[1e-3]], [[1.0]], [[7e4]], [[1.0]]]).astype(np.float32)
    stack[1] += 123.25
    stack[2] = 77.0                                              # a flat image
    stack[3, 0, :4] = [-0.0, 1e-40, -3.4e38, 3.4e38]           # negative zero, a subnormal, the extremes
    stack[4, 5, 5] = -stack[4].max() - 1e6                     # one value far from the rest
    more = {"ASK_SCALE_DENS": "YES" if scaled else "NO", "MRC_VERSION_IN": "MRC_2000/2014"}
    if source == "pair":
        kp.write_pair(str(tmp_path / "in"), stack)
        r = ok(convert(tmp_path, "KORVEX", "in", "TIFF", "out.tif", stack=True, **more))
    else:
        import mrcfile
        with np.errstate(over="ignore"), mrcfile.new(str(tmp_path / "in.mrc")) as m:
            m.set_data(stack)
            m.set_image_stack()
        r = ok(convert(tmp_path, "MRC", "in.mrc", "TIFF", "out.tif", stack=True, REVERSE_WANTED="NO", **more))
    with tifffile.TiffFile(tmp_path / "out.tif") as t:
        got = np.stack([p.asarray() for p in t.pages])
    assert got.dtype == np.int16
    np.testing.assert_array_equal(got, grey_samples(stack, scaled, np.int16))
    assert r.stdout.count("are scaled") == (1 if scaled else 0)
