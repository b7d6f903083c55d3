"""The quorrin stand-in as the multi-reference alignment page types it: the transcripts of every kind
of run as one table, the forward projections of a stack of volumes and the aligned particles read
back and checked against numpy, the result keys, and its refusals ("**ERROR", exit 1, nothing
written)."""
import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr

QUORRIN = kxtest.program("zuno", "quorrin")
HEAD = ["GUI_MODE", "P", "proj"]
SIDE, SECTIONS, VOLUMES = 24, 24, 3


def run(cwd, answers):
    return sr.typed([QUORRIN], cwd, HEAD + list(answers) + ["*"], sr.env())


def blob(shape, centre, width):
    grids = np.meshgrid(*[np.arange(n) for n in shape], indexing="ij")
    return np.exp(-sum((g - c) ** 2 for g, c in zip(grids, centre)) / (2 * width ** 2))


@pytest.fixture
def work(tmp_path):
    """A stack of three volumes (a centred ball of its own width each), two references (a ball and
    a ring), particles that are the references shifted, their originals, and a project file."""
    c = SIDE // 2
    volumes = [blob((SECTIONS, SIDE, SIDE), (c, c, c), 2.0 + v) for v in range(VOLUMES)]
    korvex_pair.write_pair(tmp_path / "vol", np.concatenate(volumes).astype(np.float32),
                           headers=[{"IZLP": SECTIONS, "I4LP": VOLUMES}] + [{}] * (SECTIONS * VOLUMES - 1))
    ball = blob((SIDE, SIDE), (c, c), 2.0)
    ring = blob((SIDE, SIDE), (c, c), 4.0) - blob((SIDE, SIDE), (c, c), 2.0)
    korvex_pair.write_pair(tmp_path / "refs", np.stack([ball, ring]).astype(np.float32),
                           headers=[{51: 1}, {51: 2}])
    shifts = [(2, -3), (-1, 2), (3, 1), (0, -2)]
    particles = [np.roll((ball, ring)[k % 2], s, axis=(0, 1)) for k, s in enumerate(shifts)]
    korvex_pair.write_pair(tmp_path / "moved", np.stack(particles).astype(np.float32))
    korvex_pair.write_pair(tmp_path / "orig", (2 * np.stack(particles)).astype(np.float32))
    (tmp_path / "proj").write_text("0000_SINGLE_PARTICLES_ANALYIS\n")
    return tmp_path


FORWARD = ["3", "ONLY_FORWARD", "vol"]
ALIGN = ["4", "REFERENCE_FILE", "refs"]
FILES = ["moved", "orig"]
CASES = {
    "random": (FORWARD + ["RANDOM", "0.01", "4", "YES", "99", "YES", "NO"],
               ["ALIGNMENT_NUMBER", "MODE", "VOLUME_FILE", "PROJECTION_MODE", "THRESHOLD", "N_REFERENCES", "MIRROR",
                "RANDOM_SEED", "ALL_VOLUMES", "MPI"]),
    "asymmetric triangle, MPI": (
        FORWARD + ["ASYMMETRIC_TRIANGLE", "0.01", "5", "4", "NO", "7", "YES", "YES", "3"],
        ["ALIGNMENT_NUMBER", "MODE", "VOLUME_FILE", "PROJECTION_MODE", "THRESHOLD", "POINT_GROUP", "N_REFERENCES",
         "MIRROR", "RANDOM_SEED", "ALL_VOLUMES", "MPI", "MPI_NODES"]),
    "tomography": (FORWARD + ["TOMOGRAPHY", "0.01", "4", "-80,80", "YES", "NO"],
                   ["ALIGNMENT_NUMBER", "MODE", "VOLUME_FILE", "PROJECTION_MODE", "THRESHOLD", "N_REFERENCES",
                    "TOMO_RANGE", "ALL_VOLUMES", "MPI"]),
    "no projection mode": (FORWARD + ["", "0.01", "4", "YES", "NO"],
                           ["ALIGNMENT_NUMBER", "MODE", "VOLUME_FILE", "PROJECTION_MODE", "THRESHOLD", "N_REFERENCES",
                            "ALL_VOLUMES", "MPI"]),
    "both, interactive sampling": (
        ALIGN + ["LOWPASS_FILTER", "0.7", "ALL_REFERENCES", "BOTH", "ROTATION_FIRST", "CCF"] + FILES +
        ["0.2", "0.05", "-180,180", "-180,180", "INTERACTIVE", "8", "0,0.7", "5", "NO", "NO"],
        ["ALIGNMENT_NUMBER", "MODE", "REFERENCE_FILE", "FILTER", "LP_HF_CUTOFF", "REFERENCE_OPTION", "ALIGN_MODE",
         "ORDER", "CORRELATION", "PARTICLES_FILE", "ORIGINAL_FILE", "SHIFT_MAX_ALL", "SHIFT_MAX_ALIGN",
         "ROTATE_RANGE_ALL", "ROTATE_RANGE_ALIGN", "NSAMPLE", "NSAMPLE_VALUE", "RADII", "MAX_ITERATIONS", "RESTART",
         "MPI"]),
    "translational, band-pass": (
        ALIGN + ["BANDPASS_FILTER", "0.1", "0.7", "OWN_REF3D_REFERENCES", "TRANSLATIONAL", "MCF"] + FILES +
        ["0.2", "0.05", "NO", "NO"],
        ["ALIGNMENT_NUMBER", "MODE", "REFERENCE_FILE", "FILTER", "BP_LF_CUTOFF", "BP_HF_CUTOFF", "REFERENCE_OPTION",
         "ALIGN_MODE", "CORRELATION", "PARTICLES_FILE", "ORIGINAL_FILE", "SHIFT_MAX_ALL", "SHIFT_MAX_ALIGN",
         "RESTART", "MPI"]),
    "rotational, cut-off": (
        ALIGN + ["CUT_OFF_HIGH_FREQUENCY", "0.7,0.1", "ALL_REFERENCES", "ROTATIONAL", "CCF"] + FILES +
        ["-180,180", "-180,180", "MEDIUM", "0,0.7", "NO", "NO"],
        ["ALIGNMENT_NUMBER", "MODE", "REFERENCE_FILE", "FILTER", "HP_CUTOFF_DROPOFF", "REFERENCE_OPTION",
         "ALIGN_MODE", "CORRELATION", "PARTICLES_FILE", "ORIGINAL_FILE", "ROTATE_RANGE_ALL", "ROTATE_RANGE_ALIGN",
         "NSAMPLE", "RADII", "RESTART", "MPI"]),
    "brute force, filtering on without a filter": (
        ALIGN + ["ALL_REFERENCES", "BRUTE_FORCE", "3", "CCF"] + FILES + ["0.2", "0.05", "NO", "NO"],
        ["ALIGNMENT_NUMBER", "MODE", "REFERENCE_FILE", "FILTER", "ALIGN_MODE", "ITERATIONS", "CORRELATION",
         "PARTICLES_FILE", "ORIGINAL_FILE", "SHIFT_MAX_ALL", "SHIFT_MAX_ALIGN", "RESTART", "MPI"]),
    "no filter": (
        ALIGN + ["NO_FILTER", "ALL_REFERENCES", "TRANSLATIONAL", "CCF"] + FILES + ["0.2", "0.05", "NO", "YES", "3"],
        ["ALIGNMENT_NUMBER", "MODE", "REFERENCE_FILE", "FILTER", "REFERENCE_OPTION", "ALIGN_MODE", "CORRELATION",
         "PARTICLES_FILE", "ORIGINAL_FILE", "SHIFT_MAX_ALL", "SHIFT_MAX_ALIGN", "RESTART", "MPI", "MPI_NODES"]),
}


@pytest.mark.parametrize("name", list(CASES))
def test_transcripts(work, name):
    answers, codes = CASES[name]
    r = run(work, answers)
    (rec,) = sr.transcript(work, "quorrin")
    assert rec.answers == list(zip(["GUI_MODE", "FILE_PREFIX", "PROJECT_FILE"] + codes, HEAD + answers))
    if name == "no projection mode":
        assert r.status == 1 and "No mode of projection" in r.out, r.out
        assert not (work / "P_mraref_3.hed").exists()
    else:
        assert r.status == 0, r.out


def test_forward_projections_of_every_volume(work):
    (work / "proj").write_text("0000_SINGLE_PARTICLES_ANALYIS\n0390_LAST_NUMBER_ALIGN: 2\n")
    r = run(work, FORWARD + ["TOMOGRAPHY", "-99999", "4", "-60,30", "YES", "NO"])
    assert r.status == 0, r.out
    keys = sr.project_keys(work / "proj")
    assert keys["0410_LAST_REFERENCES"] == "P_mraref_3"
    assert keys["0390_LAST_NUMBER_ALIGN"] == "2"   # a generation leaves the alignment number alone
    refs = korvex_pair.read_pair(work / "P_mraref_3")
    stack = refs.stack().astype(np.float64)
    assert stack.shape == (4 * VOLUMES, SIDE, SIDE)
    heads = refs.headers
    assert [h[51] for h in heads] == [1] * 4 + [2] * 4 + [3] * 4
    np.testing.assert_allclose([h[67] for h in heads[:4]], [-60, -30, 0, 30], atol=1e-4)
    assert all(h[65] == 0 and abs(h[66] - 90) < 1e-4 for h in heads)
    # A ball looks the same from every direction: each projection is the volume summed along z.
    volumes = korvex_pair.read_pair(work / "vol").stack().astype(np.float64).reshape(VOLUMES, SECTIONS, SIDE, SIDE)
    for k in range(stack.shape[0]):
        want = volumes[k // 4].sum(axis=0)
        np.testing.assert_allclose(stack[k], want, atol=0.05 * want.max())


def test_random_directions_follow_the_seed(work):
    angles = []
    for number in ("5", "6"):
        assert run(work, [number, "ONLY_FORWARD", "vol", "RANDOM", "0.01", "6", "NO", "42", "YES", "NO"]).status == 0
        heads = korvex_pair.read_pair(work / ("P_mraref_" + number)).headers
        angles.append([(h[66], h[67]) for h in heads[:6]])
        assert all(0 <= b <= 90 for b, _ in angles[-1])   # without mirror views the upper half
    assert angles[0] == angles[1]


def test_alignment_moves_the_originals_onto_their_references(work):
    r = run(work, ALIGN + ["NO_FILTER", "ALL_REFERENCES", "TRANSLATIONAL", "CCF"] + FILES + ["0.5", "0.05", "NO", "NO"])
    assert r.status == 0, r.out
    keys = sr.project_keys(work / "proj")
    assert (keys["0310_LAST_PARTICLES_ALIGNED"], keys["0320_LAST_PARTICLES_MOVED"]) == ("P_mra_aligned_4", "P_mra_4")
    assert keys["0390_LAST_NUMBER_ALIGN"] == "4"
    refs = korvex_pair.read_pair(work / "refs").stack().astype(np.float64)
    moved = korvex_pair.read_pair(work / "P_mra_4")
    aligned = korvex_pair.read_pair(work / "P_mra_aligned_4")
    assert [h[51] for h in aligned.headers] == [1, 2, 1, 2]
    inner = np.s_[5:-5, 5:-5]   # the edges came in by the shift
    for k, (m, a) in enumerate(zip(moved.stack().astype(np.float64), aligned.stack().astype(np.float64))):
        np.testing.assert_allclose(m[inner], refs[k % 2][inner], atol=1e-3)
        np.testing.assert_allclose(a[inner], 2 * refs[k % 2][inner], atol=2e-3)


@pytest.mark.parametrize("answers, message", [
    (FORWARD[:2] + ["none", "RANDOM", "0.01", "4", "YES", "1", "YES", "NO"], "none"),
    (FORWARD[:2] + ["refs", "RANDOM", "0.01", "4", "YES", "1", "YES", "NO"], "no volume"),
    (FORWARD + ["RANDOM", "0.01", "0", "YES", "1", "YES", "NO"], "Fewer than one reference"),
    (FORWARD + ["TOMOGRAPHY", "0.01", "4", "-80", "YES", "NO"], "TOMO_RANGE"),
    (["4", "REFERENCE_FILE", "small", "NO_FILTER", "ALL_REFERENCES", "TRANSLATIONAL", "CCF"] + FILES +
     ["0.2", "0.05", "NO", "NO"], "differ in size"),
    (["4", "REFERENCE_FILE", "refs", "NO_FILTER", "ALL_REFERENCES", "TRANSLATIONAL", "CCF", "moved", "gone",
      "0.2", "0.05", "NO", "NO"], "gone"),
])
def test_refusals(work, answers, message):
    korvex_pair.write_pair(work / "small", np.zeros((2, 8, 8), np.float32))
    pairs = lambda: sorted(p.name for p in work.iterdir() if p.suffix in (".hed", ".img"))  # noqa: E731
    before = pairs()
    r = run(work, answers)
    assert r.status == 1 and "**ERROR" in r.out and message in r.out, r.out
    assert pairs() == before
    assert "0410" not in (work / "proj").read_text() and "0310" not in (work / "proj").read_text()
