"""TIFF family: files written by tifffile and PIL read through the TIFF layer and the header
mapping as the conversion opens them, and files written by the family read back by tifffile,
tiffinfo and the family itself."""
import struct
import subprocess

import numpy as np
import pytest
import tifffile
from PIL import Image

import kxtest

DRV = kxtest.driver("tifffam_tiff")


def read(tmp_path, path, *extra):
    out = tmp_path / "dens.f64"
    r = kxtest.run([DRV, "read", path, out, *extra], tmp_path)
    dens = np.fromfile(out, dtype="<f8") if out.exists() else np.zeros(0)
    return r, dens


def fields(r):
    vals = {}
    for line in r.lines:
        for tok in line.split():
            if "=" in tok and not tok.startswith("text="):
                k, v = tok.split("=", 1)
                vals[k] = v
    return vals


GREY_CASES = [
    ("u8", np.uint8, "PACK", "1"),
    ("i8", np.int8, "PACK", "0"),
    ("u16", np.uint16, "INTG", "1"),
    ("i16", np.int16, "INTG", "0"),
    ("u32", np.uint32, "LONG", "1"),
    ("i32", np.int32, "LONG", "0"),
    ("f32", np.float32, "REAL", "0"),
]


@pytest.mark.parametrize("name,dtype,ktype,unsigned", GREY_CASES)
def test_grey_tifffile_values_and_types(tmp_path, name, dtype, ktype, unsigned):
    info = np.iinfo(dtype) if np.issubdtype(dtype, np.integer) else None
    a = np.arange(7 * 5, dtype=np.float64).reshape(7, 5) * 3.25 - 20
    if info is not None:
        a = np.linspace(info.min, info.max, 35).reshape(7, 5)
    a = a.astype(dtype)
    p = tmp_path / f"{name}.tif"
    tifffile.imwrite(p, a, photometric="minisblack")
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    f = fields(r)
    assert (f["type"], f["unsigned"]) == (ktype, unsigned)
    assert (f["IXLP"], f["IYLP"], f["IZLP"], f["IFOL"], f["I4LP"]) == ("7", "5", "1", "0", "1")
    assert f["word263"] == "4.5"
    np.testing.assert_array_equal(dens, a.astype(np.float64).ravel())
    assert "Header info from TIFF file" in r.stdout
    assert "Number of pixels per line   : 5" in r.stdout


def test_signed_samples_keep_their_values(tmp_path):
    a = np.array([[-1, 0, 1, -32768, 32767]], dtype=np.int16)
    p = tmp_path / "s16.tif"
    tifffile.imwrite(p, a)
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    assert list(dens) == [-1, 0, 1, -32768, 32767]


def test_min_is_white_inverts(tmp_path):
    a8 = np.array([[0, 10, 255]], dtype=np.uint8)
    a16 = np.array([[0, 10, 65535]], dtype=np.uint16)
    for a, top in ((a8, 255), (a16, 65535)):
        p = tmp_path / "w.tif"
        tifffile.imwrite(p, a, photometric="miniswhite")
        r, dens = read(tmp_path, p)
        assert r.status == 0, r.stdout
        assert list(dens) == [top - v for v in a.ravel().tolist()]


def test_multipage_and_reduced_resolution_subfiles(tmp_path):
    stack = (np.arange(4 * 6 * 5).reshape(4, 6, 5) % 251).astype(np.uint8)
    p = tmp_path / "stack.tif"
    with tifffile.TiffWriter(p) as tw:
        for k in range(4):
            tw.write(stack[k], contiguous=False)
            # a reduced-resolution copy after each page is not an image of its own
            tw.write(stack[k][::2, ::2].copy(), subfiletype=1, contiguous=False)
    assert len(tifffile.TiffFile(p).pages) == 8
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    f = fields(r)
    assert (f["IFOL"], f["I4LP"]) == ("3", "4")
    np.testing.assert_array_equal(dens, stack.astype(np.float64).ravel())


def test_page_number_tag(tmp_path):
    stack = (np.arange(5 * 3 * 4).reshape(5, 3, 4)).astype(np.uint16)
    p = tmp_path / "pn.tif"
    with tifffile.TiffWriter(p) as tw:
        for k in range(5):
            tw.write(stack[k], contiguous=False, extratags=[(297, "H", 2, (k, 5), True)])
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    assert (fields(r)["IFOL"], fields(r)["I4LP"]) == ("4", "5")
    np.testing.assert_array_equal(dens, stack.astype(np.float64).ravel())
    # A PageNumber tag that promises more pages than the file holds is only noted.
    q = tmp_path / "pn1.tif"
    tifffile.imwrite(q, stack[0], extratags=[(297, "H", 2, (0, 5), True)])
    r, dens = read(tmp_path, q)
    assert r.status == 0, r.stdout
    assert fields(r)["I4LP"] == "1"
    assert "PageNumber tag gives 5 pages" in r.stdout


def test_pil_multipage_and_compressed(tmp_path):
    frames = [Image.fromarray((np.arange(30).reshape(5, 6) * (k + 1)).astype(np.uint8)) for k in range(3)]
    p = tmp_path / "pil.tif"
    frames[0].save(p, save_all=True, append_images=frames[1:], compression="tiff_lzw")
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    assert fields(r)["I4LP"] == "3"
    expect = np.concatenate([np.asarray(f, dtype=np.float64).ravel() for f in frames])
    np.testing.assert_array_equal(dens, expect)
    a16 = (np.arange(40).reshape(5, 8) * 1000).astype(np.uint16)
    q = tmp_path / "pil16.tif"
    Image.fromarray(a16).save(q, compression="tiff_deflate")
    r, dens = read(tmp_path, q)
    assert r.status == 0, r.stdout
    assert fields(r)["type"] == "INTG"
    np.testing.assert_array_equal(dens, a16.astype(np.float64).ravel())


@pytest.mark.parametrize("mode,dtype,ktype,unsigned", [("I", np.int32, "LONG", "0"), ("F", np.float32, "REAL", "0"),
                                                     ("I;16", np.uint16, "INTG", "1")])
def test_pil_32_bit_and_float(tmp_path, mode, dtype, ktype, unsigned):
    a = (np.arange(20).reshape(4, 5) * 1234.5 - 9000).astype(dtype) if dtype != np.uint16 else \
        (np.arange(20).reshape(4, 5) * 3000).astype(dtype)
    p = tmp_path / "pil32.tif"
    Image.fromarray(a, mode=mode).save(p)
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    assert (fields(r)["type"], fields(r)["unsigned"]) == (ktype, unsigned)
    np.testing.assert_array_equal(dens, np.asarray(Image.open(p), dtype=np.float64).ravel())
    np.testing.assert_array_equal(dens, a.astype(np.float64).ravel())


def test_tiled_with_partial_last_tiles(tmp_path):
    a = (np.arange(37 * 45) % 65521).reshape(37, 45).astype(np.uint16)
    p = tmp_path / "tiled.tif"
    tifffile.imwrite(p, a, tile=(16, 16))
    assert tifffile.TiffFile(p).pages[0].is_tiled
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    np.testing.assert_array_equal(dens, a.astype(np.float64).ravel())


def test_rgb_weights_and_channels(tmp_path):
    rgb = np.zeros((2, 3, 3), dtype=np.uint8)
    rgb[0, 0] = (255, 0, 0)
    rgb[1, 2] = (10, 20, 30)
    rgb[0, 1] = (0, 200, 0)
    p = tmp_path / "rgb.tif"
    tifffile.imwrite(p, rgb, photometric="rgb")
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    assert fields(r)["type"] == "REAL"
    assert "weights=0.299,0.587,0.114" in r.stdout
    assert dens[0] == pytest.approx(76.245)
    assert dens[5] == pytest.approx(0.114 * 30 + 0.299 * 10 + 0.587 * 20)
    # RGB import: images 1, 2, 3 of a single-page file are its three channels
    r, dens = read(tmp_path, p, "1")
    assert r.status == 0, r.stdout
    np.testing.assert_array_equal(dens.reshape(3, 2, 3), np.moveaxis(rgb, 2, 0).astype(np.float64))
    # given weights are used as they are
    r, dens = read(tmp_path, p, "0", "1", "0", "0")
    np.testing.assert_array_equal(dens, rgb[..., 0].astype(np.float64).ravel())
    # 16-bit colour, and colour with an alpha channel (the first three samples count)
    rgb16 = rgb.astype(np.uint16) * 257
    q = tmp_path / "rgb16.tif"
    tifffile.imwrite(q, rgb16, photometric="rgb")
    r, dens = read(tmp_path, q, "1")
    assert r.status == 0 and fields(r)["type"] == "REAL"
    np.testing.assert_array_equal(dens.reshape(3, 2, 3), np.moveaxis(rgb16, 2, 0).astype(np.float64))
    rgba = np.concatenate([rgb, np.full((2, 3, 1), 255, np.uint8)], axis=2)
    q = tmp_path / "rgba.tif"
    tifffile.imwrite(q, rgba, photometric="rgb", extrasamples=[2])
    r, dens = read(tmp_path, q)
    assert r.status == 0
    assert dens[0] == pytest.approx(76.245)


def test_palette_image_delivers_indices(tmp_path):
    img = Image.fromarray(np.array([[0, 1, 2, 3]], dtype=np.uint8), mode="P")
    img.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255] + [0] * (256 * 3 - 12))
    p = tmp_path / "pal.tif"
    img.save(p)
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    assert list(dens) == [0, 1, 2, 3]


def ifd_entry_value_offset(data, tag):
    """File offset of the value field of a tag in the first IFD of a little-endian classic TIFF."""
    assert data[:4] == b"II*\0"
    ifd = struct.unpack_from("<I", data, 4)[0]
    n = struct.unpack_from("<H", data, ifd)[0]
    for k in range(n):
        entry = ifd + 2 + 12 * k
        if struct.unpack_from("<H", data, entry)[0] == tag:
            return entry + 8
    raise KeyError(tag)


def make_tvips(path, values, comment=b"TVIPS test comment", count=1):
    """A TIFF whose tag 37706 points at a TVIPS TemData block (version 1 layout: version, an
    80-byte comment, forty 32-bit integers) appended behind the image."""
    a = np.arange(12, dtype=np.uint16).reshape(3, 4)
    tifffile.imwrite(path, a, extratags=[(37706, "I", count, tuple([0] * count), True)])
    data = bytearray(path.read_bytes())
    value_offset = ifd_entry_value_offset(data, 37706)
    block = struct.pack("<i", 1) + comment.ljust(80, b"\0") + struct.pack("<40i", *values)
    offset = len(data)
    data += block
    if count > 1:  # the values lie elsewhere: the value field points at them
        value_offset = struct.unpack_from("<I", data, value_offset)[0]
    struct.pack_into("<I", data, value_offset, offset)
    path.write_bytes(bytes(data))
    return a


def test_tvips_flavour(tmp_path):
    values = [0] * 40
    values[0] = 2000000   # high tension, 1e-4 kV
    values[1] = 27000     # spherical aberration, 1e-4 mm
    values[5] = 35000     # focal length, 1e-4 mm
    values[10] = -123456  # specimen tilt, 1e-4 degree
    values[23] = 52000    # pixel size, 1e-4 um
    p = tmp_path / "tvips.tif"
    a = make_tvips(p, values)
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    f = fields(r)
    assert (f["VOLTAGE"], f["SPHABER"], f["FOCDIST"], f["PIXSIZE"]) == ("200000", "2", "3", "52000")
    assert (f["ALPHA"], f["BETA"], f["GAMMA"]) == ("-90", "-12.3456", "90")
    assert "text=[TVIPS test comment" in r.stdout
    assert "TIFF file created by        : TVIPS" in r.stdout
    assert "TVIPS header text           : TVIPS test comment" in r.stdout
    assert r.stderr == ""  # libtiff's warning about the private tag is not shown
    np.testing.assert_array_equal(dens, a.astype(np.float64).ravel())
    q = tmp_path / "tvips2.tif"
    make_tvips(q, values, count=2)
    r, _ = read(tmp_path, q)
    assert r.status == 0
    assert "unsupported Tietz TVIPS TIFF file version" in r.stdout
    assert fields(r)["VOLTAGE"] == "200000"


def test_corrupt_and_unsupported_files_fail_cleanly(tmp_path):
    a = (np.arange(64 * 64) % 256).reshape(64, 64).astype(np.uint8)
    good = tmp_path / "good.tif"
    tifffile.imwrite(good, a, rowsperstrip=8)
    raw = good.read_bytes()
    cases = {
        "garbage.tif": b"this is not a TIFF file at all" * 10,
        "empty.tif": b"",
        "header_only.tif": raw[:16],
    }
    for name, data in cases.items():
        (tmp_path / name).write_bytes(data)
        r, _ = read(tmp_path, tmp_path / name)
        assert r.status == 1, (name, r.stdout)
        assert "Cannot open" in r.stderr, name
    # pixel data cut off: the image read fails with a message
    with tifffile.TiffFile(good) as tf:
        first_strip = tf.pages[0].dataoffsets[0]
    trunc = tmp_path / "trunc.tif"
    # tifffile writes the IFD before the data: cut inside the pixels
    assert first_strip < len(raw) - 2000
    trunc.write_bytes(raw[: first_strip + 1000])
    r, _ = read(tmp_path, trunc)
    assert r.status == 1, r.stdout
    assert "**ERROR" in r.stdout
    assert "Segmentation" not in r.stderr
    # sizes that an uncompressed file cannot hold are refused before anything is allocated
    big = bytearray(raw)
    ifd = struct.unpack_from("<I", big, 4)[0]
    for k in range(struct.unpack_from("<H", big, ifd)[0]):
        entry = ifd + 2 + 12 * k
        tag, typ = struct.unpack_from("<HH", big, entry)
        if tag in (256, 257):
            struct.pack_into("<H" if typ == 3 else "<I", big, entry + 8, 60000)
    (tmp_path / "big.tif").write_bytes(bytes(big))
    r, _ = read(tmp_path, tmp_path / "big.tif")
    assert r.status == 1
    assert "**ERROR: The TIFF image sizes do not fit the file size" in r.stdout
    # an unsupported sample layout gives the field dump
    bits = tmp_path / "bilevel.tif"
    tifffile.imwrite(bits, np.zeros((4, 16), dtype=bool))
    r, _ = read(tmp_path, bits)
    assert r.status == 1
    assert "TIFFTAG_BITSPERSAMPLE  : 1" in r.stdout
    assert "TIFFTAG_IMAGEWIDTH     : 16" in r.stdout
    assert "**ERROR: Cannot read TIFF header (GET_HEADER_TIFF)" in r.stdout


def write(tmp_path, path, ktype, unsigned, lines, pixels, images, values, rgb=0):
    src = tmp_path / "in.f64"
    np.asarray(values, dtype="<f8").tofile(src)
    return kxtest.run([DRV, "write", path, ktype, str(unsigned), str(lines), str(pixels), str(images), src, str(rgb)],
                      tmp_path)


def test_writer_saturates_at_the_sample_range(tmp_path):
    vals = [0.9, 128.7, 300, -5, float("nan"), 255.99]
    cases = [
        ("PACK", 1, np.uint8, [0, 128, 255, 0, 0, 255]),
        ("PACK", 0, np.int8, [0, 127, 127, -5, 0, 127]),
        ("INTG", 1, np.uint16, [0, 128, 300, 0, 0, 255]),
        ("INTG", 0, np.int16, [0, 128, 300, -5, 0, 255]),
    ]
    for ktype, unsigned, dtype, expect in cases:
        p = tmp_path / f"w_{ktype}_{unsigned}.tif"
        r = write(tmp_path, p, ktype, unsigned, 2, 3, 1, vals)
        assert r.status == 0, r.stdout
        got = tifffile.imread(p)
        assert got.dtype == dtype
        assert got.ravel().tolist() == expect
    big = [70000, -70000, 65535.5, -32768.5, 1, 2]
    p = tmp_path / "w16.tif"
    assert write(tmp_path, p, "INTG", 1, 2, 3, 1, big).status == 0
    assert tifffile.imread(p).ravel().tolist() == [65535, 0, 65535, 0, 1, 2]
    assert write(tmp_path, p, "INTG", 0, 2, 3, 1, big).status == 0
    assert tifffile.imread(p).ravel().tolist() == [32767, -32768, 32767, -32768, 1, 2]


def test_writer_stack_one_directory_per_image(tmp_path):
    stack = np.arange(3 * 4 * 5, dtype=np.float64).reshape(3, 4, 5) * 7 - 100
    p = tmp_path / "stack.tif"
    r = write(tmp_path, p, "INTG", 0, 4, 5, 3, stack.ravel())
    assert r.status == 0, r.stdout
    with tifffile.TiffFile(p) as tf:
        assert len(tf.pages) == 3
        got = np.stack([pg.asarray() for pg in tf.pages])
    np.testing.assert_array_equal(got, stack.astype(np.int16))
    info = subprocess.run(["tiffinfo", str(p)], capture_output=True, text=True)
    assert info.returncode == 0
    assert info.stdout.count("TIFF Directory at offset") == 3
    assert "Image Width: 5 Image Length: 4" in info.stdout
    assert "Sample Format: signed integer" in info.stdout
    # our reader reads our stack back, values signed
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    assert fields(r)["I4LP"] == "3"
    np.testing.assert_array_equal(dens, stack.ravel())


def test_writer_rgb_and_readback(tmp_path):
    planes = np.zeros((3, 2, 4))
    planes[0] = 200
    planes[1] = np.arange(8).reshape(2, 4)
    planes[2] = 17
    p = tmp_path / "rgb.tif"
    r = write(tmp_path, p, "PACK", 1, 2, 4, 1, planes.ravel(), rgb=1)
    assert r.status == 0, r.stdout
    got = tifffile.imread(p)
    assert got.shape == (2, 4, 3)
    np.testing.assert_array_equal(np.moveaxis(got, 2, 0), planes.astype(np.uint8))
    assert Image.open(p).mode == "RGB"
    r, dens = read(tmp_path, p, "1")
    assert r.status == 0
    np.testing.assert_array_equal(dens, planes.ravel())


def test_writer_refuses_other_types(tmp_path):
    p = tmp_path / "real.tif"
    r = write(tmp_path, p, "REAL", 0, 2, 2, 1, [1, 2, 3, 4])
    assert r.status == 1
    assert "**ERROR: Export image format not allowed: REAL (PUT_HEADER_TIFF)" in r.stdout
    r = write(tmp_path, p, "XXXX", 0, 2, 2, 1, [1, 2, 3, 4])
    assert "**ERROR: Unknown export image format found: XXXX (PUT_HEADER_TIFF)" in r.stdout


def test_images_that_cannot_be_delivered(tmp_path):
    a = np.arange(12, dtype=np.uint8).reshape(3, 4)
    # the RGB import of a file of two pages asks for an image 3 that is not there
    p = tmp_path / "two.tif"
    tifffile.imwrite(p, np.stack([a, a + 1]), photometric="minisblack")
    r, dens = read(tmp_path, p, "1")
    assert r.status == 1
    assert "image=2 ierr=0" in r.stdout and "image=3 ierr=1" in r.stdout
    assert "The TIFF file holds no image 3" in r.stdout
    # pages of another size than the first are refused, not cut or overrun
    q = tmp_path / "mixed.tif"
    with tifffile.TiffWriter(q) as tw:
        tw.write(a, contiguous=False)
        tw.write(np.zeros((5, 6), dtype=np.uint8), contiguous=False)
    r, dens = read(tmp_path, q)
    assert r.status == 1
    assert "image=1 ierr=0" in r.stdout and "image=2 ierr=1" in r.stdout
    assert "differs in size or sample type from the first image" in r.stdout
