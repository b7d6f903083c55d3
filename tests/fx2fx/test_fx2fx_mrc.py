"""fx2fx with the MRC family, EM, FEI raw and Brookhaven STEM files, run as a user runs it from an
answer file: MRC 2014 files written by mrcfile converted to the suite's pair and checked value by
value with the pair oracle; pairs exported to MRC and CCP4 and checked with mrcfile and its
validator; FEI, IMOD and pre-2000 files laid out with struct after the published layouts; EM and
FEI raw round trips; STEM import; and hostile headers, which must end the run with the family's
message and exit status 1, without leaving an output behind."""
import contextlib
import io
import os
import resource
import struct
import subprocess
import sys

import mrcfile
import numpy as np
import pytest

import korvex_pair as kp
import kxtest

sys.path.insert(0, str(kxtest.SOURCE / "tests" / "formats"))
import mrcfam_util as mu  # noqa: E402  (the MRC fixtures of the format tests)
from mrcfam_util import mrc_header  # noqa: E402

FX = kxtest.program("fx2fx", "fx2fx")
LITTLE_STAMP = bytes((0x44, 0x41, 0, 0))

# Answers for every question a conversion of this file may ask; the dialogue takes the ones it asks.
BASE = {"INP_2D_OR_3D": "2D", "FORMAT_INP": "MRC", "MRC_VERSION_IN": "UNKNOWN",
        "SET_IMP_FORMAT_2D_MULT_GENERAL": "UNKNOWN_IMAGE_FILE",
        "SET_IMP_FORMAT_3D_MULT_GENERAL": "UNKNOWN_VOLUME_FILE",
        "IMP2D_MULT_WITH_EXTENSION": "in.mrc", "IMP2D_WITH_EXTENSION": "in.mrc",
        "IMP3D_WITH_EXTENSION": "in.mrc", "IMP3D_MULT_WITH_EXTENSION": "in.mrc", "ASK_IF_MOVIE_GENERAL": "NO",
        "IMP2D_MULT_NO_EXTENSION": "in", "IMP2D_NO_EXTENSION": "in", "IMP3D_NO_EXTENSION": "in",
        "IMP3D_MULT_NO_EXTENSION": "in", "SET_IMP_FORMAT_2D_MULT_KORVEX": "UNKNOWN_IMAGE_FILE",
        "SET_IMP_FORMAT_3D_MULT_KORVEX": "UNKNOWN_VOLUME_FILE",
        "FORMAT_OUT": "KORVEX", "OUT2D_MULT_NO_EXTENSION": "out", "OUT2D_NO_EXTENSION": "out",
        "OUT3D_SINGLE3D_NO_EXTENSION": "out", "OUT3D_MULT3D_NO_EXT": "out",
        "OUT2D_WITH_EXTENSION": "out.mrc", "OUT2D_MULT_WITH_EXTENSION": "out.mrc",
        "OUT3D_SINGLE3D_WITH_EXTENSION": "out.mrc", "OUT3D_MULT3D_WITH_EXT": "out.mrc",
        "SET_EXP_3D_FORMAT_3D": "VOLUME_FILE", "PIXEL_SIZE": "1", "VOXEL_SIZE": "1", "REVERSE_WANTED": "NO",
        "KEEP_TYPE": "CHANGE_DATA_FORMAT", "SET_HEADER_VALUES_WANTED": "NO",
        "NAME_OPTION_SINGLE": "NAME_OF_IMPORT_FILES"}

# Address space a run may take: a header that slipped through its checks and sized a buffer by
# its word would fail here instead of passing. Sanitizer builds reserve far more for themselves.
SANITIZED = "asan" in str(kxtest.ROOT)
LIMIT = 1 << 30


def _limited():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


def fx(tmp_path, limit=False, **answers):
    codes = dict(BASE)
    codes.update(answers)
    (tmp_path / "answers.txt").write_text("".join("%s: %s\n" % (k, v) for k, v in codes.items() if v is not None))
    if limit and not SANITIZED:
        env = kxtest.base_env({"KORVEX_BATCH": "1", "KORVEX_PID": "mrct"})
        p = subprocess.run([str(FX), "ZUNO_INP", "answers.txt"], cwd=str(tmp_path), stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=60,
                           preexec_fn=_limited)
        return kxtest.Result(p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"))
    return kxtest.run([FX, "ZUNO_INP", "answers.txt"], tmp_path, env={"KORVEX_BATCH": "1", "KORVEX_PID": "mrct"})


def ok(r):
    assert r.status == 0, r.stdout[-3000:] + r.stderr
    assert "**ERROR" not in r.stdout
    return r


def leftovers(tmp_path):
    return sorted(p.name for p in tmp_path.iterdir() if p.name.startswith(("out", "fx2fx_")))


def words(path, fmt, offset, order="<"):
    return struct.unpack_from(order + fmt, path.read_bytes(), offset)


# ---- MRC 2014 files written by mrcfile, converted to the suite's pair ----------------------------

MODES = mu.MODES
SHAPES = {"image": (6, 5), "stack": (4, 6, 5), "volume": (4, 6, 5), "volstack": (6, 6, 5)}


def sample(mode, shape, seed=7):
    return mu.sample(mode, shape, seed)


def mrcfile_file(path, data, order="<", kind="image", ext=None, voxel=(1.5, 1.25, 2.0), origin=(1.0, 2.0, 3.0)):
    with mrcfile.new(str(path), overwrite=True) as m:
        m.set_data(data.astype(data.dtype.newbyteorder(order)))
        if kind == "stack":
            m.set_image_stack()
        elif kind == "volume":
            m.set_volume()
        elif kind == "volstack":
            m.header.ispg = 401
            m.header.mz = 2
        if ext is not None:
            m.set_extended_header(ext)
            m.header.exttyp = b"MRCO"
        m.voxel_size = voxel
        m.header.origin = origin
        m.header.label[0] = b"written by mrcfile"
        m.header.nlabl = 1
        m.update_header_stats()


def volume_answers(kind):
    return {"INP_2D_OR_3D": "3D"} if kind in ("volume", "volstack") else {}


@pytest.mark.parametrize("order", ["<", ">"], ids=["little", "big"])
@pytest.mark.parametrize("kind", list(SHAPES))
@pytest.mark.parametrize("mode", list(MODES))
def test_mrcfile_files_to_pairs(tmp_path, mode, kind, order):
    data = sample(mode, SHAPES[kind])
    mrcfile_file(tmp_path / "in.mrc", data, order, kind)
    before = (tmp_path / "in.mrc").read_bytes()
    r = ok(fx(tmp_path, **volume_answers(kind)))
    assert (tmp_path / "in.mrc").read_bytes() == before
    assert leftovers(tmp_path) == ["out.hed", "out.img"]
    pair = kp.read_pair(tmp_path / "out")
    sections = data.reshape(-1, *data.shape[-2:])
    np.testing.assert_array_equal(pair.stack(), sections)
    h = pair.headers[0]
    nz = sections.shape[0]
    izlp, i4lp = {"image": (1, 1), "stack": (1, nz), "volume": (nz, 1), "volstack": (2, nz // 2)}[kind]
    assert (h["IXLP"], h["IYLP"], h["IZLP"], h["I4LP"], h["IFOL"]) == (6, 5, izlp, i4lp, nz - 1)
    # each written object carries its own statistics: an image of a stack, or a whole volume
    for n, loc in enumerate(pair.locations[::izlp]):
        obj = sections[n * izlp:(n + 1) * izlp].astype("f8")
        got = [loc.header[k] for k in ("DENSMIN", "DENSMAX", "AVDENS", "SIGMA")]
        assert got == pytest.approx([obj.min(), obj.max(), obj.mean(), obj.std()], rel=1e-5, abs=1e-3)
    # the pixel size asked in the dialogue is the one used for a plain MRC import
    assert h["PIXSIZE"] == 1.0
    assert "written by mrcfile" in r.stdout


@pytest.mark.parametrize("order", ["<", ">"], ids=["little", "big"])
def test_extended_header_is_skipped(tmp_path, order):
    data = sample(1, (3, 6, 5))
    mrcfile_file(tmp_path / "in.mrc", data, order, "stack", ext=np.arange(200, dtype="u1"))
    ok(fx(tmp_path))
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "out").stack(), data)


@pytest.mark.parametrize("ispg, geometry", [(402, (2, 3)), (630, (2, 3)), (5, (6, 1)), (231, (6, 1))])
def test_other_space_groups(tmp_path, ispg, geometry):
    """Other volume-stack groups are volume stacks; crystallographic groups one volume."""
    data = sample(2, (6, 6, 5))
    mrcfile_file(tmp_path / "in.mrc", data, kind="volstack")
    raw = bytearray((tmp_path / "in.mrc").read_bytes())
    struct.pack_into("<i", raw, 88, ispg)
    (tmp_path / "in.mrc").write_bytes(bytes(raw))
    ok(fx(tmp_path, INP_2D_OR_3D="3D"))
    pair = kp.read_pair(tmp_path / "out")
    assert (pair.headers[0]["IZLP"], pair.headers[0]["I4LP"]) == geometry
    np.testing.assert_array_equal(pair.stack(), data)


def test_extended_header_and_the_pixel_size_of_a_ccp4_map(tmp_path):
    """A CCP4 map supplies its pixel size (CELLA Y / NY): no question, and the cell's value is kept."""
    data = sample(2, (3, 6, 5))
    mrcfile_file(tmp_path / "in.mrc", data, kind="volume", ext=np.arange(64, dtype="u1"), voxel=(1.5, 1.25, 2.0))
    r = ok(fx(tmp_path, INP_2D_OR_3D="3D", FORMAT_INP="CCP4", VOXEL_SIZE="9"))
    assert "Voxel size" not in r.stdout
    pair = kp.read_pair(tmp_path / "out")
    np.testing.assert_array_equal(pair.stack(), data)
    assert pair.headers[0]["PIXSIZE"] == pytest.approx(1.25)
    assert " Header info from CCP4 file" in r.stdout


def gemmi_map_resaved(path, order, sampling=(10, 12, 8), cell=(15, 18, 12)):
    """A map gemmi writes (10 x 12 x 8 points in the cell `cell`, by default 15 x 18 x 12 A: 1.5 A
    every way), saved again by mrcfile with its columns, rows and sections along the axes `order`
    and the sampling MX, MY, MZ `sampling`. Returns the map in z, y, x order."""
    import gemmi
    grid = gemmi.FloatGrid(10, 12, 8)
    grid.set_unit_cell(gemmi.UnitCell(*cell, 90, 90, 90))
    np.array(grid, copy=False)[:] = np.random.default_rng(5).normal(size=(10, 12, 8)).astype("f4")
    ccp4 = gemmi.Ccp4Map()
    ccp4.grid = grid
    ccp4.update_ccp4_header(2, True)
    ccp4.write_ccp4_map(str(path) + ".gemmi")
    with mrcfile.open(str(path) + ".gemmi") as m:
        assert (int(m.header.mapc), int(m.header.mapr), int(m.header.maps)) == (1, 2, 3)
        zyx = m.data.copy()
    xyz = zyx.transpose(2, 1, 0)
    stored = xyz.transpose(*[a - 1 for a in order]).transpose(2, 1, 0)  # sections, rows, columns
    with mrcfile.new(str(path), overwrite=True) as m:
        m.set_data(np.ascontiguousarray(stored))
        m.header.mapc, m.header.mapr, m.header.maps = order
        m.header.mx, m.header.my, m.header.mz = sampling
        m.header.cella = cell
        m.header.ispg = 1
    return zyx


# sampling, cell, the voxel size the MRC path takes from the header (None: it asks)
VOXEL_CASES = {
    "sampled": ((10, 12, 8), (15, 18, 12), 1.5),
    # no sampling: the map's own sizes, put along x, y, z by the axis order, stand for it
    "unsampled": ((0, 0, 0), (15, 18, 12), 1.5),
    # 1.5 x 1.5 x 2 A: no one voxel size, so it is asked and the answer file's 1 A is taken
    "anisotropic": ((0, 0, 0), (15, 18, 16), None),
}


@pytest.mark.parametrize("case", sorted(VOXEL_CASES))
@pytest.mark.parametrize("order", [(1, 2, 3), (3, 2, 1), (2, 3, 1)], ids=["123", "321", "231"])
@pytest.mark.parametrize("path", ["MRC", "CCP4"])
def test_a_map_saved_in_another_axis_order_keeps_its_voxel_size_on_both_paths(tmp_path, path, order, case):
    """The voxel size is the cell over its sampling along each axis, whatever axis the columns run
    along: stated alike in every direction, it is the header's on the MRC path as on the CCP4 path,
    and the answer file's 1 A is not asked for. Without a sampling the sizes along the axes count,
    so a map whose columns run along z (8 points, not 10) still gives 1.5 A every way."""
    sampling, cell, size = VOXEL_CASES[case]
    zyx = gemmi_map_resaved(tmp_path / "in.mrc", order, sampling, cell)
    r = ok(fx(tmp_path, INP_2D_OR_3D="3D", FORMAT_INP=path, MRC_VERSION_IN="MRC_2000/2014"))
    pair = kp.read_pair(tmp_path / "out")
    np.testing.assert_array_equal(pair.stack(), zyx)
    if path == "MRC" and size is None:
        assert "Voxel size" in r.stdout
        assert pair.headers[0]["PIXSIZE"] == pytest.approx(1.0)
    else:
        # the CCP4 path takes the size along y, the rows, as its header reader stores it
        assert "Voxel size" not in r.stdout
        assert pair.headers[0]["PIXSIZE"] == pytest.approx(1.5)


@pytest.mark.parametrize("kind", ["stack", "volume"])
def test_standard_coordinate_conversion_turns_the_lines_over(tmp_path, kind):
    data = sample(1, (3, 6, 5))
    mrcfile_file(tmp_path / "in.mrc", data, kind=kind)
    ok(fx(tmp_path, REVERSE_WANTED="YES", **volume_answers(kind)))
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "out").stack(), data[:, ::-1, :])
    # and back: the MRC file written from the pair holds the lines in the original order
    for name in ("out.hed", "out.img"):
        os.replace(tmp_path / name, tmp_path / name.replace("out", "in"))
    ok(fx(tmp_path, FORMAT_INP="KORVEX", FORMAT_OUT="MRC", REVERSE_WANTED="YES", **volume_answers(kind)))
    with mrcfile.open(str(tmp_path / "out.mrc")) as m:
        np.testing.assert_array_equal(m.data, data)


def test_mode_12_is_refused_after_the_second_layout(tmp_path):
    mrcfile_file(tmp_path / "in.mrc", sample(2, (6, 5)))
    raw = bytearray((tmp_path / "in.mrc").read_bytes())
    struct.pack_into("<i", raw, 12, 12)
    (tmp_path / "in.mrc").write_bytes(bytes(raw))
    r = fx(tmp_path)
    assert r.status == 1
    assert "**WARNING: Format = MRC_2000/2014 seems to be wrong" in r.stdout
    assert " **ERROR: Cannot read MRC header values        (GET_HEADER_MRC)" in r.stdout
    assert " **ERROR: Cannot get input header information" in r.stdout
    assert "         MRC mode found = 12" in r.stdout
    assert leftovers(tmp_path) == []


# ---- Pairs exported to MRC and CCP4 ----------------------------------------------------------------

PAIR_SHAPES = {  # sections, IZLP, answers, space group
    "image": (1, 1, {}, 0),
    "stack": (5, 1, {}, 0),
    "volume": (4, 4, {"INP_2D_OR_3D": "3D"}, 1),
    "volstack": (6, 2, {"INP_2D_OR_3D": "3D"}, 401),
}
PAIR_TYPES = {"REAL": ("f4", 2), "INTG": ("i2", 1)}


def pair_sections(etype, n, shape=(6, 5), seed=11):
    rng = np.random.default_rng(seed)
    if etype == "REAL":
        return (rng.standard_normal((n, *shape)) * 50).astype("f4")
    return rng.integers(-32768, 32767, size=(n, *shape), endpoint=True).astype("i2")


def write_input_pair(tmp_path, sections, izlp=1, pixsize=1.5):
    kp.write_pair(tmp_path / "in", list(sections), headers={"IZLP": izlp, "PIXSIZE": pixsize})


def validate(path):
    log = io.StringIO()
    with contextlib.redirect_stdout(log):
        good = mrcfile.validate(str(path), print_file=log)
    assert good, log.getvalue()


@pytest.mark.parametrize("etype", list(PAIR_TYPES))
@pytest.mark.parametrize("kind", list(PAIR_SHAPES))
@pytest.mark.parametrize("export", ["MRC", "CCP4"])
def test_pairs_to_mrc_and_ccp4(tmp_path, export, kind, etype):
    n, izlp, answers, ispg = PAIR_SHAPES[kind]
    sections = pair_sections(etype, n)
    write_input_pair(tmp_path, sections, izlp)
    before = (tmp_path / "in.img").read_bytes(), (tmp_path / "in.hed").read_bytes()
    ok(fx(tmp_path, FORMAT_INP="KORVEX", FORMAT_OUT=export, PIXEL_SIZE="2.5", VOXEL_SIZE="2.5", **answers))
    assert ((tmp_path / "in.img").read_bytes(), (tmp_path / "in.hed").read_bytes()) == before
    assert leftovers(tmp_path) == ["out.mrc"]
    out = tmp_path / "out.mrc"
    validate(out)
    with mrcfile.open(str(out)) as m:
        h = m.header
        assert m.data.dtype == np.dtype(PAIR_TYPES[etype][0])
        np.testing.assert_array_equal(m.data.reshape(sections.shape), sections)
        assert (int(h.nx), int(h.ny), int(h.nz), int(h.mode)) == (5, 6, n, PAIR_TYPES[etype][1])
        assert (int(h.mx), int(h.my), int(h.mz)) == (5, 6, izlp)
        assert int(h.ispg) == ispg
        assert [float(v) for v in (h.cella.x, h.cella.y, h.cella.z)] == pytest.approx([12.5, 15.0, 2.5 * izlp])
        assert [float(v) for v in (h.cellb.alpha, h.cellb.beta, h.cellb.gamma)] == [90.0, 90.0, 90.0]
        assert (int(h.mapc), int(h.mapr), int(h.maps)) == (1, 2, 3)
        assert [float(v) for v in (h.origin.x, h.origin.y, h.origin.z)] == [0.0, 0.0, 0.0]
        assert (bytes(h.map), bytes(h.machst), int(h.nversion), int(h.nsymbt)) == (b"MAP ", LITTLE_STAMP, 20140, 0)
        assert bytes(h.exttyp) == (b"CCP4" if export == "CCP4" else b"MRCO")
        # the statistics of the whole file, not of its first image
        whole = sections.astype("f8")
        assert [float(h.dmin), float(h.dmax), float(h.dmean), float(h.rms)] == pytest.approx(
            [whole.min(), whole.max(), whole.mean(), whole.std()], rel=1e-5)
        assert int(h.nlabl) == 1
        assert bytes(h.label[0]).startswith(b"Created by KORVEX: KORVEX image = in")


# REAL values whose bits a detour through doubles could alter or a wrong byte order would scramble:
# negative zero, the smallest subnormal, the single-precision extremes and a NaN with a payload; VAX
# F-floats have neither negative zeros, subnormals nor NaNs.
IEEE_VALUES = np.array([-0.0, 1e-45, -1.1754942e-38, 3.4028235e38, -3.4028235e38, 1.0, 0.1, -7.25], "f4")
VAX_VALUES = np.array([0.0, 2.9387359e-39, 1.7e38, -1.0, 0.1, 1e-30, 12345.678, -7.25], "f4")
QUIET_NAN = np.frombuffer(struct.pack("<I", 0x7FC12345), "f4")[0]
SIGNALLING_NAN = np.frombuffer(struct.pack("<I", 0x7F812345), "f4")[0]  # quieted by any detour through doubles


@pytest.mark.parametrize("realtype", [kp.LITTLE, kp.BIG, kp.VAX], ids=["little", "big", "vax"])
def test_real_pairs_of_every_number_format_pass_bit_for_bit(tmp_path, realtype):
    """A REAL stack in each number format of a pair, to MRC, to a pair and to SPIDER: every value
    keeps its bits, and the statistics are those of the values."""
    values = (VAX_VALUES if realtype == kp.VAX else IEEE_VALUES).reshape(2, 4)
    kp.write_pair(tmp_path / "in", [values, values[::-1], -values], realtype=realtype)
    sections = kp.read_pair(tmp_path / "in").stack().astype("f4")  # as the pair holds them
    ok(fx(tmp_path, FORMAT_INP="KORVEX", FORMAT_OUT="MRC", SET_IMP_FORMAT_2D_MULT_KORVEX="STACKED_IMAGE_FILE"))
    with mrcfile.open(str(tmp_path / "out.mrc")) as m:
        assert m.data.reshape(sections.shape).tobytes() == sections.tobytes()
        whole = sections.astype("f8")
        assert [float(m.header.dmin), float(m.header.dmax)] == [whole.min(), whole.max()]
    pair = tmp_path / "again"
    pair.mkdir()
    (tmp_path / "out.mrc").rename(pair / "in.mrc")
    ok(fx(pair, SET_IMP_FORMAT_2D_MULT_GENERAL="STACKED_IMAGE_FILE", MRC_VERSION_IN="MRC_2000/2014"))
    back = kp.read_pair(pair / "out")
    assert back.stack().astype("f4").tobytes() == sections.tobytes()
    for k, section in enumerate(sections):
        assert_statistics_of(back.headers[k], section)


def assert_statistics_of(header, values):
    v = np.asarray(values, np.float64)
    for label, want in (("AVDENS", v.mean()), ("SIGMA", v.std()), ("DENSMIN", v.min()), ("DENSMAX", v.max())):
        assert header[label] == pytest.approx(want, rel=1e-6), label


def test_nan_payloads_and_infinities_pass_as_they_stand(tmp_path):
    data = np.array([[QUIET_NAN, SIGNALLING_NAN, np.inf, -np.inf, 1.5, 2.0]], "f4")
    for order in ("<", ">"):
        (tmp_path / "in.mrc").unlink(missing_ok=True)
        mrcfile_file(tmp_path / "in.mrc", data, order=order)
        for out in ("out.mrc", "out.hed", "out.img"):
            (tmp_path / out).unlink(missing_ok=True)
        ok(fx(tmp_path))
        assert kp.read_pair(tmp_path / "out").stack().tobytes() == data.tobytes()


def peak_kib(tmp_path, **answers):
    """The peak resident memory (KiB) of one conversion run, as /usr/bin/time tells it."""
    codes = dict(BASE)
    codes.update(answers)
    (tmp_path / "answers.txt").write_text("".join("%s: %s\n" % (k, v) for k, v in codes.items() if v is not None))
    p = subprocess.run(["/usr/bin/time", "-f", "peak %M", str(FX), "ZUNO_INP", "answers.txt"], cwd=str(tmp_path),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       env=kxtest.base_env({"KORVEX_BATCH": "1", "KORVEX_PID": "mrct"}), timeout=60)
    assert p.returncode == 0, p.stderr.decode("latin-1")
    return int(p.stderr.decode("latin-1").split("peak ")[-1])


@pytest.mark.skipif(SANITIZED, reason="the sanitizer's own memory hides the buffer's")
def test_untreated_real_images_are_held_as_floats(tmp_path):
    """A 2048 x 2048 REAL image (16 MiB as floats, 32 MiB as doubles) converted as it stands is
    held once, in single precision; turned over by the standard coordinate conversion, in doubles."""
    image = np.random.default_rng(3).standard_normal((2048, 2048)).astype("f4")
    mrcfile_file(tmp_path / "in.mrc", image)
    held = peak_kib(tmp_path)
    assert np.array_equal(kp.read_pair(tmp_path / "out").stack()[0], image)
    for out in ("out.hed", "out.img"):
        (tmp_path / out).unlink()
    treated = peak_kib(tmp_path, REVERSE_WANTED="YES")
    # 32 MiB of doubles against 16 MiB of floats
    assert treated - held > 12 * 1024, (held, treated)


def test_byte_pair_to_mrc_takes_signed_bytes_or_a_wider_mode(tmp_path):
    sections = np.array([[[0, 1, 127], [128, 200, 255]]], dtype="u1")
    write_input_pair(tmp_path, sections)
    ok(fx(tmp_path, FORMAT_INP="KORVEX", FORMAT_OUT="MRC"))
    validate(tmp_path / "out.mrc")
    with mrcfile.open(str(tmp_path / "out.mrc")) as m:
        # mode 0 is signed: the type rules keep unsigned bytes whole in a wider mode
        assert int(m.header.mode) in (1, 2)
        np.testing.assert_array_equal(m.data.reshape(sections.shape), sections)


def test_mrc_to_mrc_keeps_the_carried_words(tmp_path):
    data = sample(2, (3, 6, 5))
    with mrcfile.new(str(tmp_path / "in.mrc")) as m:
        m.set_data(data)
        m.set_volume()
        m.header.nxstart, m.header.nystart, m.header.nzstart = 3, -2, 7
        m.header.mx, m.header.my, m.header.mz = 10, 12, 6
        m.header.cella = (10.0, 20.0, 30.0)
        m.header.cellb = (80.0, 100.0, 110.0)
        m.header.origin = (1.5, -2.5, 3.5)
        m.update_header_stats()
    with mrcfile.open(str(tmp_path / "in.mrc")) as m:
        src = m.header.copy()
    ok(fx(tmp_path, INP_2D_OR_3D="3D", FORMAT_OUT="MRC"))
    validate(tmp_path / "out.mrc")
    with mrcfile.open(str(tmp_path / "out.mrc")) as m:
        h = m.header
        np.testing.assert_array_equal(m.data, data)
        for field in ("nxstart", "nystart", "nzstart", "mapc", "mapr", "maps", "ispg"):
            assert int(h[field]) == int(src[field]), field
        for field in ("cellb", "origin"):
            assert [float(v) for v in h[field].item()] == [float(v) for v in src[field].item()], field
        for field in ("dmin", "dmax", "dmean", "rms"):
            assert float(h[field]) == pytest.approx(float(src[field]), rel=1e-5), field
        # MX, MY, MZ become the sizes of the written map, and the cell goes with them: each voxel
        # keeps the input's size (10 / 10, 20 / 12, 30 / 6)
        assert (int(h.mx), int(h.my), int(h.mz)) == (5, 6, 3)
        assert [float(v) for v in h.cella.item()] == pytest.approx([5.0, 10.0, 15.0])


# ---- FEI, IMOD and pre-2000 files laid out after the published layouts ------------------------------

def fei_record(defocus, pixel, ht, stage=(1.2e-5, 1.2e-5, 1.2e-5)):
    v = [0.0] * 32
    v[2:5] = stage
    v[7], v[11], v[13] = defocus, pixel, ht
    return struct.pack("<32f", *v)


def test_fei_file_gives_every_image_its_own_record(tmp_path):
    nx, ny, nz = 8, 4, 3
    ext = bytearray(131072)
    for i in range(nz):
        ext[128 * i:128 * (i + 1)] = fei_record(-1.5e-6 * (i + 1), (1.1 + 0.1 * i) * 1e-10, 300000.0 - i)
    data = (np.arange(nx * ny * nz, dtype="<f4") - 3).reshape(nz, ny, nx)
    head = mrc_header(nx, ny, nz, 2, cell=(0.0, 0.0, 0.0), fei_words=(0, 32, 131072), label=b"Fei Company",
                      map_stamp=False)
    (tmp_path / "in.mrc").write_bytes(head + bytes(ext) + data.tobytes())
    r = ok(fx(tmp_path, FORMAT_INP="FEI", WHICH_FEI="FEI_EPU", PIXEL_SIZE="7"))
    assert " Auto-detected a FEI EPU file" in r.stdout
    assert "Pixel size (in Angstrom)" not in r.stdout  # the records give it
    pair = kp.read_pair(tmp_path / "out")
    np.testing.assert_array_equal(pair.stack(), data)
    got = [[h["DEFOCUS1"], h["PIXSIZE"], h["VOLTAGE"]] for h in pair.headers]
    want = [[-15000.0 * (i + 1), 1.1 + 0.1 * i, 300000.0 - i] for i in range(nz)]
    assert np.allclose(got, want, rtol=1e-5), got


@pytest.mark.parametrize("records", [0, 2], ids=["none", "two_of_three"])
def test_fei_mark_without_the_records_of_every_image_is_a_plain_mrc_file(tmp_path, records):
    # the maker's label, but an extended header without a record for each image: the values of the
    # records must not come from the pixel data; the cell gives the pixel size
    data = (np.arange(2 * 2 * 3, dtype="<f4") * 1e-10 + 2e5).reshape(3, 2, 2)
    ext = fei_record(-1e-6, 1e-10, 2e5) * records
    head = mrc_header(2, 2, 3, 2, cell=(5.0, 5.0, 7.5), fei_words=(0, 0, len(ext)), map_stamp=False,
                      label=b"Fei Company")
    (tmp_path / "in.mrc").write_bytes(head + ext + data.tobytes())
    r = ok(fx(tmp_path, FORMAT_INP="FEI", WHICH_FEI="FEI_EPU"))
    assert "Extended FEI header" not in r.stdout
    pair = kp.read_pair(tmp_path / "out")
    np.testing.assert_array_equal(pair.stack(), data)
    assert [h["PIXSIZE"] for h in pair.headers] == pytest.approx([2.5] * 3)
    assert {h["VOLTAGE"] for h in pair.headers} == {0.0} and {h["DEFOCUS1"] for h in pair.headers} == {0.0}


@pytest.mark.parametrize("flags, unsigned", [(0, True), (1, False)])
def test_imod_byte_file(tmp_path, flags, unsigned):
    data = np.arange(0, 256, 8, dtype="u1").reshape(4, 8)
    (tmp_path / "in.mrc").write_bytes(mrc_header(8, 4, 1, 0, imod=(1146047817, flags), map_stamp=False,
                                                 stamp=(64, 64, 0, 0)) + data.tobytes())
    r = ok(fx(tmp_path, MRC_VERSION_IN="IMOD_MRC"))
    assert " MRC version                 : IMOD pre-2000 MRC file" in r.stdout
    expected = data if unsigned else data.view("i1")
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "out").stack()[0], expected)


def test_imod_binary_file_is_refused(tmp_path):
    (tmp_path / "in.mrc").write_bytes(b"IMOD" + bytes(2000) + b"IEOF")
    r = fx(tmp_path)
    assert r.status == 1
    assert " **ERROR: Input file is a IMOD binary file which cannot be converted" in r.stdout
    assert leftovers(tmp_path) == []


@pytest.mark.parametrize("order, stamp", [("<", (64, 64, 0, 0)), (">", (16, 16, 0, 0))], ids=["little", "big"])
def test_pre_2000_file(tmp_path, order, stamp):
    data = (np.arange(3 * 4 * 5) - 30).astype(order + "i2").reshape(3, 4, 5)
    head = bytearray(mrc_header(5, 4, 3, 1, order=order, map_stamp=False, stamp=stamp, cell=(10.0, 8.0, 3.0)))
    struct.pack_into(order + "3f", head, 196, 7.0, 7.0, 7.0)  # no origin in this layout
    (tmp_path / "in.mrc").write_bytes(bytes(head) + data.tobytes())
    r = ok(fx(tmp_path))
    assert " Auto-detected a pre-2000 MRC file" in r.stdout
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "out").stack(), data)
    # to MRC 2014: the origin of the pre-2000 layout counts as 0; the cell keeps the voxel size
    # (2 x 2 x 1) with the sampling of the stack written (MZ 1 where the input had 3)
    ok(fx(tmp_path, FORMAT_OUT="MRC"))
    validate(tmp_path / "out.mrc")
    with mrcfile.open(str(tmp_path / "out.mrc")) as m:
        np.testing.assert_array_equal(m.data, data)
        assert [float(v) for v in m.header.origin.item()] == [0.0, 0.0, 0.0]
        assert [float(v) for v in m.header.cella.item()] == [10.0, 8.0, 1.0]
        assert int(m.header.mz) == 1


# ---- EM and FEI raw round trips, Brookhaven STEM import ----------------------------------------------

def foreign(name):
    """Answers naming one foreign file on either side."""
    files = {k: name for k in ("IMP2D_MULT_WITH_EXTENSION", "IMP2D_WITH_EXTENSION", "IMP3D_WITH_EXTENSION",
                               "OUT2D_WITH_EXTENSION", "OUT2D_MULT_WITH_EXTENSION", "OUT3D_SINGLE3D_WITH_EXTENSION")}
    # these formats hold one image or one volume
    return {**files, "SET_IMP_FORMAT_2D_MULT_KORVEX": "SINGLE_IMAGE_FILE",
            "SET_IMP_FORMAT_3D_MULT_KORVEX": "SINGLE_VOLUME_FILE"}


def back_to_pair(tmp_path, **answers):
    for name in ("out.hed", "out.img"):
        (tmp_path / name).unlink(missing_ok=True)
    return ok(fx(tmp_path, **answers))


EM_TYPES = {"PACK": ("u1", 1), "INTG": ("i2", 2), "LONG": ("i4", 4), "REAL": ("f4", 5)}


@pytest.mark.parametrize("sections", [1, 4], ids=["image", "volume"])
@pytest.mark.parametrize("etype", list(EM_TYPES))
def test_em_round_trip(tmp_path, etype, sections):
    rng = np.random.default_rng(3)
    code, type_code = EM_TYPES[etype]
    if etype == "REAL":
        data = (rng.standard_normal((sections, 6, 5)) * 10).astype("f4")
    else:
        info = np.iinfo(np.dtype(code))
        data = rng.integers(max(info.min, -(1 << 20)), min(info.max, 1 << 20), size=(sections, 6, 5)).astype(code)
    kp.write_pair(tmp_path / "in", list(data), etype=etype,
                  headers={"IZLP": sections, "VOLTAGE": 300.0, "SPHABER": 2.7, "DEFOCUS1": 20000.0})
    three = {"INP_2D_OR_3D": "3D"} if sections > 1 else {}
    ok(fx(tmp_path, FORMAT_INP="KORVEX", FORMAT_OUT="EM", PIXEL_SIZE="1.5", VOXEL_SIZE="1.5", **three,
          **foreign("out.em")))
    raw = (tmp_path / "out.em").read_bytes()
    assert len(raw) == 512 + data.nbytes
    assert tuple(raw[:4]) == (6, 0, 1, type_code)
    assert words(tmp_path / "out.em", "3i", 4) == (5, 6, sections)
    params = words(tmp_path / "out.em", "11i", 96)
    assert (params[0], params[1], params[6], params[10]) == (300, 2700, 1500, 20000)
    np.testing.assert_array_equal(np.frombuffer(raw[512:], dtype="<" + code).reshape(data.shape), data)
    back_to_pair(tmp_path, FORMAT_INP="EM", **three, **foreign("out.em"))
    pair = kp.read_pair(tmp_path / "out")
    np.testing.assert_array_equal(pair.stack(), data)
    h = pair.headers[0]
    assert (h["VOLTAGE"], h["SPHABER"], h["DEFOCUS1"]) == pytest.approx((300.0, 2.7, 20000.0))


def test_fei_raw_round_trip(tmp_path):
    data = np.random.default_rng(5).integers(-2 ** 31, 2 ** 31 - 1, size=(1, 3, 7)).astype("i4")
    data.flat[0], data.flat[1] = -2 ** 31, 2 ** 31 - 1
    kp.write_pair(tmp_path / "in", list(data), etype="LONG")
    ok(fx(tmp_path, FORMAT_INP="KORVEX", FORMAT_OUT="FEI_RAW_IMAGE", **foreign("out.raw")))
    raw = (tmp_path / "out.raw").read_bytes()
    assert raw[:13] == b"FEI RawImage "
    assert words(tmp_path / "out.raw", "9i", 13) == (1, 7, 3, 0, 0, 1, 0, 0, 0)
    np.testing.assert_array_equal(np.frombuffer(raw[49:], "<i4").reshape(data.shape), data)
    r = back_to_pair(tmp_path, FORMAT_INP="FEI", WHICH_FEI="RAW_IMAGE", IMP2D_NO_EXTENSION="out")
    assert " Header info from FEI RAW file" in r.stdout
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "out").stack(), data)


def test_stem_import_brings_the_unsigned_values_into_the_signed_range(tmp_path):
    pixels = np.random.default_rng(9).integers(0, 65535, size=(512, 512), endpoint=True).astype("<u2")
    pixels[0, :4] = (0, 1, 32768, 65535)
    text = b"STEM micrograph 17".ljust(800, b"\0")
    (tmp_path / "in.stem").write_bytes(text + bytes(4096 - 800) + pixels.tobytes())
    r = ok(fx(tmp_path, FORMAT_INP="BROOKHAVEN_STEM", **foreign("in.stem")))
    assert " BH_STEM header text         : STEM micrograph 17" in r.stdout
    got = kp.read_pair(tmp_path / "out").stack()[0]
    np.testing.assert_array_equal(got, pixels.astype("i4") - 32768)
    assert list(got[0, :4]) == [-32768, -32767, 0, 32767]


def test_stem_export_is_refused_before_anything_is_written(tmp_path):
    kp.write_pair(tmp_path / "in", [np.zeros((4, 4), "f4")])
    r = fx(tmp_path, FORMAT_INP="KORVEX", FORMAT_OUT="BROOKHAVEN_STEM", **foreign("out.stem"))
    assert r.status == 1
    assert not (tmp_path / "out.stem").exists()


# ---- Hostile headers -------------------------------------------------------------------------------

def patched(data_kind="f4", **words_at):
    """A little-endian MRC 2014 stack of two 6 x 5 images with header words replaced."""
    nx, ny, nz = 5, 6, 2
    head = bytearray(mrc_header(nx, ny, nz, 2, stamp=LITTLE_STAMP, version=20140))
    body = np.arange(nx * ny * nz, dtype="<" + data_kind).tobytes()
    for offset, (fmt, value) in words_at.items():
        struct.pack_into("<" + fmt, head, int(offset[1:]), value)
    return bytes(head) + body


SHORT = "MRC file is shorter than its header says (GET_HEADER_MRC)"
HOSTILE_MRC = {  # bytes, message
    "negative-nx": (patched(o0=("i", -5)), "Incorrect image size in MRC header (GET_HEADER_MRC)"),
    "negative-nz": (patched(o8=("i", -1)), "Incorrect image size in MRC header (GET_HEADER_MRC)"),
    "huge-nx-ny": (patched(o0=("i", 2 ** 31 - 1), o4=("i", 2 ** 31 - 1)), SHORT),
    "huge-nz": (patched(o8=("i", 2 ** 31 - 1)), SHORT),
    "mode-outside-the-table": (patched(o12=("i", 99)), "Cannot read MRC header values        (GET_HEADER_MRC)"),
    "nsymbt-past-the-end": (patched(o92=("i", 10 ** 9)),
                            "Incorrect extended header size in MRC header (GET_HEADER_MRC)"),
    "negative-nsymbt": (patched(o92=("i", -4)), "Incorrect extended header size in MRC header (GET_HEADER_MRC)"),
    "truncated-data": (patched()[:-3], SHORT),
    "volume-stack-without-sections": (patched(o88=("i", 401), o36=("i", 0)),
                                      "Incorrect number of sections per volume in MRC header (GET_HEADER_MRC)"),
    "header-only": (patched()[:1000], SHORT),
}


@pytest.mark.parametrize("case", list(HOSTILE_MRC))
def test_hostile_mrc_headers(tmp_path, case):
    raw, message = HOSTILE_MRC[case]
    (tmp_path / "in.mrc").write_bytes(raw)
    r = fx(tmp_path, limit=True)
    assert r.status == 1, r.stdout[-2000:]
    assert " **ERROR: " + message in r.stdout
    assert " **ERROR: Cannot get input header information" in r.stdout
    assert "FX2FX" in r.stdout.split("**ERROR: Cannot get input header information")[1]
    assert (tmp_path / "in.mrc").read_bytes() == raw
    assert leftovers(tmp_path) == []  # no output and, with no file line written, no history log


def test_image_size_beyond_the_suite_bound_is_refused_after_the_header(tmp_path):
    head = mrc_header(70000, 1, 1, 0, stamp=LITTLE_STAMP, version=20140)
    (tmp_path / "in.mrc").write_bytes(head + bytes(70000))
    r = fx(tmp_path, limit=True)
    assert r.status == 1
    assert " **ERROR: Funny image size found in import header" in r.stdout
    assert "         Y dimension = 70000" in r.stdout
    assert not [n for n in leftovers(tmp_path) if n.startswith("out")]


def test_label_count_beyond_the_text_area_is_bounded(tmp_path):
    raw = bytearray(patched())
    struct.pack_into("<i", raw, 220, 2 ** 31 - 1)
    raw[224:227] = b"abc"
    (tmp_path / "in.mrc").write_bytes(bytes(raw))
    r = ok(fx(tmp_path, limit=True))
    assert " MRC header text (part)      : abc" in r.stdout
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "out").stack().ravel(), np.arange(60, dtype="f4"))


def em_bytes(code=5, sizes=(5, 6, 1), data_bytes=None):
    head = bytearray(512)
    head[0:4] = bytes((6, 0, 1, code))
    struct.pack_into("<3i", head, 4, *sizes)
    return bytes(head) + bytes(120 if data_bytes is None else data_bytes)


HOSTILE_OTHER = {  # format answers, file name, bytes, message
    "em-negative-size": ({"FORMAT_INP": "EM"}, "in.em", em_bytes(sizes=(-5, 6, 1)),
                         "Incorrect image size in EM header (GET_HEADER_EM)"),
    "em-huge-size": ({"FORMAT_INP": "EM"}, "in.em", em_bytes(sizes=(2 ** 31 - 1, 2 ** 31 - 1, 2 ** 31 - 1)),
                     "EM file is shorter than its header says (GET_HEADER_EM)"),
    "em-truncated": ({"FORMAT_INP": "EM"}, "in.em", em_bytes(data_bytes=119),
                     "EM file is shorter than its header says (GET_HEADER_EM)"),
    "em-unknown-type": ({"FORMAT_INP": "EM"}, "in.em", em_bytes(code=9), "Unknown EM data type found = 9"),
    "fei-raw-huge": ({"FORMAT_INP": "FEI", "WHICH_FEI": "RAW_IMAGE", "IMP2D_NO_EXTENSION": "in"}, "in.raw",
                     b"FEI RawImage " + struct.pack("<9i", 1, 2 ** 31 - 1, 2 ** 31 - 1, 0, 0, 1, 0, 0, 0) + bytes(16),
                     "Image size of FEI_RAW header does not fit the file (GET_HEADER_FEI_RAW)"),
    "fei-raw-wrong-text": ({"FORMAT_INP": "FEI", "WHICH_FEI": "RAW_IMAGE", "IMP2D_NO_EXTENSION": "in"}, "in.raw",
                           b"FEI RawImagE " + bytes(100),
                           "Input file is probably not a FEI raw image file (GET_HEADER_FEI_RAW)"),
    "stem-short": ({"FORMAT_INP": "BROOKHAVEN_STEM"}, "in.stem", bytes(4096 + 1000),
                   "Brookhaven STEM file is too short for its 512 x 512 image (GET_HEADER_BH_STEM)"),
}


@pytest.mark.parametrize("case", list(HOSTILE_OTHER))
def test_hostile_em_fei_raw_and_stem_headers(tmp_path, case):
    answers, name, raw, message = HOSTILE_OTHER[case]
    (tmp_path / name).write_bytes(raw)
    r = fx(tmp_path, limit=True, **{**foreign(name), **answers})
    assert r.status == 1, r.stdout[-2000:]
    assert " **ERROR: " + message in r.stdout
    assert " **ERROR: Cannot get input header information" in r.stdout
    assert (tmp_path / name).read_bytes() == raw
    assert leftovers(tmp_path) == []


def test_range_of_a_stack(tmp_path):
    """Images 5 to 9 of a stack of 10: positions by the file's element size, statistics of those five."""
    data = sample(1, (10, 6, 5))
    mrcfile_file(tmp_path / "in.mrc", data, kind="stack")
    ok(fx(tmp_path, IMP2D_MULT_WITH_EXTENSION="in.mrc,5,9", FORMAT_OUT="MRC"))
    validate(tmp_path / "out.mrc")
    with mrcfile.open(str(tmp_path / "out.mrc")) as m:
        np.testing.assert_array_equal(m.data, data[4:9])
        assert int(m.header.nz) == 5
        assert float(m.header.dmean) == pytest.approx(data[4:9].astype("f8").mean(), rel=1e-6)


def test_whole_file_statistics_keep_their_precision_far_from_zero(tmp_path):
    sections = (1.0e6 + np.random.default_rng(4).standard_normal((3, 64, 50))).astype("f4")
    write_input_pair(tmp_path, sections)
    ok(fx(tmp_path, FORMAT_INP="KORVEX", FORMAT_OUT="MRC"))
    with mrcfile.open(str(tmp_path / "out.mrc")) as m:
        whole = sections.astype("f8")
        assert float(m.header.rms) == pytest.approx(whole.std(), rel=1e-4)
        assert float(m.header.dmean) == pytest.approx(whole.mean(), rel=1e-7)


@pytest.mark.parametrize("mode", list(MODES))
def test_mrc_to_mrc_keeps_the_values_of_every_mode(tmp_path, mode):
    data = sample(mode, (3, 6, 5))
    mrcfile_file(tmp_path / "in.mrc", data, ">", "stack")
    ok(fx(tmp_path, FORMAT_OUT="MRC"))
    validate(tmp_path / "out.mrc")
    with mrcfile.open(str(tmp_path / "out.mrc")) as m:
        # values a signed mode cannot hold are written in a wider one
        assert int(m.header.mode) == {0: 0, 1: 1, 2: 2, 6: 2}[mode]
        np.testing.assert_array_equal(m.data.astype("f8"), data.astype("f8"))
        assert [float(v) for v in m.header.origin.item()] == [1.0, 2.0, 3.0]
        assert float(m.header.cella.y) == pytest.approx(1.25 * 6)


SET_OF_FILES = {"SET_IMP_FORMAT_2D_MULT_GENERAL": "SET_OF_MANY_IMAGE_FILES",
                "IMPORT_MANY_INTERACTIVE_OR_FILE": "ROOTNAME_AND_NUMBER", "IMPORT_MANY_ROOTNAME_2D": "img",
                "IMPORT_MANY_INPUT_NUMBER_2D": "1,3", "IMPORT_MANY_LOC_LENGTH": "0",
                "IMPORT_MANY_EXTENSION": ".mrc"}


def test_set_of_ccp4_images_carries_the_pixel_size_to_a_file_without_cell(tmp_path):
    images = [sample(2, (6, 5), seed=s) for s in (1, 2, 3)]
    for i, image in enumerate(images, 1):
        mrcfile_file(tmp_path / ("img%d.mrc" % i), image, voxel=(1.5, 1.25, 1.0) if i == 1 else (0.0, 0.0, 0.0))
    r = ok(fx(tmp_path, FORMAT_INP="CCP4", **SET_OF_FILES))
    assert "There are 3 images in 3 input fil(s" in r.stdout
    pair = kp.read_pair(tmp_path / "out")
    np.testing.assert_array_equal(pair.stack(), np.stack(images))
    assert [h["PIXSIZE"] for h in pair.headers] == pytest.approx([1.25, 1.25, 1.25])


def test_set_of_mrc_files_with_a_file_of_another_size_converts_nothing(tmp_path):
    for i, shape in enumerate([(6, 5), (6, 5), (5, 6)], 1):
        mrcfile_file(tmp_path / ("img%d.mrc" % i), sample(1, shape))
    r = fx(tmp_path, **SET_OF_FILES)
    assert r.status == 1
    assert " **ERROR: Input images do not have the same size" in r.stdout
    assert not [n for n in leftovers(tmp_path) if n.startswith("out")]


# ---- axis orders, part-of-cell maps and the voxel size, against gemmi -------------------------------

gemmi = pytest.importorskip("gemmi")

AXIS_ORDERS = [(1, 2, 3), (1, 3, 2), (2, 1, 3), (2, 3, 1), (3, 1, 2), (3, 2, 1)]


def axis_map(path, volume, order, cell, sampling, start_xyz=(0, 0, 0)):
    """A CCP4 map (MRC 2014 layout, mode 2) of `volume` (indexed [z][y][x]) with its columns, rows
    and sections along the axes of `order` (MAPC, MAPR, MAPS); cell and sampling along x, y, z."""
    xyz = volume.transpose(2, 1, 0)                      # [x][y][z]
    crs = xyz.transpose([a - 1 for a in order])          # [column][row][section]
    n = crs.shape
    h = bytearray(1024)
    struct.pack_into("<4i", h, 0, n[0], n[1], n[2], 2)
    struct.pack_into("<3i", h, 16, *[start_xyz[a - 1] for a in order])
    struct.pack_into("<3i", h, 28, *sampling)
    struct.pack_into("<6f", h, 40, *cell, 90.0, 90.0, 90.0)
    struct.pack_into("<3i", h, 64, *order)
    struct.pack_into("<3f", h, 76, volume.min(), volume.max(), volume.mean())
    struct.pack_into("<2i", h, 88, 1, 0)
    h[104:108] = b"CCP4"
    struct.pack_into("<i", h, 108, 20140)
    h[208:212] = b"MAP "
    h[212:216] = LITTLE_STAMP
    path.write_bytes(bytes(h) + crs.transpose(2, 1, 0).astype("<f4").tobytes())


def gemmi_xyz(path):
    """The map as gemmi reads it: values indexed [x][y][z] in the standard order, and its header."""
    m = gemmi.read_ccp4_map(str(path))
    m.setup(float("nan"), gemmi.MapSetup.ReorderOnly)
    return np.array(m.grid, copy=True), m


VOLUME = (np.arange(4 * 5 * 6, dtype="f4") * 0.5 - 7).reshape(4, 5, 6)   # 4 sections, 5 rows, 6 columns


@pytest.mark.parametrize("order", AXIS_ORDERS, ids=["".join(map(str, o)) for o in AXIS_ORDERS])
def test_every_axis_order_comes_in_as_the_standard_order(tmp_path, order):
    axis_map(tmp_path / "in.mrc", VOLUME, order, cell=(9.0, 7.5, 6.0), sampling=(6, 5, 4), start_xyz=(3, -2, 7))
    got, _ = gemmi_xyz(tmp_path / "in.mrc")
    np.testing.assert_array_equal(got, VOLUME.transpose(2, 1, 0))  # the generator, checked by gemmi
    ok(fx(tmp_path, INP_2D_OR_3D="3D", FORMAT_INP="CCP4"))
    pair = kp.read_pair(tmp_path / "out")
    np.testing.assert_array_equal(pair.stack(), VOLUME)
    assert (pair.headers[0]["IXLP"], pair.headers[0]["IYLP"], pair.headers[0]["IZLP"]) == (5, 6, 4)
    assert pair.headers[0]["PIXSIZE"] == pytest.approx(1.5)
    # exported again: the standard order, the starts along x, y, z, and gemmi's values
    ok(fx(tmp_path, INP_2D_OR_3D="3D", FORMAT_INP="CCP4", FORMAT_OUT="CCP4"))
    back, m = gemmi_xyz(tmp_path / "out.mrc")
    np.testing.assert_array_equal(back, VOLUME.transpose(2, 1, 0))
    assert [m.header_i32(w) for w in (17, 18, 19)] == [1, 2, 3]
    assert [m.header_i32(w) for w in (5, 6, 7)] == [3, -2, 7]


def test_an_order_that_is_no_permutation_is_refused(tmp_path):
    for order in ((1, 1, 3), (0, 2, 3), (1, 2, 4)):
        axis_map(tmp_path / "in.mrc", VOLUME, (1, 2, 3), cell=(6.0, 5.0, 4.0), sampling=(6, 5, 4))
        raw = bytearray((tmp_path / "in.mrc").read_bytes())
        struct.pack_into("<3i", raw, 64, *order)
        (tmp_path / "in.mrc").write_bytes(bytes(raw))
        r = fx(tmp_path, INP_2D_OR_3D="3D", FORMAT_INP="CCP4")
        assert r.status == 1, order
        assert " **ERROR: Incorrect axis order in MRC header (GET_HEADER_MRC)" in r.stdout
        assert " MAPC, MAPR, MAPS = %d, %d, %d" % order in r.stdout
        assert leftovers(tmp_path) == [], order


def test_a_map_on_part_of_its_cell_keeps_its_voxel_size(tmp_path):
    # gemmi writes a map of 12 x 10 x 8 voxels of 1.5 A cut from a 60 x 42 x 36 A cell (sampling 40, 28, 24)
    full = gemmi.Ccp4Map()
    cell_values = (np.arange(40 * 28 * 24, dtype="f4") % 97).reshape(40, 28, 24)
    full.grid = gemmi.FloatGrid(cell_values, gemmi.UnitCell(60, 42, 36, 90, 90, 90), gemmi.SpaceGroup("P1"))
    full.update_ccp4_header(2, True)
    full.set_extent(_part_box())
    full.write_ccp4_map(str(tmp_path / "in.mrc"))
    src, m = gemmi_xyz(tmp_path / "in.mrc")
    assert m.header_i32(8) == 40 and m.header_i32(1) != 40       # part of the cell
    ok(fx(tmp_path, INP_2D_OR_3D="3D", FORMAT_INP="CCP4"))
    pair = kp.read_pair(tmp_path / "out")
    assert pair.headers[0]["PIXSIZE"] == pytest.approx(1.5)
    np.testing.assert_array_equal(pair.stack(), src.transpose(2, 1, 0))
    # CCP4 to CCP4: gemmi finds the same voxel size in the copy
    ok(fx(tmp_path, INP_2D_OR_3D="3D", FORMAT_INP="CCP4", FORMAT_OUT="CCP4"))
    back, c = gemmi_xyz(tmp_path / "out.mrc")
    np.testing.assert_array_equal(back, src)
    for w in range(3):
        assert c.header_float(11 + w) / c.header_i32(8 + w) == pytest.approx(1.5)
    assert [c.header_i32(w) for w in (5, 6, 7)] == [m.header_i32(w) for w in (5, 6, 7)]


def _part_box():
    """A box of 12 x 10 x 8 grid points from point (2, 3, 1), in fractions of the cell."""
    lo = gemmi.Fractional(2 / 40, 3 / 28, 1 / 24)
    hi = gemmi.Fractional((2 + 11) / 40, (3 + 9) / 28, (1 + 7) / 24)
    box = gemmi.FractionalBox()
    box.extend(lo)
    box.extend(hi)
    return box
