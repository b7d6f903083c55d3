"""fx2fx with JPEG and PGM files: files of PIL, libjpeg's tools and netpbm converted to the suite's
format, the suite's images exported and read back by those tools and by fx2fx itself, and damaged
or truncated files."""
import subprocess

import numpy as np
import pytest
from PIL import Image

import korvex_pair as kp
from fx2fx_run import convert, ok, refused

RNG = np.random.default_rng(1313)


def pair_values(tmp_path, base="out"):
    return kp.read_pair(str(tmp_path / base)).stack().astype(np.float64)


def tool(args, data=None):
    r = subprocess.run([str(a) for a in args], input=data, capture_output=True, timeout=30)
    assert r.returncode == 0, r.stderr
    return r.stdout


def plain_numbers(pnm):
    """The header numbers and samples of a plain (ASCII) Netpbm file, comments removed."""
    text = b"\n".join(line.split(b"#")[0] for line in pnm.split(b"\n"))
    words = text.split()
    magic = words[0].decode()
    head = 3 if magic in ("P1", "P4") else 4
    if magic == "P1":   # bits may stand together without blanks
        digits = b"".join(words[3:])
        return magic, [int(w) for w in words[1:3]], np.frombuffer(digits, np.uint8) - ord("0")
    return magic, [int(w) for w in words[1:head]], np.array([int(w) for w in words[head:]])


def smooth_image(shape=(40, 48)):
    y, x = np.mgrid[0:shape[0], 0:shape[1]]
    return (127 + 100 * np.sin(x / 7.0) * np.cos(y / 5.0)).round().astype(np.uint8)


# ---- JPEG -------------------------------------------------------------------------------------

def test_jpegs_of_pil_grey_and_colour(tmp_path):
    grey = smooth_image()
    Image.fromarray(grey, "L").save(tmp_path / "grey.jpg", quality=90)
    ok(convert(tmp_path, "JPEG", "grey.jpg", "KORVEX", "out"))
    np.testing.assert_allclose(pair_values(tmp_path)[0], np.asarray(Image.open(tmp_path / "grey.jpg")), atol=1)
    rgb = np.stack([grey, grey[::-1], 255 - grey], axis=2)
    Image.fromarray(rgb, "RGB").save(tmp_path / "rgb.jpg", quality=95)
    ok(convert(tmp_path, "JPEG", "rgb.jpg", "KORVEX", "out"))
    decoded = np.asarray(Image.open(tmp_path / "rgb.jpg")).astype(np.float64)
    want = 0.114 * decoded[..., 2] + (0.299 * decoded[..., 0] + 0.587 * decoded[..., 1])
    np.testing.assert_allclose(pair_values(tmp_path)[0], want, atol=1.5)


def test_korvex_to_jpeg_read_by_pil_djpeg_and_fx2fx(tmp_path):
    a = smooth_image()
    a[0, :4] = (0, 1, 254, 255)
    kp.write_pair(str(tmp_path / "in"), a)
    ok(convert(tmp_path, "KORVEX", "in", "JPEG_GREYSCALE", "out.jpg"))
    data = (tmp_path / "out.jpg").read_bytes()
    assert data[:2] == b"\xff\xd8" and data[-2:] == b"\xff\xd9"
    pil = Image.open(tmp_path / "out.jpg")
    assert pil.mode == "L" and pil.size == (48, 40)
    got = np.asarray(pil).astype(int)
    # quality 100 grey: within the codec's rounding
    assert np.abs(got - a).max() <= 2
    magic, (w, h, maxval), samples = plain_numbers(tool(["pnmtoplainpnm"], tool(["djpeg", "-pnm", tmp_path / "out.jpg"])))
    assert (magic, w, h, maxval) == ("P2", 48, 40, 255)
    np.testing.assert_array_equal(samples.reshape(40, 48), got)
    ok(convert(tmp_path, "JPEG", "out.jpg", "KORVEX", "back"))
    np.testing.assert_array_equal(pair_values(tmp_path, "back")[0], got)


def damaged_jpegs(tmp_path):
    Image.fromarray(smooth_image((64, 64)), "L").save(tmp_path / "good.jpg", quality=90)
    good = (tmp_path / "good.jpg").read_bytes()
    sos = good.index(b"\xff\xda")
    return {
        "garbage.jpg": b"\xff\xd8\xff" + b"not a JPEG at all " * 20,
        "empty.jpg": b"",
        "header_cut.jpg": good[:sos // 2],
        "data_cut.jpg": good[:sos + (len(good) - sos) // 3],
        "not_jpeg.jpg": b"P5\n4 4\n255\n" + bytes(16),
    }


def test_damaged_jpegs_end_with_the_error_exit_and_leave_no_output(tmp_path):
    for name, data in damaged_jpegs(tmp_path).items():
        (tmp_path / name).write_bytes(data)
        r = convert(tmp_path, "JPEG", name, "KORVEX", "out")
        refused(r, name)
        assert not list(tmp_path.glob("out.*")), name
        assert (tmp_path / name).read_bytes() == data, name
        assert r.stdout.count("Premature end of JPEG file") <= 1, name   # said once, not per buffer


# ---- PGM --------------------------------------------------------------------------------------

def netpbm_files(tmp_path):
    """Each Netpbm kind written by netpbm, with the densities fx2fx must give."""
    h, w = 5, 11          # a width that is not a multiple of 8 for the bit maps
    grey = RNG.integers(0, 256, (h, w)).astype(np.uint8)
    deep = RNG.integers(0, 65536, (h, w)).astype(np.uint16)
    rgb = RNG.integers(0, 256, (h, w, 3)).astype(np.uint8)
    files = {
        "p5.pgm": tool(["rawtopgm", w, h], grey.tobytes()),
        "p5_16.pgm": tool(["rawtopgm", "-bpp", "2", "-maxval", "65535", w, h], deep.astype(">u2").tobytes()),
        "p6.ppm": tool(["rawtoppm", w, h], rgb.tobytes()),
    }
    files["p4.pbm"] = tool(["pgmtopbm", "-threshold", "-value", "0.5"], files["p5.pgm"])
    for plain, binary in (("p2.pgm", "p5.pgm"), ("p2_16.pgm", "p5_16.pgm"), ("p3.ppm", "p6.ppm"), ("p1.pbm", "p4.pbm")):
        files[plain] = tool(["pnmtoplainpnm"], files[binary])
    _, _, bits = plain_numbers(files["p1.pbm"])
    colour = 0.114 * rgb[..., 2] + (0.299 * rgb[..., 0] + 0.587 * rgb[..., 1])
    want = {"p5.pgm": grey, "p2.pgm": grey, "p5_16.pgm": deep, "p2_16.pgm": deep, "p6.ppm": colour, "p3.ppm": colour,
            "p4.pbm": bits.reshape(h, w), "p1.pbm": bits.reshape(h, w)}
    for name, data in files.items():
        (tmp_path / name).write_bytes(data)
    return want


def test_netpbm_kinds_p1_to_p6(tmp_path):
    for name, want in netpbm_files(tmp_path).items():
        r = ok(convert(tmp_path, "PGM", name, "KORVEX", "out"))
        assert "PGM data format             : P" + name[1] in r.stdout, name
        got = pair_values(tmp_path)[0]
        if name.endswith(".ppm"):
            # colour becomes weighted grey, stored in the import's byte type
            assert np.all((want - got > -1e-4) & (want - got < 1)), name
        else:
            np.testing.assert_array_equal(got, want, err_msg=name)


EXPORTS = [
    # kind, data, what Netpbm reports
    ("P5", smooth_image((6, 9)), "PGM raw, 9 by 6"),
    ("P5", RNG.integers(-3000, 30000, (6, 9)).astype(np.int16), "PGM raw, 9 by 6  maxval 65535"),
    ("P2", smooth_image((6, 25)), "PGM plain, 25 by 6"),
]


@pytest.mark.parametrize("kind, data, info", EXPORTS, ids=["P5_bytes", "P5_shorts", "P2"])
def test_korvex_to_pgm_read_by_netpbm_pil_and_fx2fx(tmp_path, kind, data, info):
    kp.write_pair(str(tmp_path / "in"), data)
    # the signed shorts are scaled as asked (a NO keeps the counts: test_fx2fx_damaged_inputs.py)
    scale = "YES" if data.dtype == np.int16 else "NO"
    ok(convert(tmp_path, "KORVEX", "in", "PGM", "out.pgm", PGMMOD=kind, ASK_SCALE_DENS=scale))
    path = tmp_path / "out.pgm"
    assert info in tool(["pamfile", path]).decode()
    magic, size, samples = plain_numbers(tool(["pamtopnm", "-plain", path]))
    assert magic == "P2" and size[:2] == [data.shape[1], data.shape[0]]
    samples = samples.reshape(data.shape)
    assert size[2] == samples.max()
    if data.dtype == np.uint8:
        np.testing.assert_array_equal(samples, data)
    else:
        # signed shorts are scaled into the unsigned range of the grey map, their order kept
        assert (samples.min(), samples.max()) == (0, 65535)
        np.testing.assert_allclose(samples, (data - data.min()) / float(data.max() - data.min()) * 65535, atol=1.01)
    # PIL stretches a grey map whose maximum is below 255 to the full byte range
    full = 255 if size[2] < 256 else size[2]
    np.testing.assert_allclose(np.asarray(Image.open(path)).astype(np.int64), samples * full / size[2], atol=0.51)
    ok(convert(tmp_path, "PGM", "out.pgm", "KORVEX", "back"))
    np.testing.assert_array_equal(pair_values(tmp_path, "back")[0], samples)


def test_truncated_and_damaged_pgms_end_with_the_error_exit(tmp_path):
    netpbm_files(tmp_path)
    cases = {
        "cut5.pgm": (tmp_path / "p5.pgm").read_bytes()[:-7],
        "cut5_16.pgm": (tmp_path / "p5_16.pgm").read_bytes()[:-1],
        "cut6.ppm": (tmp_path / "p6.ppm").read_bytes()[:-2],
        "cut4.pbm": (tmp_path / "p4.pbm").read_bytes()[:-1],
        "header_only.pgm": b"P5\n11 5\n255\n",
        "no_sizes.pgm": b"P5\n# nothing else\n",
        "p7.pgm": b"P7\n11 5\n255\n" + bytes(55),
        "huge.pgm": b"P5\n100000 100000\n255\n" + bytes(10),
        "empty.pgm": b"",
    }
    for name, data in cases.items():
        (tmp_path / name).write_bytes(data)
        r = convert(tmp_path, "PGM", name, "KORVEX", "out")
        refused(r, name)
        assert not list(tmp_path.glob("out.*")), name
        assert (tmp_path / name).read_bytes() == data, name


def test_a_zero_one_image_exported_as_ascii_is_a_bit_map(tmp_path):
    a = np.array([[0, 1, 1, 0, 1, 0, 0, 1, 1]] * 4, np.uint8)
    kp.write_pair(str(tmp_path / "in"), a)
    ok(convert(tmp_path, "KORVEX", "in", "PGM", "out.pbm", PGMMOD="P2"))
    assert "PBM plain, 9 by 4" in tool(["pamfile", tmp_path / "out.pbm"]).decode()
    magic, _, bits = plain_numbers(tool(["pamtopnm", "-plain", tmp_path / "out.pbm"]))
    assert magic == "P1"
    np.testing.assert_array_equal(bits.reshape(a.shape), a)
    ok(convert(tmp_path, "PGM", "out.pbm", "KORVEX", "back"))
    np.testing.assert_array_equal(pair_values(tmp_path, "back")[0], a)


def test_a_stack_to_jpeg_and_pgm_gives_a_file_per_image(tmp_path):
    stack = np.stack([smooth_image((8, 16)), 255 - smooth_image((8, 16))])
    kp.write_pair(str(tmp_path / "in"), stack)
    numbered = {"OUT2D_MULT_NUMBERS": "1", "OUT2D_MULT_LOC_LENGTH": "0"}
    ok(convert(tmp_path, "KORVEX", "in", "JPEG_GREYSCALE", "img", stack=True, **numbered))
    ok(convert(tmp_path, "KORVEX", "in", "PGM", "img", stack=True, PGMMOD="P5", OUT2D_MULT_EXTENSION="pgm", **numbered))
    for k in (1, 2):
        jpg = np.asarray(Image.open(tmp_path / ("img%d.jpg" % k))).astype(int)
        assert np.abs(jpg - stack[k - 1]).max() <= 2
        _, _, samples = plain_numbers(tool(["pamtopnm", "-plain", tmp_path / ("img%d.pgm" % k)]))
        np.testing.assert_array_equal(samples.reshape(8, 16), stack[k - 1])
