"""The brenvik stand-in in the modes of the get-references page: the transcript of each run as the
page types it (one table), the centred particles of a range, the eigenimages, class averages with
their member counts, the keys, and its refusals."""
import sys
from pathlib import Path

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import korvex_pair  # noqa: E402
import kxtest  # noqa: E402
import picking_fixture as pf  # noqa: E402
import standin_run as sr  # noqa: E402

BRENVIK = kxtest.program("zuno", "brenvik")
HEAD = list(zip(["GUI_MODE", "FILE_PREFIX", "PROJECT_FILE"], pf.HEAD))
SIDE = 24


@pytest.fixture
def parts(tmp_path):
    """Forty particles of 24 x 24: a blob off the centre, moved by location, in weak noise."""
    rng = np.random.default_rng(2)
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    data = []
    for k in range(40):
        cy, cx = 12 + (k % 5) - 2, 12 + (k % 3) - 1
        data.append(5 * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / 8.0) * (1 + (k % 2)) + 0.01 * rng.normal(size=(SIDE, SIDE)))
    korvex_pair.write_pair(tmp_path / "parts", np.stack(data).astype(np.float32))
    (tmp_path / "proj").write_text("")
    return tmp_path


MSA = [("OLD_MASK", "NO"), ("DISTANCE", "MODULATION"), ("N_EIGEN", "3"), ("N_ITER", "20"), ("MASK", "YES"),
       ("MASK_SOURCE", "TOTAL_SUM"), ("MASK_SHAPE", "CIRCULAR"), ("MASK_RADIUS", "0.8")]
CLASSIFY = [("CLASSIFICATION", "HAC"), ("EIGEN_FROM", "0"), ("EIGEN_TO", "3"), ("CLASSIFY", "YES"), ("N_CLASSES", "4"),
            ("CLASS_AVERAGES", "YES"), ("WORST_IGNORE", "0"), ("DOWN_WEIGHT", "NO"), ("SUM_STATISTICS", "VARIANCE"),
            ("SUM_AUTOMASK", "NO"), ("ALIGN_CLASSUMS", "NO")]
NUM = [("NUMBER_MSA", "0")]

RUNS = {
    "test range": NUM + [("MODE", "MOD_CENTER"), ("INPUT_FILE", "parts,5,20"), ("CENTRING_METHOD", "ROTATE_SELF"),
                         ("REDUCE_BOX", "NO"), ("PARALLEL", "NO")],
    "total sum low-pass": NUM + [("MODE", "MOD_CENTER"), ("INPUT_FILE", "parts"), ("CENTRING_METHOD", "TOTAL_SUM"),
                                 ("MAX_SHIFT", "0.2"), ("FILTER", "LOWPASS"), ("LOWPASS", "0.2"),
                                 ("FILTER_VALUES", "0.8,0.05"), ("N_ITER_CENTRING", "5"), ("REDUCE_BOX", "YES"),
                                 ("BOX_SIZE", "16"), ("PARALLEL", "YES"), ("NODES", "10")],
    "total sum no filter": NUM + [("MODE", "MOD_CENTER"), ("INPUT_FILE", "parts,1,10"), ("CENTRING_METHOD", "TOTAL_SUM"),
                                  ("MAX_SHIFT", "0.2"), ("FILTER", "NO_FILTER"), ("FILTER_VALUES", "0.8,0.05"),
                                  ("N_ITER_CENTRING", "5"), ("REDUCE_BOX", "NO"), ("PARALLEL", "NO")],
    "mass": NUM + [("MODE", "MOD_CENTER"), ("INPUT_FILE", "parts,1,10"), ("CENTRING_METHOD", "MASS"),
                   ("THRESHOLD", "0"), ("REDUCE_BOX", "NO"), ("PARALLEL", "NO")],
    "self": NUM + [("MODE", "MOD_CENTER"), ("INPUT_FILE", "parts,1,10"), ("CENTRING_METHOD", "SELF"),
                   ("MAX_SHIFT", "0.2"), ("N_ITER_CENTRING", "5"), ("REDUCE_BOX", "NO"), ("PARALLEL", "NO")],
    "centring off": NUM + [("MODE", "MOD_CENTER"), ("INPUT_FILE", "parts,1,10"), ("CENTRING_METHOD", "YES"),
                           ("BOX_SIZE", "16"), ("PARALLEL", "NO")],
    "msa, empty centred name": NUM + [("MODE", "MOD_MSA_AND_CLASSIFY"), ("MSA_KIND", "FRESH_MSA"), ("INPUT_FILE", ""),
                                      ("CENTRE", "NO")] + MSA + CLASSIFY + [("PARALLEL", "NO")],
    "msa, parallel, named scratch": NUM + [("MODE", "MOD_MSA_AND_CLASSIFY"), ("MSA_KIND", "FRESH_MSA"), ("INPUT_FILE", "parts"),
                                           ("CENTRE", "NO")] + MSA + CLASSIFY + [("PARALLEL", "YES"), ("NODES", "4"),
                                                                                 ("SCRATCH", "SPECIFY"), ("SCRATCH_FILE", "/tmp/s")],
    "msa, parallel, empty scratch": NUM + [("MODE", "MOD_MSA_AND_CLASSIFY"), ("MSA_KIND", "FRESH_MSA"), ("INPUT_FILE", "parts"),
                                           ("CENTRE", "NO")] + MSA + CLASSIFY + [("PARALLEL", "YES"), ("NODES", "4"),
                                                                                 ("SCRATCH", "SPECIFY"), ("SCRATCH_FILE", "")],
    "run-all": NUM + [("MODE", "MOD_MSA_AND_CLASSIFY"), ("MSA_KIND", "FRESH_MSA"), ("INPUT_FILE", "parts"), ("CENTRE", "YES"),
                      ("CENTRING_METHOD", "ROTATE_SELF"), ("REDUCE_BOX", "YES"), ("BOX_SIZE", "16")] + MSA + CLASSIFY
               + [("PARALLEL", "YES"), ("NODES", "4"), ("SCRATCH", "LOCAL_DEFAULT_FILES")],
}


@pytest.mark.parametrize("run", sorted(RUNS))
def test_transcript(parts, run):
    answers = [a for _, a in RUNS[run]]
    logged = [(c, a or {"INPUT_FILE": "NONE", "SCRATCH_FILE": "DEFAULT"}[c]) for c, a in RUNS[run]]
    r = pf.run(BRENVIK, parts, answers)
    empty_name = run == "msa, empty centred name"
    assert r.status == (1 if empty_name else 0), r.out    # an empty particle file names no pair
    (rec,) = sr.transcript(parts, "brenvik")
    assert rec.answers == HEAD + logged    # an empty line takes the question's default


def test_centred_range_and_box(parts):
    r = pf.run(BRENVIK, parts, [a for _, a in RUNS["test range"]])
    assert r.status == 0, r.out
    keys = sr.project_keys(parts / "proj")
    assert keys["0283_PICK_MODULATION_PARTICLES_CENTRED"] == "run_mod_centred"
    centred = korvex_pair.read_pair(parts / "run_mod_centred").stack()
    assert centred.shape == (16, SIDE, SIDE)             # locations 5 to 20, file locations 1 to 16
    for img in centred:
        cy, cx = np.unravel_index(np.argmax(img), img.shape)
        assert abs(cy - SIDE // 2) <= 1 and abs(cx - SIDE // 2) <= 1
    r = pf.run(BRENVIK, parts, [a for _, a in RUNS["mass"]])
    assert r.status == 0, r.out
    for img in korvex_pair.read_pair(parts / "run_mod_centred").stack():
        cy, cx = np.unravel_index(np.argmax(img), img.shape)
        assert abs(cy - SIDE // 2) <= 1 and abs(cx - SIDE // 2) <= 1
    assert pf.run(BRENVIK, parts, [a for _, a in RUNS["centring off"]]).status == 0
    assert korvex_pair.read_pair(parts / "run_mod_centred").stack().shape == (10, 16, 16)


def test_msa_and_reclassification(parts):
    r = pf.run(BRENVIK, parts, [a for _, a in RUNS["run-all"]])
    assert r.status == 0, r.out
    keys = sr.project_keys(parts / "proj")
    assert keys["0283_PICK_MODULATION_PARTICLES_CENTRED"] == "run_mod_centred"
    assert keys["0340_LAST_EIGENIMAGES"] == "run_mod_eigenimages"
    assert keys["0350_LAST_CLASSUMS_ALL"] == "run_mod_classums_all"
    assert keys["0330_LAST_NUMBER_MSA"] == "0"
    eigen = korvex_pair.read_pair(parts / "run_mod_eigenimages").stack()
    centred = korvex_pair.read_pair(parts / "run_mod_centred").stack()
    assert eigen.shape == (3, 16, 16)
    np.testing.assert_allclose(eigen[0], centred.mean(axis=0), rtol=1e-4, atol=1e-5)
    classes = korvex_pair.read_pair(parts / "run_mod_classums_all")
    assert len(classes.locations) == 4
    assert sum(loc.header["NUMCLS"] for loc in classes.locations) == 40
    # Again on the last eigenimages, with more classes.
    answers = ["0", "CLASSIFY_IT_ALL", "run_mod_centred", "NO", "HAC", "0", "3", "YES", "8", "YES", "0.25", "NO",
               "VARIANCE", "NO", "NO", "NO"]
    r = pf.run(BRENVIK, parts, answers)
    assert r.status == 0, r.out
    assert len(korvex_pair.read_pair(parts / "run_mod_classums_all").locations) == 8
    assert sr.project_keys(parts / "proj")["0340_LAST_EIGENIMAGES"] == "run_mod_eigenimages"


@pytest.mark.parametrize("eigen, classes, message", [("41", "4", "eigenimages"), ("3", "41", "classes")])
def test_more_than_images(parts, eigen, classes, message):
    answers = ["0", "MOD_MSA_AND_CLASSIFY", "FRESH_MSA", "parts", "NO", "NO", "MODULATION", eigen, "5", "YES",
               "TOTAL_SUM", "CIRCULAR", "0.8", "HAC", "0", eigen, "YES", classes, "YES", "0", "NO", "VARIANCE",
               "NO", "NO", "NO"]
    r = pf.run(BRENVIK, parts, answers)
    assert r.status == 1 and "**ERROR" in r.out and message in r.out, r.out
    assert "0350" not in (parts / "proj").read_text()


def test_missing_input_and_bad_range(parts):
    r = pf.run(BRENVIK, parts, ["0", "MOD_CENTER", "none", "ROTATE_SELF", "NO", "NO"])
    assert r.status == 1 and "**ERROR" in r.out
    r = pf.run(BRENVIK, parts, ["0", "MOD_CENTER", "parts,30,50", "ROTATE_SELF", "NO", "NO"])
    assert r.status == 1 and "outside" in r.out
    r = pf.run(BRENVIK, parts, ["0", "MOD_CENTER", "parts", "ROTATE_SELF", "YES", "30", "NO"])
    assert r.status == 1 and "does not fit" in r.out
    assert "0283" not in (parts / "proj").read_text()
