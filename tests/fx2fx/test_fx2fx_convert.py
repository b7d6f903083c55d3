"""fx2fx's conversion run between the suite's own format and raw data: values and headers read back
with the pair oracle and numpy, ranges, stacks, volumes and sections, the orientation options, numbered
sets and files of file names, the export header values, the history log and the results."""
import mrcfile
import numpy as np
import pytest

import korvex_pair as kp
from fx2fx_run import (COMMON, KORVEX_STACK, KORVEX_TO_RAW, RAW_IMAGE, RAW_SET, RAW_STACK, RAW_VOLUME,
                       assert_statistics, block, fx2fx, korvex_import_available, logs, pair_exists)

import test_spider_files as sp  # noqa: E402  (the SPIDER reader of the format tests)


@pytest.fixture
def korvex_import(tmp_path_factory):
    if not korvex_import_available(tmp_path_factory):
        pytest.skip("the suite's format is not yet wired in as an import format")


def ramp(*shape, start=0.0):
    return (np.arange(int(np.prod(shape)), dtype=np.float32).reshape(shape) * 0.5 + start).astype(np.float32)


# ---- the suite's format to itself --------------------------------------------------------------

def test_a_range_of_a_stack_with_its_statistics(korvex_import, tmp_path):
    data = ramp(5, 4, 6, start=-7.0)
    data[2, 1, 3] = 100.0
    kp.write_pair(tmp_path / "in", list(data), headers={"PIXSIZE": 2.5})
    before = [(tmp_path / n).read_bytes() for n in ("in.hed", "in.img")]
    r = fx2fx(tmp_path, {**KORVEX_STACK, "IMP2D_MULT_NO_EXTENSION": "in,2,4", "PIXEL_SIZE": "1.25"})
    assert r.status == 0, r.stdout[-3000:]
    out = kp.read_pair(tmp_path / "out")
    assert out.etype == "REAL"
    np.testing.assert_array_equal(out.stack(), data[1:4])
    for loc, section in zip(out.locations, data[1:4]):
        assert_statistics(loc.header, section)
        assert loc.header["PIXSIZE"] == 1.25
    # reading never changes the input pair
    assert [(tmp_path / n).read_bytes() for n in ("in.hed", "in.img")] == before
    # a normal end leaves no history log and names the result
    assert logs(tmp_path) == []
    assert "Converted images: out" in r.stdout
    assert "** Thank you for working with KORVEX **" in r.stdout


def test_a_volume_with_its_statistics(korvex_import, tmp_path):
    data = ramp(3, 4, 5, start=-20.0)
    kp.write_pair(tmp_path / "in", list(data), headers={"IZLP": 3})
    r = fx2fx(tmp_path, {**KORVEX_STACK, "INP_2D_OR_3D": "3D", "SET_IMP_FORMAT_3D_MULT_KORVEX": "SINGLE_VOLUME_FILE",
                         "IMP3D_NO_EXTENSION": "in", "OUT3D_SINGLE3D_NO_EXTENSION": "vol"})
    assert r.status == 0, r.stdout[-3000:]
    out = kp.read_pair(tmp_path / "vol")
    assert out.headers[0]["IZLP"] == 3 and out.headers[0]["I4LP"] == 1
    np.testing.assert_array_equal(out.stack(), data)
    # the volume's header describes the whole volume
    assert_statistics(out.headers[0], data)
    assert "Converted volume: vol" in r.stdout


def test_a_big_endian_pair_and_a_range_of_volumes(korvex_import, tmp_path):
    data = ramp(3, 4, 5, start=-20.0)
    kp.write_pair(tmp_path / "in", list(data), realtype=kp.BIG)
    r = fx2fx(tmp_path, KORVEX_STACK)
    assert r.status == 0, r.stdout[-3000:]
    out = kp.read_pair(tmp_path / "out")
    # written in this machine's number format
    assert out.headers[0]["REALTYPE"] == kp.LITTLE
    np.testing.assert_array_equal(out.stack(), data)
    # volumes 2 and 3 of a pair of three volumes of two sections
    vols = ramp(6, 2, 3)
    kp.write_pair(tmp_path / "v", list(vols), headers={"IZLP": 2})
    r = fx2fx(tmp_path, {**KORVEX_STACK, "INP_2D_OR_3D": "3D", "SET_IMP_FORMAT_3D_MULT_KORVEX": "STACKED_VOLUME_FILE",
                         "IMP3D_MULT_NO_EXTENSION": "v,2,3", "OUT3D_MULT3D_NO_EXT": "vo"})
    assert r.status == 0, r.stdout[-3000:]
    out = kp.read_pair(tmp_path / "vo")
    assert (out.headers[0]["IZLP"], out.headers[0]["I4LP"]) == (2, 2)
    np.testing.assert_array_equal(out.stack(), vols[2:6])
    assert "Converted volumes: vo" in r.stdout


def test_a_volume_to_numbered_raw_sections(korvex_import, tmp_path):
    data = ramp(3, 4, 5, start=-20.0)
    kp.write_pair(tmp_path / "in", list(data), headers={"IZLP": 3})
    r = fx2fx(tmp_path, {**KORVEX_TO_RAW, "INP_2D_OR_3D": "3D", "SET_IMP_FORMAT_3D_MULT_KORVEX": "SINGLE_VOLUME_FILE",
                         "IMP3D_NO_EXTENSION": "in", "SET_EXP_3D_FORMAT_3D": "IMAGE_SET_WITH_SINGLE_SECTIONS",
                         "OUT3D_2D_ROOTNAME": "sec", "OUT3D_2D_NUMBERS": "1", "OUT3D_2D_LOC_LENGTH": "2",
                         "OUT3D_2D_EXTENSION": "raw"})
    assert r.status == 0, r.stdout[-3000:]
    for k in range(3):
        np.testing.assert_array_equal(np.fromfile(tmp_path / ("sec%02d.raw" % (k + 1)), "<f4").reshape(4, 5), data[k])
    assert "Converted volumes: sec01.raw\n                   ...\n                   sec03.raw\n" in r.stdout


# An extended pair keeps its old locations and gets the new ones after them.
def test_an_extended_pair_gets_the_new_locations_after_its_old_ones(tmp_path):
    old = ramp(2, 3, 4, start=50.0)
    kp.write_pair(tmp_path / "out", list(old))
    new = ramp(2, 3, 4, start=-1.0)
    (tmp_path / "in.raw").write_bytes(new.tobytes())
    r = fx2fx(tmp_path, {**RAW_STACK, "OFF2D_N_IMAGE": "2", "OFF2D_DIM": "3,4", "OUT2D_MULT_NO_EXTENSION": "out,3,4"})
    assert r.status == 0, r.stdout[-3000:]
    out = kp.read_pair(tmp_path / "out")
    np.testing.assert_array_equal(out.stack(), np.concatenate([old, new]))


# ---- raw data into the suite's format -----------------------------------------------------------

# typed answer, numpy type of the file, the element type written (conflicts changed, never clipped)
RAW_TYPES = [
    ("PACK", "u1", "PACK"), ("SPACK", "i1", "INTG"), ("INTG", "i2", "INTG"), ("UINTG", "u2", "REAL"),
    ("LONG", "i4", "LONG"), ("ULONG", "u4", "REAL"), ("REAL", "f4", "REAL"),
]


@pytest.mark.parametrize("typed, dtype, written", RAW_TYPES, ids=[t[0] for t in RAW_TYPES])
@pytest.mark.parametrize("order, workstation", [("<", "LINUX"), (">", "SUN/STARDENT")], ids=["little", "big"])
def test_raw_element_types_and_byte_orders(tmp_path, typed, dtype, written, order, workstation):
    info = np.iinfo(dtype) if dtype != "f4" else None
    values = np.linspace(info.min, info.max, 6 * 7) if info else np.linspace(-3.5e6, 1.25e7, 6 * 7)
    data = values.reshape(6, 7).astype(dtype)
    (tmp_path / "in.raw").write_bytes(data.astype(order + dtype).tobytes())
    r = fx2fx(tmp_path, {**RAW_IMAGE, "OFF_TYPE": typed, "CPUIMPU": workstation, "OFF2D_DIM": "6,7",
                         "KEEP_TYPE": "CHANGE_DATA_FORMAT", "PIXEL_SIZE": "1.5"})
    assert r.status == 0, r.stdout[-3000:]
    # bytes need no order: the question is not asked for them
    assert ("Workstation of input file" in r.stdout) == (dtype[1] != "1")
    out = kp.read_pair(tmp_path / "out")
    assert out.etype == written
    # a REAL export holds what float32 holds of the wide integers
    expected = data.astype(np.float32) if written == "REAL" else data
    np.testing.assert_array_equal(out.locations[0].data.astype(np.float64), expected.astype(np.float64))
    assert_statistics(out.headers[0], data)
    assert out.headers[0]["PIXSIZE"] == 1.5


def test_an_offset_before_a_raw_stack_and_its_image_count(tmp_path):
    data = ramp(3, 5, 4, start=1.0).astype(">i2")
    (tmp_path / "in.raw").write_bytes(b"\xff" * 300 + data.tobytes() + b"\x00" * 17)
    r = fx2fx(tmp_path, {**RAW_STACK, "FORMAT_INP": "OFFSET", "OFF_OFFSET": "300", "OFF2D_N_IMAGE": "3",
                         "OFF2D_DIM": "5,4", "OFF_TYPE": "INTG", "CPUIMPU": "BIG-ENDIAN"})
    assert r.status == 0, r.stdout[-3000:]
    out = kp.read_pair(tmp_path / "out")
    assert out.etype == "INTG"
    np.testing.assert_array_equal(out.stack(), data.astype(np.int16))


def test_raw_orientation_mirror_and_section_reversal(tmp_path):
    vol = ramp(3, 4, 5)
    (tmp_path / "in.raw").write_bytes(vol.tobytes())
    # the raw file's coordinate system decides: MRC mirrors along X, OTHERS reverses the sections
    for xyz, expected in (("KORVEX", vol), ("MRC/CCP4/MDPP", vol[:, ::-1, :]), ("OTHERS", vol[::-1])):
        r = fx2fx(tmp_path, {**RAW_VOLUME, "OFF3D_DIM": "4,5,3", "OFF_XYZ": xyz})
        assert r.status == 0, r.stdout[-3000:]
        out = kp.read_pair(tmp_path / "out")
        np.testing.assert_array_equal(out.stack(), expected, err_msg=xyz)
    # a 2D image flipped upside down
    (tmp_path / "in.raw").write_bytes(vol[0].tobytes())
    r = fx2fx(tmp_path, {**RAW_IMAGE, "OFF2D_DIM": "4,5", "OFF_UPSD": "YES"})
    assert r.status == 0, r.stdout[-3000:]
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "out").locations[0].data, vol[0][::-1, :])


def test_a_raw_series_of_volumes(tmp_path):
    vols = ramp(2, 3, 2, 4, start=-5.0)
    (tmp_path / "in.raw").write_bytes(vols.tobytes())
    r = fx2fx(tmp_path, {**RAW_VOLUME, "SET_IMP_FORMAT_3D_MULT_GENERAL": "STACKED_VOLUME_FILE",
                         "IMP3D_MULT_WITH_EXTENSION": "in.raw", "OFF3D_N_VOLUME": "2", "OFF3D_DIM": "2,4,3",
                         "OFF_UPSD": "NO", "OUT3D_MULT3D_NO_EXT": "vols"})
    assert r.status == 0, r.stdout[-3000:]
    out = kp.read_pair(tmp_path / "vols")
    assert (out.headers[0]["IZLP"], out.headers[0]["I4LP"]) == (3, 2)
    np.testing.assert_array_equal(out.stack(), vols.reshape(6, 2, 4))
    # each volume's first section carries that volume's statistics
    for k in range(2):
        assert_statistics(out.headers[3 * k], vols[k])
    assert "Converted volumes: vols" in r.stdout


def test_raw_section_files_stacked_into_a_volume(tmp_path):
    vol = ramp(3, 4, 5, start=-2.0)
    for k in range(3):
        (tmp_path / ("img%d.raw" % (k + 1))).write_bytes(vol[k].tobytes())
    answers = {**RAW_SET, "INP_2D_OR_3D": "3D", "SET_IMP_FORMAT_3D_MULT_GENERAL": "SECTION_SET_OF_ONE_VOLUME",
               "IMPORT_MANY_ROOTNAME_XX": "img", "IMPORT_MANY_INPUT_NUMBER_XX": "1,3",
               "OFF3D_DIM": "4,5,3", "OFF3D_N_IN_FILE": "1", "SET_EXP_3D_FORMAT_3D": "VOLUME_FILE",
               "OUT3D_SINGLE3D_NO_EXTENSION": "vol"}
    # the volume size given makes one volume of the three sections
    r = fx2fx(tmp_path, answers)
    assert r.status == 0, r.stdout[-3000:]
    out = kp.read_pair(tmp_path / "vol")
    assert out.headers[0]["IZLP"] == 3
    np.testing.assert_array_equal(out.stack(), vol)
    assert "There is 1 volume with 3 sections in 3 input files" in r.stdout

    # one section per volume makes three volumes, which a single volume file cannot hold
    r = fx2fx(tmp_path, {**answers, "OFF3D_DIM": "4,5,1", "OUT3D_SINGLE3D_NO_EXTENSION": "vol1"})
    assert r.status == 1
    assert (" **ERROR: Multiple 3D volumes in the input file cannot \n"
            "          be stored in a single volume output file.\n") in r.stdout
    assert not pair_exists(tmp_path / "vol1")


# ---- the suite's format to raw data ------------------------------------------------------------

# answer at "Data type of the output file", sign answer, numpy type written
# (types that hold the pair's values; the conflicts are tested below)
RAW_EXPORTS = [("REAL", None, "<f4"), ("INTG", "STANDARD", "<i2"), ("LONG", "STANDARD", "<i4"),
               ("PACK", "STANDARD", "u1"), ("AUTOMATIC", None, "<i2")]


@pytest.mark.parametrize("typed, sign, dtype", RAW_EXPORTS, ids=["%s-%s" % e[:2] for e in RAW_EXPORTS])
def test_pairs_to_raw_types(korvex_import, tmp_path, typed, sign, dtype):
    info = np.iinfo(dtype) if dtype != "<f4" else None
    lo, hi = (info.min, info.max) if info else (-1e4, 1e4)
    data = np.linspace(lo, hi, 2 * 3 * 4).reshape(2, 3, 4).round()
    etype = {"u1": "PACK", "<i2": "INTG", "<i4": "LONG", "<f4": "REAL"}[dtype]
    kp.write_pair(tmp_path / "in", list(data), etype=etype)
    r = fx2fx(tmp_path, {**KORVEX_TO_RAW, "OFFSET_TYPE": typed, "OFFSET_SIGN": sign})
    assert r.status == 0, r.stdout[-3000:]
    np.testing.assert_array_equal(np.fromfile(tmp_path / "out.raw", dtype), data.ravel().astype(dtype))


@pytest.mark.parametrize("count, result", [
    (3, "Converted images: img_001.dat\n                  ...\n                  img_003.dat\n"),
    (2, "Converted images: img_001.dat\n                  img_002.dat\n"),
])
def test_a_raw_stack_into_numbered_raw_files(tmp_path, count, result):
    images = ramp(count, 2, 4)
    (tmp_path / "in.raw").write_bytes(images.tobytes())
    r = fx2fx(tmp_path, {**RAW_STACK, "OFF2D_N_IMAGE": str(count), "OFF2D_DIM": "2,4", "FORMAT_OUT": "RAW_IMAGE",
                         "OFFSET_TYPE": "REAL", "SET_EXP_2D_MULT_FORMAT_2D_MULT": "SET_OF_MANY_IMAGE_FILES",
                         "OUT2D_MULT_ROOTNAME": "img_", "OUT2D_MULT_NUMBERS": "1", "OUT2D_MULT_LOC_LENGTH": "3",
                         "OUT2D_MULT_EXTENSION": "dat"})
    assert r.status == 0, r.stdout[-3000:]
    assert sorted(p.name for p in tmp_path.glob("img_*")) == ["img_%03d.dat" % (k + 1) for k in range(count)]
    for k in range(count):
        np.testing.assert_array_equal(np.fromfile(tmp_path / ("img_%03d.dat" % (k + 1)), "<f4"), images[k].ravel())
    assert result in r.stdout


# ---- numbered sets and files of file names --------------------------------------------------------

def write_set(tmp_path, images, names=None):
    names = names or ["img%d.raw" % (k + 1) for k in range(len(images))]
    for name, image in zip(names, images):
        (tmp_path / name).write_bytes(np.asarray(image, "<f4").tobytes())
    return names


def test_a_numbered_set_into_one_stack(tmp_path):
    images = ramp(3, 4, 5)
    write_set(tmp_path, images)
    r = fx2fx(tmp_path, {**RAW_SET, "OFF2D_DIM": "4,5"})
    assert r.status == 0, r.stdout[-3000:]
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "out").stack(), images)
    assert ("\n\nResults after checking input files\n----------------------------------\n\n"
            "There are 3 images in 3 input fil(s\n\n") in r.stdout
    assert logs(tmp_path) == []


def _stack_of(tmp_path, export):
    """The images of a one-file stack export, as the field's own readers see them."""
    if export == "KORVEX":
        return kp.read_pair(tmp_path / "out").stack()
    if export == "MRC":
        with mrcfile.open(tmp_path / "out.mrc") as m:
            return np.array(m.data)
    _, head, images = sp.read_spider(tmp_path / "out.spi")
    return np.stack([data for _, data in images])


# Writing an export's header puts the run's totals into the import's header buffer: a file after the
# first whose header gives no count of its own (raw data, PGM) must still be read as one image.
@pytest.mark.parametrize("export, answers", [
    ("KORVEX", {}),
    ("MRC", {"FORMAT_OUT": "MRC", "OUT2D_MULT_WITH_EXTENSION": "out.mrc"}),
    ("SPIDER", {"FORMAT_OUT": "SPIDER", "OUT2D_MULT_WITH_EXTENSION": "out.spi", "CPUEXPU": "LINUX"}),
])
@pytest.mark.parametrize("listed", [False, True], ids=["numbered", "list"])
def test_a_raw_set_into_one_stack_of_each_format(tmp_path, export, answers, listed):
    images = ramp(3, 4, 5, start=-2.0)
    write_set(tmp_path, images)
    more = {"IMPORT_MANY_INTERACTIVE_OR_FILE": "FILE_OF_FILENAMES", "IMPORT_MANY_TEXT_FILE": "names.txt"} if listed else {}
    (tmp_path / "names.txt").write_text("img1.raw\nimg2.raw\nimg3.raw\n")
    r = fx2fx(tmp_path, {**RAW_SET, "OFF2D_DIM": "4,5", **more, **answers})
    assert r.status == 0, r.stdout[-3000:]
    assert "**ERROR" not in r.stdout
    got = _stack_of(tmp_path, export)
    assert got.shape == images.shape
    np.testing.assert_array_equal(got, images)


def test_a_pgm_set_into_one_mrc_stack(tmp_path):
    images = (np.arange(3 * 4 * 5).reshape(3, 4, 5) * 4).astype(np.uint8)
    for k, image in enumerate(images):
        (tmp_path / ("pg%d.pgm" % (k + 1))).write_bytes(b"P5\n5 4\n255\n" + image.tobytes())
    r = fx2fx(tmp_path, {**RAW_SET, "FORMAT_INP": "PGM", "SET_IMP_FORMAT_2D_SINGLE": "SET_OF_MANY_IMAGE_FILES",
                         "IMPORT_MANY_ROOTNAME_2D": "pg", "IMPORT_MANY_EXTENSION": "pgm",
                         "KEEP_TYPE": "CHANGE_DATA_FORMAT", "ASK_SCALE_DENS": "NO", "FORMAT_OUT": "MRC",
                         "OUT2D_MULT_WITH_EXTENSION": "out.mrc"})
    assert r.status == 0, r.stdout[-3000:]
    with mrcfile.open(tmp_path / "out.mrc") as m:
        got = np.array(m.data)
    assert got.shape == images.shape
    np.testing.assert_array_equal(got[:, ::-1, :], images)


def test_a_missing_file_in_a_set_is_skipped_with_a_warning(tmp_path):
    images = ramp(4, 4, 5)
    write_set(tmp_path, images)
    (tmp_path / "img3.raw").unlink()
    r = fx2fx(tmp_path, {**RAW_SET, "OFF2D_DIM": "4,5", "IMPORT_MANY_INPUT_NUMBER_2D": "1,4"})
    assert r.status == 0, r.stdout[-3000:]
    assert r.stdout.count(" **WARNING: Cannot find img3.raw\n") == 1
    assert block(r, " **WARNING: Not all of the specified input files are") == [
        " **WARNING: Not all of the specified input files are", "            available:"]
    assert "            There are 3 images in only 3 input file(s)\n" in r.stdout
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "out").stack(), images[[0, 1, 3]])


def test_a_missing_first_file_moves_the_start_of_the_set(tmp_path):
    images = ramp(3, 4, 5)
    write_set(tmp_path, images)
    (tmp_path / "img1.raw").unlink()
    r = fx2fx(tmp_path, {**RAW_SET, "OFF2D_DIM": "4,5"})
    assert r.status == 0, r.stdout[-3000:]
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "out").stack(), images[1:])


def test_a_file_of_file_names_skips_blank_lines(tmp_path):
    images = ramp(3, 4, 5)
    names = write_set(tmp_path, images, ["c.raw", "a.raw", "b.raw"])
    (tmp_path / "names.txt").write_text("c.raw\n\n   a.raw\n \nb.raw\n")
    r = fx2fx(tmp_path, {**RAW_SET, "OFF2D_DIM": "4,5", "IMPORT_MANY_INTERACTIVE_OR_FILE": "FILE_OF_FILENAMES",
                         "IMPORT_MANY_TEXT_FILE": "names.txt"})
    assert r.status == 0, r.stdout[-3000:]
    assert names == ["c.raw", "a.raw", "b.raw"]
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "out").stack(), images)


# ---- the export header values --------------------------------------------------------------------

def test_header_values_from_the_dialogue(tmp_path):
    write_set(tmp_path, ramp(2, 4, 5))
    r = fx2fx(tmp_path, {**RAW_SET, "OFF2D_DIM": "4,5", "IMPORT_MANY_INPUT_NUMBER_2D": "1,2",
                         "SET_HEADER_VALUES_WANTED": "YES", "DEFOCUS_OPTION_MULT": "INTERACTIVE",
                         "DEFOCUS_VALUES": "9000,9500,30", "EM_OPTION_MULT": "INTERACTIVE", "VOLTAGE": "300",
                         "FOCAL_DISTANCE": "3.4", "SPHERICAL_ABERRATION": "2.7", "OBJECTIVE_APERTURE": "120",
                         "MIDENT_OPTION_MULT": "INTERACTIVE", "MNUMBER": "7"})
    assert r.status == 0, r.stdout[-3000:]
    for h in kp.read_pair(tmp_path / "out").headers:
        assert (h["DEFOCUS1"], h["DEFOCUS2"], h["DEFANGLE"]) == (9000.0, 9500.0, 30.0)
        # the voltage is stored in volts
        assert h["VOLTAGE"] == 300000.0
        assert h["FOCDIST"] == np.float32(3.4) and h["SPHABER"] == np.float32(2.7) and h["APERTURE"] == 120.0
        assert h["MIDENT"] == 7


def test_header_values_from_list_files(tmp_path):
    write_set(tmp_path, ramp(3, 4, 5))
    (tmp_path / "defocus.txt").write_text("12000\n\n12000 13000 45\n")
    (tmp_path / "em.txt").write_text("300 2.7\n200 2.7 2.0 70\n120 1 1\n")
    (tmp_path / "mident.txt").write_text("17.5\n-3.5\n4\n")
    r = fx2fx(tmp_path, {**RAW_SET, "OFF2D_DIM": "4,5", "SET_HEADER_VALUES_WANTED": "YES",
                         "DEFOCUS_OPTION_MULT": "FILE_OF_DEFOCUS_VALUES", "DEFOCUS_TEXT_FILE": "defocus.txt",
                         "EM_OPTION_MULT": "FILE_OF_EM_VALUES", "EM_TEXT_FILE": "em.txt",
                         "MIDENT_OPTION_MULT": "FILE_OF_NUMBERS", "MIDENT_TEXT_FILE": "mident.txt"})
    assert r.status == 0, r.stdout[-3000:]
    h = kp.read_pair(tmp_path / "out").headers
    assert [(x["DEFOCUS1"], x["DEFOCUS2"], x["DEFANGLE"]) for x in h[:2]] == [(12000, 0, 0), (12000, 13000, 45)]
    # the defocus list ran out: no defocus for the third image, and a warning once
    assert (h[2]["DEFOCUS1"], h[2]["DEFOCUS2"]) == (0.0, 0.0)
    assert r.stdout.count("**WARNING: Cannot read (new) defocus values from input list file") == 1
    # list voltages in kV are stored in volts like the dialogue's; two numbers set the voltage only
    assert [x["VOLTAGE"] for x in h] == [300000.0, 200000.0, 120000.0]
    assert (h[0]["FOCDIST"], h[0]["SPHABER"]) == (0.0, 0.0)
    assert (h[1]["FOCDIST"], h[1]["SPHABER"], h[1]["APERTURE"]) == (np.float32(2.7), 2.0, 70.0)
    assert [x["MIDENT"] for x in h] == [18, -4, 4]
    assert "            Current output location number = 3\n" in r.stdout


# ---- the history log ----------------------------------------------------------------------------

def test_the_history_log_is_kept_after_an_error_with_the_files_done(tmp_path):
    write_set(tmp_path, ramp(2, 4, 5))
    (tmp_path / "img3.raw").write_bytes(ramp(4, 5).tobytes()[:30])   # truncated
    r = fx2fx(tmp_path, {**RAW_SET, "OFF2D_DIM": "4,5"})
    assert r.status == 1
    assert " **ERROR: Cannot read RAW_I input image" in r.stdout
    [log] = logs(tmp_path)
    assert (" **NOTE:  Information on converted files are stored\n          in file : %s\n" % log) in r.stdout
    lines = (tmp_path / log).read_text().split("\n")
    assert lines[:9] == ["", "FX2FX HISTORY", "-------------", "", lines[4], lines[5], "",
                         "Files correctly used before error exit:", ""]
    assert lines[4].startswith("Date: ") and len(lines[4]) == 16 and lines[5].startswith("Time: ")
    body = [l for l in lines[9:] if l]
    # the check pass read every header; the conversion pass converted the first two files
    assert body[:6] == ["img1.raw - header read", "img1.raw - converted", "img2.raw - header read",
                        "img2.raw - converted", "img3.raw - header read", "img3.raw - converted"]
    assert body[6:] == ["img1.raw - header read", "img1.raw - converted", "img1.raw - converted",
                        "img2.raw - header read", "img2.raw - converted", "img2.raw - converted",
                        "img3.raw - header read"]
    # the export this run created is not left behind as good
    assert not pair_exists(tmp_path / "out")


def test_an_error_before_any_file_line_leaves_no_log(tmp_path):
    kp.write_pair(tmp_path / "in", [np.ones((4, 5), np.complex64)] * 2)
    r = fx2fx(tmp_path, KORVEX_STACK)
    assert r.status == 1
    assert " **ERROR: Complex input images cannot be converted\n          File = in\n" in r.stdout
    assert logs(tmp_path) == []
    assert "Information on converted files" not in r.stdout
    assert not pair_exists(tmp_path / "out")
