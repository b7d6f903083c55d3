"""The pellanor stand-in as the prepare-CTF page runs it: the answers of the six modes against its
transcript, the amplitude images, their sum and profile, the eigenimages, eigenfiltered images and
class averages it leaves, the keys the next page presets from, and its refusals ("**ERROR", exit 1)."""
from pathlib import Path

import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr

PELLANOR = kxtest.program("zuno", "pellanor")
HEAD = [("GUI_MODE", "GUI_MODE"), ("FILE_PREFIX", "run"), ("PROJECT_FILE", "proj")]
CREATE = [("INPUT_FILE", "mics"), ("FILTER_MICROGRAPHS", "YES"), ("MICROGRAPH_LF_CUT", "0.2"),
          ("MICROGRAPH_REMAINING_LF", "0"), ("MICROGRAPH_HF_CUT", "0.99"), ("MASK", "0.9,0.05"), ("SIGMA_NEW", "10"),
          ("AMPLITUDES_LF_CUT", "0.03"), ("AMPLITUDES_HF_CUT", "0.7"), ("COARSEN", "YES"), ("COARSE_PARAMETER", "2")]
MSA = [("RING_MASK", "0.1,0.9"), ("ITERATIONS", "50"), ("N_EIGEN", "4")]
EIGEN = [("EIGEN_RANGE", "1,3"), ("WEIGHT_OF_EIGENIMAGE_ONE", "0.5")]
CLASSES = [("N_EIGEN_CLASSIFY", "3"), ("N_CLASSES", "2")]
NO_MPI = [("PARALLEL", "NO")]
MPI = [("PARALLEL", "YES"), ("NODES", "3"), ("SCRATCH", "LOCAL_DEFAULT_FILES")]
AMPS = [("AMPLITUDES", "run_amplitudes")]
MICS = [("INPUT_FILE", "mics")]

CREATED = {"0165_MICROGRAPH_AMPLITUDES_PREPARED", "0159_MICROGRAPH_AMPLITUDES_SUM",
           "0160_MICROGRAPH_AMPLITUDES_SUM_PROFILE", "0166_MICROGRAPH_CTF_PREPARED",
           "0180_AMPLITUDES_MSA_OPTION"}
EIGENKEYS = {"0170_MICROGRAPH_AMPLITUDES_EIGENIMAGES", "0190_MICROGRAPH_AMPLITUDES_EIGENFILT",
             "0191_MICROGRAPH_CTF_EIGENFILT", "0180_AMPLITUDES_MSA_OPTION"}
CLASSKEYS = {"0170_MICROGRAPH_AMPLITUDES_EIGENIMAGES", "0200_MICROGRAPH_AMPLITUDES_CLASSUMS",
             "0202_MICROGRAPH_AMPLITUDES_CLS_ROOTNAME", "0201_MICROGRAPH_CTF_CLASSUMS",
             "0180_AMPLITUDES_MSA_OPTION"}

# Each mode as the page types it: the answers after the head (code, text) and the keys left.
MODES = {
    "create": ([("INPUT_KIND", "INDIVIDUAL_MICROGRAPHS"), ("MODE", "CREATE_AMPL")] + CREATE + NO_MPI, CREATED),
    "create movie": ([("INPUT_KIND", "MICROGRAPH_MOVIE_FRAMES"), ("MODE", "CREATE_AMPL"),
                      ("FRAMES", "SUMMED_AMPLITUDES_OF_FRAMES"), ("INPUT_FILE", "movie")] + CREATE[1:] + NO_MPI,
                     CREATED),
    "do it all eigen": ([("INPUT_KIND", "INDIVIDUAL_MICROGRAPHS"), ("MODE", "DO_IT_ALL"),
                         ("MSA_OPTION", "EIGENFILTER_AMPLITUDES")] + CREATE + MSA + EIGEN + MPI,
                        CREATED | EIGENKEYS),
    "do it all classify": ([("INPUT_KIND", "INDIVIDUAL_MICROGRAPHS"), ("MODE", "DO_IT_ALL"),
                            ("MSA_OPTION", "CLASS_AVERAGES_OF_AMPLITUDES")] + CREATE + MSA + CLASSES + NO_MPI,
                           CREATED | CLASSKEYS),
    "msa and eigen": ([("INPUT_KIND", "INDIVIDUAL_MICROGRAPHS"), ("MODE", "MSA_AND_EIGEN")] + AMPS + MICS + MSA +
                      [("EIGEN_RANGE", "2,4")] + NO_MPI, EIGENKEYS),
    "msa and classify": ([("INPUT_KIND", "INDIVIDUAL_MICROGRAPHS"), ("MODE", "MSA_AND_CLASSIFY")] + AMPS + MICS +
                         MSA + CLASSES + NO_MPI, CLASSKEYS),
    "eigenfilter only": ([("INPUT_KIND", "INDIVIDUAL_MICROGRAPHS"), ("MODE", "EIGENFILTER_AMPLITUDES")] + AMPS +
                         [("EIGENIMAGES", "run_eigenimages")] + MICS + EIGEN, EIGENKEYS - {"0170_MICROGRAPH_AMPLITUDES_EIGENIMAGES"}),
    "classify only": ([("INPUT_KIND", "INDIVIDUAL_MICROGRAPHS"), ("MODE", "CLASSIFY_AMPLITUDES")] + AMPS + MICS +
                      CLASSES, CLASSKEYS - {"0170_MICROGRAPH_AMPLITUDES_EIGENIMAGES"}),
}
FROM_EARLIER = {"msa and eigen", "msa and classify", "eigenfilter only", "classify only"}


def run(cwd, answers, star=True):
    typed = [a for _, a in HEAD] + [a for _, a in answers] + (["*"] if star else [])
    return sr.typed([PELLANOR], cwd, typed, sr.env())


def stack(pair):
    return korvex_pair.read_pair(pair).stack().astype(np.float64)


@pytest.fixture
def work(tmp_path):
    """Six 32 x 32 micrographs with a ring pattern, and a movie of three micrographs of 2 frames."""
    rng = np.random.default_rng(3)
    y, x = np.mgrid[-16:16, -16:16]
    r = np.hypot(x, y)
    mics = np.stack([np.cos(r * (0.5 + 0.05 * k)) + 0.3 * rng.normal(size=(32, 32)) for k in range(6)])
    korvex_pair.write_pair(tmp_path / "mics", mics.astype(np.float32))
    korvex_pair.write_pair(tmp_path / "movie", mics.astype(np.float32), headers={74: 2})
    korvex_pair.write_pair(tmp_path / "two", mics[:2].astype(np.float32))
    return tmp_path


def prepared(work):
    """The amplitude images and eigenimages an earlier run left, for the modes that start from them."""
    r = run(work, MODES["do it all eigen"][0])
    assert r.status == 0, r.out
    (work / "proj").unlink()
    (work / ".standin_pellanor.log").unlink()


@pytest.mark.parametrize("mode", MODES)
def test_transcript_of_every_mode(work, mode):
    answers, keys = MODES[mode]
    if mode in FROM_EARLIER:
        prepared(work)
    before = {p.name: p.read_bytes() for p in work.glob("mics.*")}
    r = run(work, answers)
    assert r.status == 0, r.out
    assert "**ERROR" not in r.out
    (rec,) = sr.transcript(work, "pellanor")
    assert rec.answers == HEAD + answers
    assert rec.end == ("EXIT", 0)
    assert set(sr.project_keys(work / "proj")) == keys
    assert {p: (work / p).read_bytes() for p in before} == before


def test_created_files(work):
    r = run(work, MODES["create"][0])
    assert r.status == 0, r.out
    keys = sr.project_keys(work / "proj")
    amps = stack(work / keys["0165_MICROGRAPH_AMPLITUDES_PREPARED"])
    assert amps.shape == (6, 16, 16)                      # binned by 2
    total = stack(work / keys["0159_MICROGRAPH_AMPLITUDES_SUM"])
    np.testing.assert_allclose(total[0], amps.mean(axis=0), rtol=1e-4, atol=1e-5)
    profile = keys["0160_MICROGRAPH_AMPLITUDES_SUM_PROFILE"]
    assert profile == "run_amplitudes_profile.plt"
    lines = (work / profile).read_text().splitlines()
    pts = np.loadtxt(lines[3:], ndmin=2)
    assert pts[0, 1] == 0 and pts[-1, 1] == 1 and len(pts) == 9
    assert keys["0166_MICROGRAPH_CTF_PREPARED"] == "mics"
    assert keys["0180_AMPLITUDES_MSA_OPTION"] == "NONE"


def test_movie_gives_one_amplitude_image_per_movie(work):
    r = run(work, MODES["create movie"][0])
    assert r.status == 0, r.out
    assert stack(work / "run_amplitudes").shape == (3, 16, 16)


def test_msa_outputs(work):
    r = run(work, MODES["do it all classify"][0])
    assert r.status == 0, r.out
    keys = sr.project_keys(work / "proj")
    assert stack(work / keys["0170_MICROGRAPH_AMPLITUDES_EIGENIMAGES"]).shape == (4, 16, 16)
    assert stack(work / keys["0200_MICROGRAPH_AMPLITUDES_CLASSUMS"]).shape == (2, 16, 16)
    members = np.loadtxt(work / (keys["0202_MICROGRAPH_AMPLITUDES_CLS_ROOTNAME"] + ".cls"), ndmin=2).astype(int)
    assert sorted(members[:, 1]) == list(range(1, 7)) and set(members[:, 0]) == {1, 2}
    assert keys["0180_AMPLITUDES_MSA_OPTION"] == "MSA_CLASSIFY"
    assert keys["0201_MICROGRAPH_CTF_CLASSUMS"] == "mics"
    r = run(work, MODES["do it all eigen"][0])
    keys = sr.project_keys(work / "proj")
    assert stack(work / keys["0190_MICROGRAPH_AMPLITUDES_EIGENFILT"]).shape == (6, 16, 16)
    assert keys["0180_AMPLITUDES_MSA_OPTION"] == "MSA_EIGENFILTER"


@pytest.mark.parametrize("answers, message", [
    ([("INPUT_KIND", "INDIVIDUAL_MICROGRAPHS"), ("MODE", "CREATE_AMPL"), ("INPUT_FILE", "nothere")] + CREATE[1:] +
     NO_MPI, "nothere"),
    ([("INPUT_KIND", "INDIVIDUAL_MICROGRAPHS"), ("MODE", "DO_IT_ALL"), ("MSA_OPTION", "EIGENFILTER_AMPLITUDES"),
      ("INPUT_FILE", "two")] + CREATE[1:] + MSA + EIGEN + NO_MPI, "at least 3 images"),
    ([("INPUT_KIND", "INDIVIDUAL_MICROGRAPHS"), ("MODE", "DO_IT_ALL"), ("MSA_OPTION", "EIGENFILTER_AMPLITUDES")] +
     CREATE + MSA + [("EIGEN_RANGE", "2,5")] + NO_MPI, "beyond the 4 eigenimages"),
], ids=["missing input", "msa on two images", "eigen range beyond N"])
def test_refusals(work, answers, message):
    r = run(work, answers)
    assert r.status == 1
    assert "**ERROR" in r.out and message in r.out
    # files first, keys last: a refused run names no result
    assert not (work / "proj").exists() or not sr.project_keys(work / "proj")
