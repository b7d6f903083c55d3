"""The velquist stand-in as the refinement page types it: the transcript of its seventeen lines,
the moved particles (the non-moved ones shifted a pixel or two) under their key, and its refusals
("**ERROR", exit 1, no key)."""
import sys
from pathlib import Path

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import korvex_pair  # noqa: E402
import kxtest  # noqa: E402
import picking_fixture as pf  # noqa: E402
import standin_run as sr  # noqa: E402

VELQUIST = kxtest.program("zuno", "velquist")
HEAD = list(zip(["GUI_MODE", "FILE_PREFIX", "PROJECT_FILE"], pf.HEAD))
CODES = ["NUMBER_MSA", "PARTICLES_FILE", "VOLUME_FILE", "CLASSUMS_FILE", "REPROJECTIONS_GIVEN", "THRESHOLD",
         "MAX_SHIFT", "ANGLE_RANGE", "MASK_RADII", "N_ITER", "MOVE_ORIGINAL", "ORIGINAL_FILE"]
ANSWERS = ["3", "parts", "vol", "classes", "NO", "-99999", "0.01", "-15,15", "0,0.8", "3", "YES", "orig"]


@pytest.fixture
def work(tmp_path):
    rng = np.random.default_rng(5)
    korvex_pair.write_pair(tmp_path / "parts", rng.normal(size=(6, 10, 12)).astype(np.float32))
    korvex_pair.write_pair(tmp_path / "orig", rng.normal(size=(6, 10, 12)).astype(np.float32))
    korvex_pair.write_pair(tmp_path / "vol", rng.normal(size=(4, 10, 12)).astype(np.float32))
    korvex_pair.write_pair(tmp_path / "classes", rng.normal(size=(3, 10, 12)).astype(np.float32))
    (tmp_path / "proj").write_text("")
    return tmp_path


@pytest.mark.parametrize("parallel", [["NO"], ["YES", "4", "SPECIFY_LOCAL_FILES", "/tmp/scratch"],
                                      ["YES", "3", "NO_LOCAL_FILES"]])
def test_moves_the_original_particles(work, parallel):
    r = pf.run(VELQUIST, work, ANSWERS + parallel)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(work, "velquist")
    codes = ["PARALLEL", "NODES", "SCRATCH", "SCRATCH_FILE"][:len(parallel)]
    assert rec.answers == HEAD + list(zip(CODES + codes, ANSWERS + parallel))
    assert len(rec.answers) + 1 == 17 + len(parallel) - 1     # the page's lines with the closing "*"
    keys = sr.project_keys(work / "proj")
    moved = keys["0320_LAST_PARTICLES_MOVED"]
    assert moved == "run_mod_images_move"
    orig = korvex_pair.read_pair(work / "orig").stack()
    out = korvex_pair.read_pair(work / moved).stack()
    assert out.shape == orig.shape
    for k in range(len(orig)):
        shifts = [(dy, dx) for dy in (1, 2) for dx in (1, 2)
                  if np.array_equal(out[k], np.roll(orig[k], (dy, dx), axis=(0, 1)))]
        assert shifts, "image %d is not the original shifted a pixel or two" % (k + 1)


@pytest.mark.parametrize("index, value, message", [
    (1, "missing", "missing"),
    (2, "", "No 3D volume"),
    (3, "", "No class averages"),
    (11, "gone", "gone"),
    (6, "far", "MAX_SHIFT"),
])
def test_refusals(work, index, value, message):
    answers = list(ANSWERS)
    answers[index] = value
    r = pf.run(VELQUIST, work, answers + ["NO"])
    assert r.status == 1
    assert "**ERROR" in r.out and message in r.out
    assert "0320_LAST_PARTICLES_MOVED" not in sr.project_keys(work / "proj")
