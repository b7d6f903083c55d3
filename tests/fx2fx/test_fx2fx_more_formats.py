"""fx2fx with KONTRON, SHF, RAWIV, PIF, PROTOMO, MDPP, SUPRIM, SITUS, X-PLOR and PostScript files,
run as a user runs it from an answer file: fixtures of the independent generators of the format
tests converted to the suite's format and checked by numpy, the suite's images exported and read by
those generators' readers (SITUS and X-PLOR text by a parser of our own, PostScript pages rendered
by Ghostscript), round trips through every writable format, hostile files and refused exports."""
import struct
import sys
from pathlib import Path

import numpy as np
import pytest

import korvex_pair as kp
import kxtest

sys.path.insert(0, str(kxtest.SOURCE / "tests" / "formats"))
import test_kontron_family as kon  # noqa: E402
import test_mdpp_family as mdpp  # noqa: E402
import test_pif_family as pif  # noqa: E402
import test_protomo_family as pro  # noqa: E402
import test_ps_family as ps  # noqa: E402
import test_rawiv_family as rawiv  # noqa: E402
import test_shf_family as shf  # noqa: E402
import test_situs_family as situs  # noqa: E402
import test_suprim_family as sup  # noqa: E402
import test_xplor_family as xplor  # noqa: E402

FX2FX = kxtest.program("fx2fx", "fx2fx")
RNG = np.random.default_rng(2015)

# Answers every conversion below may be asked; a run takes those its dialogue asks for.
COMMON = {
    "SET_IMP_FORMAT_2D_MULT_GENERAL": "SINGLE_IMAGE_FILE", "SET_IMP_FORMAT_2D_SINGLE": "SINGLE_IMAGE_FILE",
    "SET_IMP_FORMAT_2D_MULT_KORVEX": "SINGLE_IMAGE_FILE", "ASK_IF_MOVIE_GENERAL": "NO",
    "SET_IMP_FORMAT_3D_MULT_GENERAL": "SINGLE_VOLUME_FILE", "SET_IMP_FORMAT_3D_MULT_KORVEX": "SINGLE_VOLUME_FILE",
    "SET_IMP_FORMAT_3D_SINGLE": "SINGLE_VOLUME_FILE",
    "SET_EXP_2D_MULT_FORMAT_2D_MULT": "STACKED_IMAGE_FILE", "SET_EXP_3D_FORMAT_3D": "VOLUME_FILE",
    "PIXEL_SIZE": "1", "VOXEL_SIZE": "1", "REVERSE_WANTED": "NO", "KEEP_TYPE": "CHANGE_DATA_FORMAT",
    "ASK_SCALE_DENS": "NO", "SET_HEADER_VALUES_WANTED": "NO", "NAME_OPTION_SINGLE": "NAME_OF_IMPORT_FILES",
    "CELL_CONST": "50,60,70", "CELL_ANG": "90,90,120",
}
IN_CODES = ("IMP2D_WITH_EXTENSION", "IMP2D_NO_EXTENSION", "IMP3D_WITH_EXTENSION", "IMP3D_NO_EXTENSION")
OUT_CODES = ("OUT2D_NO_EXTENSION", "OUT2D_WITH_EXTENSION", "OUT3D_SINGLE3D_WITH_EXTENSION",
             "OUT3D_SINGLE3D_NO_EXTENSION")


def fx2fx(tmp_path, import_format, name, export_format, out, volume=False, **more):
    """Runs fx2fx with "ZUNO_INP answers.txt" and nothing on standard input."""
    a = dict(COMMON, INP_2D_OR_3D="3D" if volume else "2D", FORMAT_INP=import_format, FORMAT_OUT=export_format)
    # A format with an extension of its own is asked for the name without it.
    a.update({c: (name if "WITH" in c else str(Path(name).with_suffix(""))) for c in IN_CODES})
    a.update({c: (out if "WITH" in c else str(Path(out).with_suffix(""))) for c in OUT_CODES})
    count = more.pop("stack", 0)
    if count and not volume:
        # a stack is named with its first and last image
        a["SET_IMP_FORMAT_2D_MULT_GENERAL"] = a["SET_IMP_FORMAT_2D_MULT_KORVEX"] = "STACKED_IMAGE_FILE"
        a["IMP2D_MULT_WITH_EXTENSION"] = "%s,1,%d" % (name, count)
        a["IMP2D_MULT_NO_EXTENSION"] = "%s,1,%d" % (Path(name).with_suffix(""), count)
        a["OUT2D_MULT_WITH_EXTENSION"] = "%s,1,%d" % (out, count)
        a["OUT2D_MULT_NO_EXTENSION"] = "%s,1,%d" % (Path(out).with_suffix(""), count)
    a.update(more)
    (tmp_path / "answers.txt").write_text("".join("%s: %s\n" % kv for kv in a.items()))
    r = kxtest.run([FX2FX, "ZUNO_INP", "answers.txt"], tmp_path, answers="", env={"KORVEX_PID": "fx15"},
                   unset=("KORVEX_BATCH",), timeout=60)
    for crash in ("Sanitizer", "runtime error", "Segmentation", "Aborted"):
        assert crash not in r.stderr, r.stderr
    return r


def ok(r):
    assert r.status == 0, r.stdout[-3000:] + r.stderr
    assert "**ERROR" not in r.stdout, r.stdout[-3000:]
    return r


def refused(r, message, what=""):
    """A run that ended through the program's own error exit, with the family's message."""
    assert r.status == 1, (what, r.stdout[-3000:] + r.stderr)
    assert message in r.stdout, (what, message, r.stdout[-3000:])
    assert r.stdout.rstrip().endswith("**ERROR: An error occurred in program/subroutine FX2FX"), (what, r.stdout[-2000:])
    return r


def to_korvex(tmp_path, fmt, name, volume=False, **more):
    ok(fx2fx(tmp_path, fmt, name, "KORVEX", "back", volume, **more))
    return kp.read_pair(str(tmp_path / "back"))


def korvex_in(tmp_path, sections, etype=None, volume=False, headers=None):
    """The suite's pair "in": a stack of images, or the sections of one volume."""
    h = dict(headers or {})
    if volume:
        h["IZLP"] = len(sections)
    kp.write_pair(str(tmp_path / "in"), list(sections), etype=etype, headers=h)


def values(pair):
    return pair.stack().astype(np.float64)


def no_output(tmp_path, *names):
    left = [p.name for n in names for p in tmp_path.glob(n)]
    assert not left, left


# ---- imports: fixtures of the format generators ---------------------------------------------------

def test_kontron_import(tmp_path):
    img = RNG.integers(0, 256, (6, 10)).astype("u1")
    kon.kontron_file(tmp_path / "k.img", [img], text=b"a KONTRON text")
    p = to_korvex(tmp_path, "KONTRON", "k.img")
    assert p.etype == "PACK" and p.headers[0]["IXLP"] == 6 and p.headers[0]["IYLP"] == 10
    np.testing.assert_array_equal(values(p)[0], img)


@pytest.mark.parametrize("type_", list(shf.CODES))
def test_shf_import(tmp_path, type_):
    code, dtype, bpp = shf.CODES[type_]
    if type_ == "REAL":
        a = RNG.normal(size=(5, 7)).astype(dtype)
    else:
        info = np.iinfo(np.dtype(dtype))
        a = RNG.integers(max(info.min, -30000), min(info.max, 30000), (5, 7), endpoint=True).astype(dtype)
    shf.shf(tmp_path / "a.shf", 7, 5, bpp, code, a.tobytes())
    p = to_korvex(tmp_path, "SHF", "a.shf")
    assert (p.headers[0]["IXLP"], p.headers[0]["IYLP"]) == (5, 7)
    np.testing.assert_allclose(values(p)[0], a.astype(np.float64), rtol=1e-6)


@pytest.mark.parametrize("dtype", ["u1", ">u2", ">f4"])
def test_rawiv_import(tmp_path, dtype):
    nx, ny, nz = 5, 4, 3
    if dtype == ">f4":
        v = RNG.normal(size=(nz, ny, nx)).astype(dtype)
    else:
        v = RNG.integers(0, min(np.iinfo(np.dtype(dtype)).max, 30000), (nz, ny, nx)).astype(dtype)
    (tmp_path / "v.rawiv").write_bytes(rawiv.header(nx, ny, nz) + v.tobytes())
    p = to_korvex(tmp_path, "RAWIV", "v.rawiv", volume=True)
    h = p.headers[0]
    assert (h["IXLP"], h["IYLP"], h["IZLP"], h["IFOL"]) == (4, 5, 3, 2)
    np.testing.assert_allclose(values(p), v.astype(np.float64), rtol=1e-6)


@pytest.mark.parametrize("mode", [1, 9, 7])
@pytest.mark.parametrize("order", ["<", ">"])
def test_pif_stack_import(tmp_path, mode, order):
    dt = np.dtype(pif.DTYPES[mode])
    imgs = [RNG.integers(-300, 300, (3, 5)).astype(dt) for _ in range(3)]
    pif.pif_file(tmp_path / "s.pif", imgs, mode=mode, order=order, scale=b"0.5")
    p = to_korvex(tmp_path, "PIF", "s.pif", stack=3)
    assert len(p.locations) == 3 and (p.headers[0]["IXLP"], p.headers[0]["IYLP"]) == (3, 5)
    # mode 7 holds integers the file's scale factor turns into densities; every image of the
    # stack is found behind its own image header
    scale = 0.5 if mode == 7 else 1.0
    np.testing.assert_allclose(values(p), np.array(imgs, np.float64) * scale, rtol=1e-6)


@pytest.mark.parametrize("cell, pixel", [(30, 6.0), (0, 7.0)], ids=["from_header", "given"])
def test_pif_pixel_size_comes_from_its_header_and_the_answer_only_without_one(tmp_path, cell, pixel):
    img = RNG.normal(size=(3, 5)).astype("f4")
    pif.pif_file(tmp_path / "p.pif", [img], mode=9, headers=[{"words": {48: cell}}])
    p = to_korvex(tmp_path, "PIF", "p.pif", PIXEL_SIZE="7")
    assert p.headers[0]["PIXSIZE"] == pytest.approx(pixel)   # 30 along 5 columns


def test_pif_volume_import(tmp_path):
    vol = RNG.normal(size=(4, 6, 7)).astype("f4")
    pif.pif_file(tmp_path / "v.pif", [vol], mode=9, nimages=9)
    p = to_korvex(tmp_path, "PIF", "v.pif", volume=True)
    assert (p.headers[0]["IZLP"], len(p.locations)) == (4, 4)
    np.testing.assert_allclose(values(p), vol, rtol=1e-6)


@pytest.mark.parametrize("code", [2, 14, 3, 15, 4, 5])
@pytest.mark.parametrize("order", ["<", ">"])
def test_protomo_import(tmp_path, code, order):
    dt = np.dtype(pro.CODES[code][2])
    if dt.kind == "f":
        data = RNG.normal(size=(2, 3, 5)).astype(dt)
    else:
        info = np.iinfo(dt)
        data = RNG.integers(max(info.min, -30000), min(info.max, 30000), (2, 3, 5), endpoint=True).astype(dt)
    pro.protomo_file(tmp_path / "p.img", data, code, order)
    p = to_korvex(tmp_path, "PROTOMO", "p.img", volume=True)
    assert (p.headers[0]["IXLP"], p.headers[0]["IYLP"], p.headers[0]["IZLP"]) == (3, 5, 2)
    np.testing.assert_allclose(values(p), data.astype(np.float64), rtol=1e-6)


@pytest.mark.parametrize("code", list(mdpp.TYPES))
@pytest.mark.parametrize("order", ["<", ">"])
def test_mdpp_import(tmp_path, code, order):
    dt = np.dtype(mdpp.TYPES[code][2])
    vol = (RNG.integers(0, 200, (3, 4, 8)).astype(dt) if dt.kind in "iu" else RNG.normal(size=(3, 4, 8)).astype(dt))
    mdpp.mdpp_file(tmp_path / "m.bmd", vol, code, order, stats=(9.5, -2.25, 1.5))
    p = to_korvex(tmp_path, "MDPP", "m.bmd", volume=True)
    assert (p.headers[0]["IXLP"], p.headers[0]["IYLP"], p.headers[0]["IZLP"]) == (4, 8, 3)
    np.testing.assert_allclose(values(p), vol.astype(np.float64), rtol=1e-6)


def test_mdpp_single_real_image_of_the_old_form(tmp_path):
    img = RNG.normal(size=(4, 8)).astype("f4")
    mdpp.mdpp_file(tmp_path / "m.bmd", img, 0)
    p = to_korvex(tmp_path, "MDPP", "m.bmd")
    np.testing.assert_allclose(values(p)[0], img, rtol=1e-6)


@pytest.mark.parametrize("code", list(sup.TYPES))
@pytest.mark.parametrize("order", ["<", ">"])
def test_suprim_import(tmp_path, code, order):
    dt = np.dtype(sup.TYPES[code][2])
    vol = (RNG.integers(0, 250, (2, 3, 5)).astype(dt) if dt.kind in "iu" else RNG.normal(size=(2, 3, 5)).astype(dt))
    sup.suprim_file(tmp_path / "s.spm", vol, code, order, stats=(-1.5, 8.25, 2.0, 0.75))
    p = to_korvex(tmp_path, "SUPRIM", "s.spm", volume=True)
    assert (p.headers[0]["IXLP"], p.headers[0]["IYLP"], p.headers[0]["IZLP"]) == (3, 5, 2)
    np.testing.assert_allclose(values(p), vol.astype(np.float64), rtol=1e-6)


def test_situs_import(tmp_path):
    nx, ny, nz = 4, 3, 2
    v = RNG.normal(size=nx * ny * nz).astype(np.float32)
    (tmp_path / "m.sit").write_text(situs.situs_text(1.5, (-10.5, 3.25, 7.0), (nx, ny, nz), v, head_blank=2))
    p = to_korvex(tmp_path, "SITUS", "m.sit", volume=True, VOXEL_SIZE="0")
    h = p.headers[0]
    assert (h["IXLP"], h["IYLP"], h["IZLP"]) == (3, 4, 2) and h["PIXSIZE"] == pytest.approx(1.5)
    np.testing.assert_array_equal(values(p).ravel(), v.astype(np.float64))


# ---- exports: read by the generators' readers -----------------------------------------------------

def test_kontron_export(tmp_path):
    imgs = RNG.integers(0, 256, (1, 5, 9)).astype("u1")
    korvex_in(tmp_path, imgs)
    ok(fx2fx(tmp_path, "KORVEX", "in", "KONTRON", "k.img"))
    v, text, pad, data = kon.read_kontron(tmp_path / "k.img")
    # pixels per line in value 4, lines in value 5, as every KONTRON reader takes them
    assert v[1:7] == (4679, 45165, 9, 5, 17185, 1)
    assert text.startswith(b"Created by KORVEX: KORVEX image = in")
    np.testing.assert_array_equal(data, imgs.ravel())


def test_shf_export(tmp_path):
    img = RNG.normal(size=(5, 7)).astype("f4")
    korvex_in(tmp_path, [img])
    ok(fx2fx(tmp_path, "KORVEX", "in", "SHF", "a.shf"))
    raw = (tmp_path / "a.shf").read_bytes()
    assert struct.unpack(">4h", raw[:8]) == (7, 5, 4, 2)
    np.testing.assert_array_equal(np.frombuffer(raw[8:], ">f4").reshape(5, 7), img)


def test_pif_stack_export(tmp_path):
    imgs = RNG.integers(-3000, 3000, (3, 4, 6)).astype("i2")
    korvex_in(tmp_path, imgs, headers={"MIDENT": 123})
    ok(fx2fx(tmp_path, "KORVEX", "in", "PIF", "s.pif", stack=3))
    fh, images = pif.read_pif(tmp_path / "s.pif")
    assert (fh["nimages"], fh["nx"], fh["ny"], fh["nz"], fh["mode"]) == (3, 6, 4, 1, 1)
    assert len(images) == 3
    w = images[0][0]["words"]
    assert w[:4] == (6, 4, 1, 1) and w[18:21] == (1, 2, 3) and w[25] == 0
    assert images[0][0]["imagenum"] == b"123".ljust(16)
    np.testing.assert_array_equal(np.array([d for _, d in images]), imgs.reshape(3, -1))


def test_pif_volume_export(tmp_path):
    vol = RNG.normal(size=(3, 4, 5)).astype("f4")
    korvex_in(tmp_path, vol, volume=True)
    ok(fx2fx(tmp_path, "KORVEX", "in", "PIF", "v.pif", volume=True))
    fh, images = pif.read_pif(tmp_path / "v.pif")
    assert (fh["nimages"], fh["nx"], fh["ny"], fh["nz"], fh["mode"]) == (1, 5, 4, 3, 9)
    assert len(images) == 1 and images[0][0]["words"][25] == 1
    np.testing.assert_array_equal(images[0][1], vol.ravel())


@pytest.mark.parametrize("volume", [False, True])
def test_protomo_export(tmp_path, volume):
    data = RNG.integers(-3000, 3000, (3, 4, 6)).astype("i2")
    korvex_in(tmp_path, data, volume=volume)
    ok(fx2fx(tmp_path, "KORVEX", "in", "PROTOMO", "p.img", volume=volume, stack=3))
    h, back = pro.read_protomo(tmp_path / "p.img")
    assert h["code"] == 3
    if volume:
        assert h["records"] == [(1, 3, 3, 72), (1, 4, 4, 6), (1, 6, 6, 1)]
    else:
        # a stack keeps its images as the fourth dimension, so it reads back as the same stack
        assert h["records"] == [(1, 3, 3, 72), (1, 1, 1, 24), (1, 4, 4, 6), (1, 6, 6, 1)]
    np.testing.assert_array_equal(back.ravel(), data.ravel())


def test_protomo_stack_reads_back_as_the_stack(tmp_path):
    data = RNG.integers(0, 250, (4, 3, 5)).astype("u1")
    korvex_in(tmp_path, data)
    ok(fx2fx(tmp_path, "KORVEX", "in", "PROTOMO", "p.img", stack=4))
    p = to_korvex(tmp_path, "PROTOMO", "p.img", stack=4)
    assert len(p.locations) == 4 and p.headers[0]["IZLP"] == 1
    np.testing.assert_array_equal(values(p), data)


@pytest.mark.parametrize("volume", [False, True])
def test_mdpp_export(tmp_path, volume):
    data = RNG.normal(size=(3, 4, 8) if volume else (1, 4, 8)).astype("f4")
    korvex_in(tmp_path, data, volume=volume)
    ok(fx2fx(tmp_path, "KORVEX", "in", "MDPP", "m.bmd", volume=volume))
    h, back = mdpp.read_mdpp(tmp_path / "m.bmd")
    assert h["words"][5] == 0 and h["xyz"] == ((8, 4, 3) if volume else (0, 0, 0))
    assert h["flag"] == -1
    assert h["stats"] == pytest.approx((data.max(), data.min(), data.mean()), rel=1e-5, abs=1e-6)
    np.testing.assert_array_equal(back, data.ravel())


def test_suprim_export(tmp_path):
    vol = RNG.integers(-1000, 1000, (3, 4, 6)).astype("i2")
    korvex_in(tmp_path, vol, volume=True)
    ok(fx2fx(tmp_path, "KORVEX", "in", "SUPRIM", "s.spm", volume=True))
    h, back = sup.read_suprim(tmp_path / "s.spm")
    # the lines in the first size word, as the reader takes them
    assert (h["nrow"], h["ncol"], h["code"], h["regs"][11], h["hlen"]) == (4, 6, 5, 3, 209)
    assert h["stats"] == pytest.approx((vol.min(), vol.max(), vol.mean(), vol.std()), rel=1e-5)
    np.testing.assert_array_equal(back, vol.ravel())


def test_situs_export(tmp_path):
    vol = RNG.normal(size=(3, 4, 5)).astype("f4")
    korvex_in(tmp_path, vol, volume=True)
    ok(fx2fx(tmp_path, "KORVEX", "in", "SITUS", "m.sit", volume=True, VOXEL_SIZE="2"))
    text = (tmp_path / "m.sit").read_text()
    head, dens, per_line = situs.parse(text)
    # voxel size, the centred origin x, y, z, the counts x (pixels a line), y, z
    assert head == [2.0, -4.0, -4.0, -2.0, 5, 4, 3]
    assert per_line == [10] * 6
    np.testing.assert_array_equal(dens.astype(np.float32), vol.ravel())
    np.testing.assert_array_equal(np.loadtxt(tmp_path / "m.sit", skiprows=1).ravel().astype(np.float32), vol.ravel())


def test_xplor_export(tmp_path):
    vol = RNG.normal(scale=100, size=(3, 4, 5))
    korvex_in(tmp_path, vol.astype("f4"), volume=True)
    ok(fx2fx(tmp_path, "KORVEX", "in", "X-PLOR", "m.xplor", volume=True))
    lines, grid, cell, sections, widths, footer = xplor.parse((tmp_path / "m.xplor").read_text())
    assert lines[2] == "REMARKS File name: in".ljust(80)
    assert grid == [5, 0, 4, 4, 0, 3, 3, 0, 2]
    assert cell == [50, 60, 70, 90, 90, 120]
    assert widths == [6, 6, 6, 2] * 3
    expect = np.array([float(f"{x:.4e}") for x in vol.astype("f4").astype(np.float64).ravel()]).reshape(3, 20)
    np.testing.assert_allclose(sections, expect, rtol=1e-12)
    data = vol.astype("f4").astype(np.float64)
    avg, sig = (float(x) for x in footer.split())
    assert avg == pytest.approx(data.mean(), abs=1e-3 * abs(data.mean()) + 1e-4)
    assert sig == pytest.approx(data.std(), rel=1e-3)


def test_xplor_long_import_name_is_cut(tmp_path):
    name = "v" * 62
    korvex_in(tmp_path, np.zeros((2, 2, 2), "f4"), volume=True)
    (tmp_path / (name + ".hed")).write_bytes((tmp_path / "in.hed").read_bytes())
    (tmp_path / (name + ".img")).write_bytes((tmp_path / "in.img").read_bytes())
    ok(fx2fx(tmp_path, "KORVEX", name, "X-PLOR", "m.xplor", volume=True))
    line = (tmp_path / "m.xplor").read_text().split("\n")[2]
    assert line == ("REMARKS File name: " + name)[:80]


def test_postscript_pages_rendered_by_ghostscript(tmp_path):
    lines, pixels = 6, 9
    stack = RNG.integers(0, 256, (3, lines, pixels)).astype("u1")
    stack[0, 0, :] = [0, 255, 128, 1, 254, 17, 34, 51, 68]
    korvex_in(tmp_path, stack)
    ok(fx2fx(tmp_path, "KORVEX", "in", "POSTSCRIPT", "s.ps", stack=3))
    pages = ps.render(tmp_path, tmp_path / "s.ps")
    assert len(pages) == 3
    for k, page in enumerate(pages):
        diff = ps.image_on_page(page, lines, pixels).astype(int) - stack[k].astype(int)
        # Ghostscript's grey conversion takes some levels one lower
        assert diff.min() >= -1 and diff.max() == 0, diff
    text = (tmp_path / "s.ps").read_text().split("\n")
    assert "%%Pages: 3" in text and text.count("showpage") == 3


def test_volume_to_numbered_postscript_files(tmp_path):
    vol = RNG.integers(0, 256, (3, 4, 5)).astype("u1")
    korvex_in(tmp_path, vol, volume=True)
    ok(fx2fx(tmp_path, "KORVEX", "in", "POSTSCRIPT", "sec.ps", volume=True, OUT3D_2D_ROOTNAME="sec"))
    for k in range(3):
        work = tmp_path / ("r%d" % k)
        work.mkdir()
        pages = ps.render(work, tmp_path / ("sec%d.ps" % (k + 1)))
        assert len(pages) == 1
        diff = ps.image_on_page(pages[0], 4, 5).astype(int) - vol[k].astype(int)
        assert diff.min() >= -1 and diff.max() == 0, (k, diff)


def test_pif_to_pif_keeps_the_carried_header_words(tmp_path):
    img = np.arange(12, dtype="i2").reshape(3, 4)
    words = {48: 40, 52: 30, 60: 80, 64: 70, 68: 100, 24: 5, 28: 6, 32: 7, 100: 19, 108: 3, 112: -4}
    pif.pif_file(tmp_path / "a.pif", [img], mode=1, headers=[{"words": words}])
    ok(fx2fx(tmp_path, "PIF", "a.pif", "PIF", "b.pif"))
    (a, _), = pif.read_pif(tmp_path / "a.pif")[1]
    (b, data), = pif.read_pif(tmp_path / "b.pif")[1]
    # starts, cell lengths, alpha, beta and gamma in their own words, space group and origins
    assert b["words"][6:9] == a["words"][6:9] == (5, 6, 7)
    assert b["words"][12:18] == (40, 30, 0, 80, 70, 100)
    assert b["words"][25] == 19 and b["words"][27:29] == (3, -4)
    np.testing.assert_array_equal(data, img.ravel())


def test_situs_to_situs_keeps_voxel_size_and_origin(tmp_path):
    v = RNG.normal(size=5 * 2 * 3).astype(np.float32)
    (tmp_path / "a.sit").write_text(situs.situs_text(0.7, (-12.345678901234, 1e-7, 3.3), (5, 2, 3), v))
    ok(fx2fx(tmp_path, "SITUS", "a.sit", "SITUS", "b.sit", volume=True, VOXEL_SIZE="0"))
    a_head, a_dens, _ = situs.parse((tmp_path / "a.sit").read_text())
    b_head, b_dens, _ = situs.parse((tmp_path / "b.sit").read_text())
    assert b_head == a_head
    np.testing.assert_array_equal(b_dens.astype(np.float32), v)


@pytest.mark.parametrize("words, origin", [
    ({108: 5, 112: -6}, [5.0, -6.0, 0.0]),          # the carried origin: x word 308, y word 307
    ({24: 1, 28: 2, 32: 3}, [2.0, 4.0, 6.0]),       # no origin: the first column, row, section times the voxel
])
def test_pif_volume_to_situs_takes_the_carried_origin(tmp_path, words, origin):
    vol = RNG.normal(size=(2, 3, 4)).astype("f4")
    pif.pif_file(tmp_path / "v.pif", [vol], mode=9, headers=[{"words": words}])
    ok(fx2fx(tmp_path, "PIF", "v.pif", "SITUS", "o.sit", volume=True, VOXEL_SIZE="2"))
    head, dens, _ = situs.parse((tmp_path / "o.sit").read_text())
    assert head == [2.0] + origin + [4, 3, 2]
    np.testing.assert_array_equal(dens.astype(np.float32), vol.ravel())


def test_real_image_to_postscript_is_scaled_into_bytes(tmp_path):
    img = RNG.normal(size=(4, 6)).astype("f4")
    korvex_in(tmp_path, [img])
    ok(fx2fx(tmp_path, "KORVEX", "in", "POSTSCRIPT", "r.ps", ASK_SCALE_DENS="YES"))
    pages = ps.render(tmp_path, tmp_path / "r.ps")
    assert len(pages) == 1
    expect = (img.astype(np.float64) - img.min()) / (img.max() - img.min()) * 255
    np.testing.assert_allclose(ps.image_on_page(pages[0], 4, 6), expect, atol=2.01)


def _image_of(fmt, path):
    if fmt == "KONTRON":
        v, _, _, data = kon.read_kontron(path)
        return data.reshape(v[4], v[3])
    if fmt == "SHF":
        raw = path.read_bytes()
        pixels, lines, _, code = struct.unpack(">4h", raw[:8])
        assert code == 6
        return np.frombuffer(raw[8:], "u1").reshape(lines, pixels)
    h, data = mdpp.read_mdpp(path)
    return data.reshape(h["xyz"][1], h["xyz"][0])


@pytest.mark.parametrize("fmt, ext", [("KONTRON", ".img"), ("SHF", ".shf"), ("MDPP", ".bmd")])
def test_stack_to_numbered_files_of_a_single_image_format(tmp_path, fmt, ext):
    stack = RNG.integers(0, 256, (3, 4, 5)).astype("u1")
    korvex_in(tmp_path, stack)
    ok(fx2fx(tmp_path, "KORVEX", "in", fmt, "o" + ext, stack=3, OUT2D_MULT_ROOTNAME="num", OUT2D_MULT_EXTENSION=ext))
    for k in range(3):
        np.testing.assert_array_equal(_image_of(fmt, tmp_path / ("num%d%s" % (k + 1, ext))), stack[k])
    assert not (tmp_path / ("num4" + ext)).exists()


def test_pif_volume_to_numbered_shf_sections(tmp_path):
    vol = RNG.normal(size=(3, 4, 5)).astype("f4")
    pif.pif_file(tmp_path / "v.pif", [vol], mode=9)
    ok(fx2fx(tmp_path, "PIF", "v.pif", "SHF", "o.shf", volume=True, SET_EXP_3D_FORMAT_3D="IMAGE_SET_WITH_SINGLE_SECTIONS",
             OUT3D_2D_ROOTNAME="sec"))
    for k in range(3):
        raw = (tmp_path / ("sec%d.shf" % (k + 1))).read_bytes()
        assert struct.unpack(">4h", raw[:8]) == (5, 4, 4, 2)
        np.testing.assert_array_equal(np.frombuffer(raw[8:], ">f4").reshape(4, 5), vol[k])


# ---- round trips: KORVEX -> format -> KORVEX ------------------------------------------------------

ROUND_TRIPS = [
    # format, file, volume, element type of the pair
    ("KONTRON", "k.img", False, "PACK"),
    ("SHF", "a.shf", False, "REAL"),
    ("SHF", "a.shf", False, "INTG"),
    ("PIF", "a.pif", False, "INTG"),
    ("PIF", "a.pif", True, "REAL"),
    ("PROTOMO", "a.img", True, "REAL"),
    ("PROTOMO", "a.img", False, "LONG"),
    ("MDPP", "a.bmd", True, "INTG"),
    ("MDPP", "a.bmd", False, "REAL"),
    ("SUPRIM", "a.spm", True, "REAL"),
    ("SUPRIM", "a.spm", False, "PACK"),
    ("SITUS", "a.sit", True, "REAL"),
]


@pytest.mark.parametrize("fmt, name, volume, etype", ROUND_TRIPS,
                         ids=["%s-%s-%s" % (f, "3D" if v else "2D", e) for f, _, v, e in ROUND_TRIPS])
def test_round_trip(tmp_path, fmt, name, volume, etype):
    shape = (3, 4, 6) if volume else (1, 5, 7)
    if etype == "REAL":
        data = RNG.normal(size=shape).astype("f4")
    else:
        data = RNG.integers(0, 250, shape).astype(kp.ELEMENT_DTYPE[etype])
    korvex_in(tmp_path, data, etype, volume)
    more = dict(REVERSE_WANTED="YES", VOXEL_SIZE="1.5", PIXEL_SIZE="1.5")
    ok(fx2fx(tmp_path, "KORVEX", "in", fmt, name, volume, **more))
    back = to_korvex(tmp_path, fmt, name, volume, **dict(more, PIXEL_SIZE="0", VOXEL_SIZE="0"))
    h = back.headers[0]
    assert (h["IXLP"], h["IYLP"], len(back.locations)) == (shape[1], shape[2], shape[0])
    assert h["IZLP"] == (shape[0] if volume else 1)
    np.testing.assert_allclose(values(back), data.astype(np.float64), rtol=1e-6)
    if fmt in ("MDPP", "SUPRIM"):
        assert h["DENSMAX"] == pytest.approx(data.max(), rel=1e-5)
        assert h["DENSMIN"] == pytest.approx(data.min(), rel=1e-5)
    if fmt == "SITUS":
        assert h["PIXSIZE"] == pytest.approx(1.5)


# ---- hostile files ----------------------------------------------------------------------------------

def _pif(path, **kw):
    pif.pif_file(path, [np.zeros((4, 4), "f4")], **kw)


def _write(data):
    return lambda path: path.write_bytes(data)


EXTENSION = {"SHF": ".shf", "PIF": ".pif", "MDPP": ".bmd", "SUPRIM": ".spm", "SITUS": ".sit"}
HOSTILE = [
    ("KONTRON", False, lambda p: kon.kontron_file(p, [np.zeros((4, 5), "u1")], values={4: 65535, 5: 65535, 7: 65535}),
     "does not hold the images"),
    ("KONTRON", False, lambda p: kon.kontron_file(p, [np.zeros((4, 5), "u1")], values={3: 45164}),
     "**ERROR: Unknown KONTRON internal image ID2 found (GET_HEADER_KONTRON)"),
    ("KONTRON", False, lambda p: kon.kontron_file(p, [np.zeros((4, 5), "u1")], truncate=20),
     "**ERROR: Cannot read KONTRON header (GET_HEADER_KONTRON)"),
    ("SHF", False, _write(struct.pack(">4h", 32767, 32767, 4, 2) + bytes(64)),
     "**ERROR: SHF image size does not fit the file (GET_HEADER_SHF)"),
    ("SHF", False, _write(struct.pack(">4h", 4, 4, 8, 5) + bytes(128)),
     "**ERROR: Complex input image format not allowed (GET_HEADER_SHF)"),
    ("SHF", False, _write(b""), "**ERROR: Cannot read SHF header (GET_HEADER_SHF)"),
    ("RAWIV", True, _write(rawiv.header(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, vertices=0x7FFFFFFF) + bytes(64)),
     "**ERROR: RAWIV file corrupted (GET_HEADER_RAWIV)"),
    ("RAWIV", True, _write(rawiv.header(0, 4, 4) + bytes(64)), "**ERROR: RAWIV file corrupted (GET_HEADER_RAWIV)"),
    ("RAWIV", True, _write(rawiv.header(4, 4, 4) + bytes(3 * 64)), "**ERROR: Unknown RAWIV data format found: 3"),
    ("RAWIV", True, _write(rawiv.header(64, 64, 64) + bytes(2 * 262144 - 10)),
     "**ERROR: RAWIV file is shorter than its volume (GET_HEADER_RAWIV)"),
    ("PIF", False, lambda p: _pif(p, scale=b"abc", mode=7),
     "**ERROR: Real scale factor in PIF header is no number (GET_HEADER_PIF)"),
    ("PIF", False, lambda p: _pif(p, nimages=1000000), "Incorrect number of images in PIF header"),
    ("PIF", False, lambda p: _pif(p, file_sizes=(2000000000, 2000000000, 1),
                                  headers=[{"words": {0: 2000000000, 4: 2000000000}}]),
     "Incorrect image size in PIF header"),
    ("PIF", False, lambda p: _pif(p, headers=[{"mode": 3}]), "Complex images cannot be converted"),
    ("PROTOMO", True, lambda p: pro.protomo_file(p, np.zeros((3, 4), "f4"), 5, dims=[4000000000, 4000000000]),
     "Incorrect image size"),
    ("PROTOMO", True, lambda p: pro.protomo_file(p, np.zeros((3, 4), "f4"), 5, hlen=1 << 30),
     "Incorrect header length"),
    ("PROTOMO", True, lambda p: pro.protomo_file(p, np.zeros((3, 4), "f4"), 99),
     "**ERROR: Unknown PROTOMO data type found = 99 (GET_HEADER_PROTOMO)"),
    ("MDPP", True, lambda p: mdpp.mdpp_file(p, np.zeros((4, 8), "i2"), 1, xyz=(2000000000, 2000000000, 2000000000)),
     "Incorrect image size in MDPP header"),
    ("MDPP", True, lambda p: mdpp.mdpp_file(p, np.zeros((4, 8), "i2"), 1, truncate=2048 + 10),
     "MDPP file is shorter than its header says"),
    ("MDPP", True, lambda p: mdpp.mdpp_file(p, np.zeros((4, 8), "i2"), 3),
     "**ERROR: MDPP data format not recognized: 3 (GET_HEADER_MDPP)"),
    ("SUPRIM", True, lambda p: sup.suprim_file(p, np.zeros((3, 4), "u1"), 1, raw_record=struct.pack("<2i", 1, 1 << 30)),
     "Incorrect record of programs"),
    ("SUPRIM", True, lambda p: sup.suprim_file(p, np.zeros((3, 4), "u1"), 1, sizes=(2 ** 31 - 1, 2 ** 31 - 1),
                                               reg12=2 ** 31 - 1),
     "Incorrect image size in SUPRIM header"),
    ("SUPRIM", True, lambda p: sup.suprim_file(p, np.zeros((3, 4), "u1"), 3),
     "**ERROR: Complex SUPRIM images cannot be converted (GET_HEADER_SUPRIM)"),
    ("SITUS", True, lambda p: p.write_text("1 0 0 0 4294967296 4294967296 4294967296\n" + "1 " * 10 + "\n"),
     "**ERROR: Situs volume size does not fit the file (GET_HEADER_SITUS)"),
    ("SITUS", True, lambda p: p.write_text("1 0 0 0 3 3 3\n" + "1.0 " * 10 + "\n" + "1.0 " * 10 + "\n"),
     "**ERROR: Number of Situs data lines and volume size do not fit"),
    ("SITUS", True, lambda p: p.write_text("1 0 0 0 2 2 2\n1 2 3 x 5 6 7 8\n"),
     "**ERROR: Cannot read densities from line array (READ_SITUS_DATA)"),
    ("SITUS", True, lambda p: p.write_text(""), "**ERROR: Cannot read header from Situs input file"),
]


@pytest.mark.parametrize("fmt, volume, make, message", HOSTILE,
                         ids=["%s-%d" % (h[0], k) for k, h in enumerate(HOSTILE)])
def test_hostile_files_end_with_the_error_exit(tmp_path, fmt, volume, make, message):
    name = "bad" + EXTENSION.get(fmt, ".dat")
    path = tmp_path / name
    make(path)
    before = path.read_bytes()
    refused(fx2fx(tmp_path, fmt, name, "KORVEX", "out", volume), message, fmt)
    no_output(tmp_path, "out.*")
    assert path.read_bytes() == before


def test_pif_scale_factor_that_is_no_number_is_told(tmp_path):
    _pif(tmp_path / "bad.pif", scale=b"1.0x", mode=1)
    r = refused(fx2fx(tmp_path, "PIF", "bad.pif", "KORVEX", "out"),
                "**ERROR: Real scale factor in PIF header is no number (GET_HEADER_PIF)")
    assert "'1.0x" in r.stdout


def _pif_stack(path, images, headers):
    pif.pif_file(path, [np.arange(6, dtype="i2").reshape(2, 3)] * 3, mode=1, headers=headers)
    if images is not None:
        # the raw file header and first image, then images as their own headers say
        raw = path.read_bytes()[:512 + 512 + 12]
        for nx, ny, mode, data in images:
            raw += pif.image_header("<", nx, ny, 1, mode) + data.tobytes()
        path.write_bytes(raw)


PIF_STACKS = {
    "third header damaged": (None, [{}, {}, {"words": {0: 99}}], "shorter than its image header says"),
    "second image larger": ([(4, 4, 1, np.arange(16, dtype="<i2")), (3, 2, 1, np.arange(6, dtype="<i2"))], None,
                            "**ERROR: Image header of loc # 2 does not fit the first image"),
    "second image of reals": ([(3, 2, 9, np.arange(6, dtype="<f4")), (3, 2, 1, np.arange(6, dtype="<i2"))], None,
                              "**ERROR: Image header of loc # 2 does not fit the first image"),
}


@pytest.mark.parametrize("case", list(PIF_STACKS))
@pytest.mark.parametrize("export, out", [("KORVEX", "out"), ("PROTOMO", "out.img")])
def test_pif_stack_images_that_do_not_fit_leave_no_output(tmp_path, case, export, out):
    images, headers, message = PIF_STACKS[case]
    path = tmp_path / "s.pif"
    _pif_stack(path, images, headers)
    before = path.read_bytes()
    refused(fx2fx(tmp_path, "PIF", "s.pif", export, out, stack=3), message, case)
    no_output(tmp_path, "out.*")
    assert path.read_bytes() == before


@pytest.mark.parametrize("fmt, out, volume", [("POSTSCRIPT", "no/o.ps", False), ("X-PLOR", "no/o.xplor", True),
                                               ("SITUS", "no/o.sit", True), ("SUPRIM", "no/o.spm", True)])
def test_export_file_that_cannot_be_made_ends_with_the_error_exit(tmp_path, fmt, out, volume):
    korvex_in(tmp_path, RNG.integers(0, 255, (2, 3, 4)).astype("u1"), volume=volume)
    r = fx2fx(tmp_path, "KORVEX", "in", fmt, out, volume, stack=2)
    refused(r, "**ERROR: Cannot open output file (OPEN_EXPORT_FILE)", fmt)
    assert not (tmp_path / "no").exists()


def test_image_too_wide_for_an_shf_header_leaves_no_file(tmp_path):
    korvex_in(tmp_path, [np.zeros((1, 40000), "u1")])
    refused(fx2fx(tmp_path, "KORVEX", "in", "SHF", "s.shf"),
            "**ERROR: Image size cannot be stored in an SHF header (PUT_HEADER_SHF)")
    no_output(tmp_path, "s.shf")


# ---- refused exports --------------------------------------------------------------------------------

@pytest.mark.parametrize("fmt, message", [
    ("RAWIV", "**ERROR: Export to RAWIV/VOLUMETRIC files is not possible"),
    ("VOLUMETRIC", "**ERROR: Export to RAWIV/VOLUMETRIC files is not possible"),
    ("OFFSET", "**ERROR: Export to raw files with a byte offset (OFFSET) is not possible"),
])
def test_refused_exports(tmp_path, fmt, message):
    korvex_in(tmp_path, np.zeros((2, 3, 4), "f4"), volume=True)
    r = fx2fx(tmp_path, "KORVEX", "in", fmt, "o.raw", volume=True)
    assert r.status == 1 and message in r.stdout, r.stdout[-2000:]
    no_output(tmp_path, "o.raw")


def test_real_image_to_kontron_is_scaled_into_bytes(tmp_path):
    # KONTRON holds bytes only: a REAL image is scaled into them when asked, never written as
    # reals; without scaling its values are cut to the bytes' range
    img = RNG.normal(size=(5, 7)).astype("f4")
    korvex_in(tmp_path, [img])
    ok(fx2fx(tmp_path, "KORVEX", "in", "KONTRON", "k.img", ASK_SCALE_DENS="YES"))
    _, _, _, data = kon.read_kontron(tmp_path / "k.img")
    expect = (img - img.min()) / (img.max() - img.min()) * 255
    np.testing.assert_allclose(data.astype(float), expect.ravel(), atol=1.01)
    ok(fx2fx(tmp_path, "KORVEX", "in", "KONTRON", "k.img", ASK_SCALE_DENS="NO"))
    _, _, _, data = kon.read_kontron(tmp_path / "k.img")
    np.testing.assert_array_equal(data, np.trunc(np.clip(img, 0, 255)).ravel())
