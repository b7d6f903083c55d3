"""fx2fx's conversion run on bad input: the documented message and exit status 1, and no output left
behind as good (an export this run created is removed, a pair it extended keeps its old locations); and
the project-file keys of the guided work flow."""
import numpy as np
import pytest

import korvex_pair as kp
from fx2fx_run import (KORVEX_STACK, RAW_IMAGE, RAW_SET, fx2fx, fx2fx_mode, korvex_import_available, logs,
                       pair_exists)


def image(nx=4, ny=5, start=0.0):
    return (np.arange(nx * ny, dtype=np.float32).reshape(nx, ny) + start).astype(np.float32)


@pytest.mark.parametrize("dims, x, y", [("70000,2", 70000, 2), ("3,65537", 3, 65537)])
def test_sizes_above_65536_are_refused(tmp_path, dims, x, y):
    (tmp_path / "in.raw").write_bytes(image().tobytes())
    r = fx2fx(tmp_path, {**RAW_IMAGE, "OFF2D_DIM": dims})
    assert r.status == 1
    assert ("\n\n **ERROR: Funny image size found in import header\n"
            "          Maybe an unintended byte swap? (ftp?)\n"
            "          X dimension = %d\n          Y dimension = %d\n          Z dimension = 1\n"
            "          File        = in.raw\n" % (x, y)) in r.stdout.replace("\n \n", "\n\n")
    assert " **ERROR: An error occurred in program/subroutine FX2FX" in r.stdout
    assert not pair_exists(tmp_path / "out")
    # the header had been read: the log tells so
    [log] = logs(tmp_path)
    assert (tmp_path / log).read_text().split("\n")[9:] == ["in.raw - header read", ""]


@pytest.mark.parametrize("ixlp, message", [
    (0, " **ERROR: Incorrect image sizes in the header (OPENHEAD)\n          IXLP, IYLP, IZLP = 0, 5, 1\n"),
    (-3, " **ERROR: Incorrect image sizes in the header (OPENHEAD)\n          IXLP, IYLP, IZLP = -3, 5, 1\n"),
    (9, " **ERROR: Image sizes do not fit the data file (OPENIMAG)\n"),
])
def test_a_pair_header_with_sizes_that_do_not_fit_is_refused(tmp_path, ixlp, message):
    kp.write_pair(tmp_path / "in", [image(), image()])
    kp.patch_slot(tmp_path / "in", 1, "IXLP", ixlp)
    r = fx2fx(tmp_path, KORVEX_STACK)
    assert r.status == 1
    assert message in r.stdout
    assert not pair_exists(tmp_path / "out")
    assert logs(tmp_path) == []


def test_a_pair_wider_than_65536_is_refused(tmp_path, tmp_path_factory):
    if not korvex_import_available(tmp_path_factory):
        pytest.skip("the suite's format is not yet wired in as an import format")
    kp.write_pair(tmp_path / "in", np.zeros((70000, 1), np.float32))
    r = fx2fx(tmp_path, {**KORVEX_STACK, "SET_IMP_FORMAT_2D_MULT_KORVEX": "SINGLE_IMAGE_FILE",
                         "IMP2D_NO_EXTENSION": "in", "OUT2D_NO_EXTENSION": "out"})
    assert r.status == 1
    assert (" **ERROR: Funny image size found in import header\n          Maybe an unintended byte swap? (ftp?)\n"
            "          X dimension = 70000\n") in r.stdout
    assert not pair_exists(tmp_path / "out")


def test_a_raw_export_that_is_the_input_itself_is_refused(tmp_path):
    (tmp_path / "in.raw").write_bytes(image().tobytes())
    before = (tmp_path / "in.raw").read_bytes()
    r = fx2fx(tmp_path, {**RAW_IMAGE, "OFF2D_DIM": "4,5", "FORMAT_OUT": "RAW_IMAGE", "OFFSET_TYPE": "INTG",
                         "OFFSET_SIGN": "STANDARD", "OUT2D_WITH_EXTENSION": "./in.raw"})
    assert r.status == 1, r.stdout[-2000:]
    assert " **ERROR: The export file is the input file itself\n          File = in.raw\n" in r.stdout
    assert (tmp_path / "in.raw").read_bytes() == before


# the largest size asked of a small file: refused before a buffer is sized for it
@pytest.mark.parametrize("dims", ["4,5", "65536,65536"])
def test_a_truncated_raw_file_is_refused_before_anything_is_written(tmp_path, dims):
    (tmp_path / "in.raw").write_bytes(image().tobytes()[:-1])
    before = (tmp_path / "in.raw").read_bytes()
    r = fx2fx(tmp_path, {**RAW_IMAGE, "OFF2D_DIM": dims})
    assert r.status == 1
    assert "\n **ERROR: Cannot read RAW_I input image\n" in r.stdout
    assert "          File = in.raw\n" in r.stdout
    assert not pair_exists(tmp_path / "out")
    # reading never changes the input
    assert (tmp_path / "in.raw").read_bytes() == before


def test_an_offset_beyond_the_data_is_refused(tmp_path):
    (tmp_path / "in.raw").write_bytes(bytes(100) + image().tobytes())
    r = fx2fx(tmp_path, {**RAW_IMAGE, "FORMAT_INP": "OFFSET", "OFF_OFFSET": "101", "OFF2D_DIM": "4,5"})
    assert r.status == 1
    assert "\n **ERROR: Cannot read OFFSET input image\n" in r.stdout
    assert not pair_exists(tmp_path / "out")


def test_a_failed_run_gives_an_extended_pair_back_its_old_locations(tmp_path):
    old = [image(start=100.0), image(start=200.0)]
    kp.write_pair(tmp_path / "out", old)
    hed = (tmp_path / "out.hed").read_bytes()
    img = (tmp_path / "out.img").read_bytes()
    for k in (1, 2):
        (tmp_path / ("img%d.raw" % k)).write_bytes(image(start=k).tobytes())
    (tmp_path / "img3.raw").write_bytes(image().tobytes()[:50])
    r = fx2fx(tmp_path, {**RAW_SET, "OFF2D_DIM": "4,5", "OUT2D_MULT_NO_EXTENSION": "out,3"})
    assert r.status == 1
    assert "\n **ERROR: Cannot read RAW_I input image\n" in r.stdout
    back = kp.read_pair(tmp_path / "out")
    assert len(back.locations) == 2
    np.testing.assert_array_equal(back.stack(), np.stack(old))
    assert back.headers[0]["IFOL"] == 1
    # the pair is what it was before the run: no location of the failed run is left in it
    assert len((tmp_path / "out.hed").read_bytes()) == len(hed)
    assert (tmp_path / "out.img").read_bytes() == img


def test_an_export_that_is_the_input_itself_is_refused(tmp_path, tmp_path_factory):
    if not korvex_import_available(tmp_path_factory):
        pytest.skip("the suite's format is not yet wired in as an import format")
    kp.write_pair(tmp_path / "in", [image(), image(start=1.0)])
    hed = (tmp_path / "in.hed").read_bytes()
    img = (tmp_path / "in.img").read_bytes()
    r = fx2fx(tmp_path, {**KORVEX_STACK, "OUT2D_MULT_NO_EXTENSION": "in"})
    assert r.status == 1
    assert " **ERROR: The export file is the input file itself\n          File = in\n" in r.stdout
    assert (tmp_path / "in.hed").read_bytes() == hed and (tmp_path / "in.img").read_bytes() == img


def test_a_pair_whose_data_file_is_short_fails_and_leaves_no_export(tmp_path, tmp_path_factory):
    if not korvex_import_available(tmp_path_factory):
        pytest.skip("the suite's format is not yet wired in as an import format")
    kp.write_pair(tmp_path / "in", [image(), image(start=1.0), image(start=2.0)])
    data = (tmp_path / "in.img").read_bytes()
    (tmp_path / "in.img").write_bytes(data[:-8])
    r = fx2fx(tmp_path, KORVEX_STACK)
    assert r.status == 1
    assert "**ERROR" in r.stdout
    assert not pair_exists(tmp_path / "out")
    assert (tmp_path / "in.img").read_bytes() == data[:-8]


# ---- the guided work flow -------------------------------------------------------------------------

TAKU = {**RAW_SET, "OFF2D_DIM": "4,5", "OUT2D_MULT_NO_EXTENSION": "mics", "SET_HEADER_VALUES_WANTED": None,
        "IMPORT_MANY_INTERACTIVE_OR_FILE": "FILE_OF_FILENAMES", "IMPORT_MANY_TEXT_FILE": "list.txt",
        "FILENAME_PROJECT": "project.txt", "MICROGRAPH_FILE_OF_FILENAMES": "mics.txt"}


def taku_files(tmp_path):
    for k in (1, 2):
        (tmp_path / ("m%d.raw" % k)).write_bytes(image(start=k).tobytes())
    (tmp_path / "list.txt").write_text("m1.raw\nm2.raw\n")
    (tmp_path / "mics.txt").write_text("m1.raw\nm2.raw\n")


def test_the_guided_work_flow_writes_its_project_keys(tmp_path):
    taku_files(tmp_path)
    (tmp_path / "project.txt").write_text("0001_PROJECT_NAME: demo\n0020_MICROGRAPH_IMPORT: old\n")
    r = fx2fx_mode(tmp_path, "TAKU", TAKU)
    assert r.status == 0, r.stdout[-3000:]
    assert ("\n\n" + "-" * 54 + "\n The results have been stored in the following files: \n" + "-" * 54 + "\n\n"
            "Imported micrographs                : mics\n"
            "Text file with names of import files: mics.txt\n") in r.stdout
    lines = (tmp_path / "project.txt").read_text().splitlines()
    assert "0001_PROJECT_NAME: demo" in lines
    assert [l for l in lines if l.startswith("0010_")] == ["0010_MICROGRAPH_FILE_OF_FILENAMES: mics.txt"]
    assert [l for l in lines if l.startswith("0020_")] == ["0020_MICROGRAPH_IMPORT: mics"]
    assert len(kp.read_pair(tmp_path / "mics").locations) == 2


def test_a_project_file_that_cannot_be_written_ends_the_run_with_an_error(tmp_path):
    taku_files(tmp_path)
    r = fx2fx_mode(tmp_path, "TAKU", {**TAKU, "FILENAME_PROJECT": "gone/project.txt"})
    assert r.status == 1
    assert "**ERROR: Cannot update project file\n          File = gone/project.txt\n" in r.stdout
    # the finished, closed export stays
    assert len(kp.read_pair(tmp_path / "mics").locations) == 2
