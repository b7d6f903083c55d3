"""The brenvik stand-in in the modes of the first MSA page: the transcripts of the lists the page
types (one table), the live eigenimages of each round, the alignment and the moved images, the
refinement, the filter, the keys, and its refusals."""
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
COUNT = 30


@pytest.fixture
def parts(tmp_path):
    """Thirty particles of 24 x 24: an elongated blob turned by location, in weak noise."""
    rng = np.random.default_rng(4)
    y, x = np.mgrid[0:SIDE, 0:SIDE] - SIDE // 2
    data = []
    for k in range(COUNT):
        a = np.deg2rad(30 * (k % 4))
        u, v = x * np.cos(a) + y * np.sin(a), -x * np.sin(a) + y * np.cos(a)
        data.append(5 * np.exp(-(u ** 2 / 18.0 + v ** 2 / 4.0)) + 0.01 * rng.normal(size=(SIDE, SIDE)))
    korvex_pair.write_pair(tmp_path / "parts", np.stack(data).astype(np.float32))
    korvex_pair.write_pair(tmp_path / "orig", np.stack(data).astype(np.float32))
    (tmp_path / "proj").write_text("")
    return tmp_path


def hac(classes="4", fraction="0"):
    return [("CLASSIFICATION", "HAC"), ("IGNORE", "0"), ("EIGEN_TO", "3"), ("CLASSIFY", "YES"), ("N_CLASSES", classes),
            ("DOWN_WEIGHT", "YES"), ("WORST_IGNORE", fraction), ("SUM_AUTOMASK", "NO"), ("SUM_STATISTICS", "VARIANCE")]


HYBRID = [("CLASSIFICATION", "HYBRID"), ("EIGEN_TO", "3"), ("CLASSIFY", "YES"), ("N_CLASSES", "5"),
          ("KMEANS_CLASSES", "10"), ("KMEANS_SEED", "0"), ("DOWN_WEIGHT", "NO"), ("WORST_IGNORE", "0.1"),
          ("SUM_AUTOMASK", "YES"), ("AUTOMASK_LF", "0.05"), ("AUTOMASK_HF", "0.25"), ("AUTOMASK_LOWPASS", "0.05"),
          ("AUTOMASK_THRESHOLD", "40"), ("SUM_STATISTICS", "VARIANCE")]
FULL = [("NUMBER_MSA", "0"), ("MODE", "MSA_AND_CLASSIFY"), ("MSA_KIND", "FRESH_MSA"), ("INPUT_FILE", "parts"),
        ("OLD_MASK", "NO")]
MSA = [("DISTANCE", "MODULATION"), ("N_EIGEN", "3"), ("N_ITER", "10"), ("MASK", "YES")]
CIRCLE = [("MASK_SHAPE", "CIRCULAR_MASK"), ("MASK_CENTRED", "NO"), ("MASK_CENTRE", "12,13"), ("MASK_RADIUS", "0.8")]
RECTANGLE = [("MASK_SHAPE", "RECTANGULAR_MASK"), ("MASK_CENTRED", "NO"), ("MASK_TOP", "1,2"), ("MASK_BOTTOM", "20,22")]
NO_ALIGN = [("ALIGN_CLASSUMS", "NO"), ("BANDPASS", "NO")]
ALIGN = [("ALIGN_CLASSUMS", "YES"), ("ORIGINAL_FILE", "orig"), ("REFINE", "NO"), ("BANDPASS", "YES"),
         ("BANDPASS_LOW", "0.1"), ("BANDPASS_HIGH", "0.8")]
SERIAL = [("PARALLEL", "NO")]
PARALLEL = [("PARALLEL", "YES"), ("NODES", "4"), ("SCRATCH", "SPECIFY_LOCAL_FILES"), ("SCRATCH_FILE", "/tmp/s")]

RUNS = {
    "circle, no alignment": FULL + [("HERMITIAN", "NO")] + MSA + CIRCLE + hac() + NO_ALIGN + SERIAL,
    "rectangle, hybrid, aligned, band-pass": FULL + [("HERMITIAN", "NO")] + MSA + RECTANGLE + HYBRID + ALIGN + PARALLEL,
    "centred circle, euclidian": FULL + [("HERMITIAN", "NO"), ("DISTANCE", "EUCLIDIAN"), ("N_EIGEN", "3"), ("N_ITER", "10"),
                                         ("MASK", "YES"), ("MASK_SHAPE", "CIRCULAR_MASK"), ("MASK_CENTRED", "YES"),
                                         ("MASK_RADIUS", "9")] + hac() + NO_ALIGN + SERIAL,
    "hermitian, refined": FULL + [("HERMITIAN", "YES")] + MSA + [("RING_MASK", "0.05,0.9")] + hac()
    + [("ALIGN_CLASSUMS", "YES"), ("ORIGINAL_FILE", "orig"), ("REFINE", "YES"), ("N_REFINE", "1"), ("BANDPASS", "NO")]
    + [("PARALLEL", "YES"), ("NODES", "3"), ("SCRATCH", "NO_LOCAL_FILES")],
}


def typed(run):
    return [a for _, a in run]


@pytest.mark.parametrize("run", sorted(RUNS))
def test_transcript_and_keys(parts, run):
    r = pf.run(BRENVIK, parts, typed(RUNS[run]))
    assert r.status == 0, r.out
    (rec,) = sr.transcript(parts, "brenvik")
    assert rec.answers == HEAD + RUNS[run]
    keys = sr.project_keys(parts / "proj")
    assert keys["0340_LAST_EIGENIMAGES"] == "run_mod_eigenimages"
    assert keys["0350_LAST_CLASSUMS_ALL"] == "run_mod_classums_all"
    assert keys["0330_LAST_NUMBER_MSA"] == "0"
    aligned = "ALIGN_CLASSUMS" in dict(RUNS[run]) and dict(RUNS[run])["ALIGN_CLASSUMS"] == "YES"
    assert ("0360_LAST_CLASSUMS_ALIGNED" in keys) == aligned
    assert ("0320_LAST_PARTICLES_MOVED" in keys) == aligned
    assert ("0335_LAST_HERMITIAN" in keys) == (run == "hermitian, refined")
    assert "0375_LAST_CLASSUMS_FILT" not in keys     # brenvik's own band-pass keeps the keys
    classes = korvex_pair.read_pair(parts / "run_mod_classums_all")
    assert sum(loc.header["NUMCLS"] for loc in classes.locations) == COUNT
    if aligned:
        moved = korvex_pair.read_pair(parts / keys["0320_LAST_PARTICLES_MOVED"]).stack()
        assert moved.shape == (COUNT, SIDE, SIDE)


def test_aligned_class_averages_lie_on_the_first(parts):
    r = pf.run(BRENVIK, parts, typed(FULL + [("HERMITIAN", "NO")] + MSA + CIRCLE + hac() +
                                     [("ALIGN_CLASSUMS", "YES"), ("ORIGINAL_FILE", "orig"), ("REFINE", "NO"),
                                      ("BANDPASS", "NO")] + SERIAL))
    assert r.status == 0, r.out
    plain = korvex_pair.read_pair(parts / "run_mod_classums_all").stack()
    aligned = korvex_pair.read_pair(parts / "run_mod_classums_aligned").stack()

    def spread(stack):
        return float(np.mean([np.linalg.norm(s - stack[0]) for s in stack[1:]]))
    assert spread(aligned) < spread(plain)


def test_rounds_rewrite_the_eigenimages(parts):
    (parts / ".standin_brenvik.ctl").write_text("ROUNDS: 3\nPAUSE: 0\n")
    r = pf.run(BRENVIK, parts, typed(RUNS["circle, no alignment"]))
    assert r.status == 0, r.out
    log = (parts / ".standin_brenvik.log").read_text()
    assert log.count("@KEY: 0340_LAST_EIGENIMAGES") >= 3


def test_reclassification_refinement_and_filter(parts):
    assert pf.run(BRENVIK, parts, typed(RUNS["circle, no alignment"])).status == 0
    # the re-classification on the last eigenimages, aligned and refined with the MSA answers
    again = [("NUMBER_MSA", "0"), ("MODE", "CLASSIFY_IT_ALL"), ("INPUT_FILE", "parts"), ("HERMITIAN", "NO")] + hac("6") + [
        ("ALIGN_CLASSUMS", "YES"), ("ORIGINAL_FILE", "orig"), ("REFINE", "YES"), ("N_REFINE", "1"), ("BANDPASS", "NO"),
        ("HERMITIAN", "NO"), ("DISTANCE", "MODULATION"), ("N_ITER", "10"), ("MASK", "YES")] + RECTANGLE + SERIAL
    r = pf.run(BRENVIK, parts, typed(again))
    assert r.status == 0, r.out
    assert sr.transcript(parts, "brenvik")[-1].answers == HEAD + again
    assert len(korvex_pair.read_pair(parts / "run_mod_classums_all").locations) == 6
    # the refinement of the aligned class averages
    refine = [("NUMBER_MSA", "0"), ("MODE", "ALIGN_MSA_REFINEMENT"), ("INPUT_FILE", "run_mod_particles_moved"),
              ("ORIGINAL_FILE", "orig"), ("CLASSUMS_FILE", "run_mod_classums_aligned"), ("HERMITIAN", "NO")] + MSA + CIRCLE \
        + hac("5") + [("N_REFINE", "1")] + SERIAL
    r = pf.run(BRENVIK, parts, typed(refine))
    assert r.status == 0, r.out
    assert sr.transcript(parts, "brenvik")[-1].answers == HEAD + refine
    assert len(korvex_pair.read_pair(parts / "run_mod_classums_aligned").locations) == 5
    # the band-pass filter: low frequencies gone, so each class average sums to about 0
    filt = [("NUMBER_MSA", "0"), ("MODE", "FILTER"), ("CLASSUMS_FILE", "run_mod_classums_aligned"),
            ("BANDPASS_LOW", "0.1"), ("BANDPASS_HIGH", "0.8")] + SERIAL
    r = pf.run(BRENVIK, parts, typed(filt))
    assert r.status == 0, r.out
    keys = sr.project_keys(parts / "proj")
    assert keys["0375_LAST_CLASSUMS_FILT"] == "run_mod_classums_filt"
    out = korvex_pair.read_pair(parts / "run_mod_classums_filt").stack()
    assert out.shape == (5, SIDE, SIDE)
    assert np.all(np.abs(out.sum(axis=(1, 2))) < 1e-2 * np.abs(out).sum(axis=(1, 2)).max())


@pytest.mark.parametrize("change, message", [
    (("INPUT_FILE", "none"), "**ERROR"),
    (("N_CLASSES", "31"), "classes"),
    (("N_EIGEN", "31"), "eigenimages"),
    (("MASK_CENTRE", "40,12"), "outside"),
    (("ORIGINAL_FILE", "gone"), "**ERROR"),
])
def test_refusals(parts, change, message):
    base = FULL + [("HERMITIAN", "NO")] + MSA + CIRCLE + hac() + [
        ("ALIGN_CLASSUMS", "YES"), ("ORIGINAL_FILE", "orig"), ("REFINE", "NO"), ("BANDPASS", "NO")] + SERIAL
    answers = [(c, change[1] if c == change[0] else a) for c, a in base]
    r = pf.run(BRENVIK, parts, typed(answers))
    assert r.status == 1 and message in r.out, r.out
    assert "0350" not in (parts / "proj").read_text()


def test_full_run_of_the_later_msa_pages(parts):
    """The refinement page's full run: the MSA number as typed, the first MSA page's questions, the
    aligned copies of the class averages under their key (brenvik leaves the good ones alone)."""
    run = [("NUMBER_MSA", "7"), ("MODE", "MSA_AND_CLASSIFY_IT_ALL")] + FULL[2:] + [("HERMITIAN", "NO")] + MSA + CIRCLE \
        + hac() + NO_ALIGN + SERIAL
    (parts / "proj").write_text("0370_LAST_CLASSUMS_GOOD: older\n")
    r = pf.run(BRENVIK, parts, typed(run))
    assert r.status == 0, r.out
    (rec,) = sr.transcript(parts, "brenvik")
    assert rec.answers == HEAD + run
    keys = sr.project_keys(parts / "proj")
    assert keys["0330_LAST_NUMBER_MSA"] == "7"
    assert keys["0360_LAST_CLASSUMS_ALIGNED"] == "run_mod_classums_aligned"
    assert keys["0370_LAST_CLASSUMS_GOOD"] == "older"
    assert "0320_LAST_PARTICLES_MOVED" not in keys
    plain = korvex_pair.read_pair(parts / "run_mod_classums_all").stack()
    aligned = korvex_pair.read_pair(parts / "run_mod_classums_aligned").stack()
    assert aligned.shape == plain.shape
