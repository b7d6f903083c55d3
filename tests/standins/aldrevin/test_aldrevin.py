"""The aldrevin stand-in as the reference-preparation page runs it: its answers in the page's order
against the transcript for each centring mode, alignment and mirrors, the stack of each step and
the keys naming them, and its refusals ("**ERROR", exit 1)."""
import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr

ALDREVIN = kxtest.program("zuno", "aldrevin")
HEAD = ["GUI_MODE", "run", "proj"]
# The page's answers after the input with the widgets as built and the shipped defaults.
DEFAULTS = ["1,1", "YES", "ROTATE_SELF", "YES", "10", "NO", "YES", "ROTATION_FIRST", "0", "0.1", "-180,180",
            "0,0.8", "5", "YES", "NO"]
N, SIDE = 4, 32


def run(cwd, answers, name="refs"):
    return sr.typed([ALDREVIN], cwd, ["CORRELATION_PICK"] + HEAD + [name] + list(answers) + ["*"], sr.env())


@pytest.fixture
def work(tmp_path):
    """Four references of 32 x 32: an off-centre bar, each turned by another angle."""
    y, x = np.mgrid[0:SIDE, 0:SIDE] - SIDE // 2
    rng = np.random.default_rng(3)
    refs = []
    for k in range(N):
        a = np.radians(25 * k)
        u, v = x * np.cos(a) + y * np.sin(a), -x * np.sin(a) + y * np.cos(a)
        refs.append(np.exp(-((u - 3) ** 2 / 30 + v ** 2 / 4)) + 0.3 * np.exp(-((u + 6) ** 2 + (v - 4) ** 2) / 6)
                    + 0.02 * rng.normal(size=(SIDE, SIDE)))
    korvex_pair.write_pair(tmp_path / "refs", np.array(refs, dtype=np.float32))
    (tmp_path / "proj").write_text("")
    return tmp_path


def stack(work, name):
    return korvex_pair.read_pair(work / name).stack()


def test_the_page_defaults_run_every_step_and_name_each_stack(work):
    r = run(work, DEFAULTS)
    assert r.status == 0, r.out
    t = sr.transcript(work, "aldrevin")[-1]
    assert [a for _, a in t.answers] == ["CORRELATION_PICK"] + HEAD + ["refs"] + DEFAULTS
    keys = sr.project_keys(work / "proj")
    assert keys == {"0255_PICK_REFERENCE_CENTRED": "run_ref_cent", "0258_PICK_REFERENCE_ALIGNED": "run_ref_ali",
                    "0259_PICK_REFERENCE_ROTSYMM": "run_ref_symm", "0260_PICK_REFERENCE_PREPARED": "run_ref_symm"}
    # Normalised after centring: average 0, sigma 10.
    norm = stack(work, "run_ref_norm")
    assert norm.shape == (N, SIDE, SIDE)
    np.testing.assert_allclose(norm.reshape(N, -1).mean(axis=1), 0, atol=1e-4)
    np.testing.assert_allclose(norm.reshape(N, -1).std(axis=1), 10, rtol=1e-4)
    # Aligned to the first: each turned image matches the first better than before.
    aligned = stack(work, "run_ref_ali")
    for k in range(1, N):
        before = np.corrcoef(norm[0].ravel(), norm[k].ravel())[0, 1]
        after = np.corrcoef(aligned[0].ravel(), aligned[k].ravel())[0, 1]
        assert after > max(before, 0.8), (k, before, after)
    # The rotational average: the same on every ring about the centre.
    sym = stack(work, "run_ref_symm")
    c = SIDE // 2
    assert sym[1, c, c + 5] == pytest.approx(sym[1, c + 5, c]) == pytest.approx(sym[1, c - 3, c - 4])


@pytest.mark.parametrize("centring, answers, codes", [
    (["TOTAL_SUM", "0.2", "LOWPASS", "0.2", "5"], ["YES", "ROTATION_FIRST", "0", "-180,180", "0,0.8", "5"],
     ["MODE_CENTRING", "MAXSHIFT_CENTRING", "FILTER_CENTRING", "LOWPASS_CENTRING", "N_ITER_CENTRING"]),
    (["TOTAL_SUM", "0.2", "NO_FILTER", "5"], ["YES", "ROTATION_FIRST", "0", "-180,180", "0,0.8", "5"],
     ["MODE_CENTRING", "MAXSHIFT_CENTRING", "FILTER_CENTRING", "N_ITER_CENTRING"]),
    (["SELF", "0.2", "5"], ["YES", "ROTATION_FIRST", "0", "-180,180", "0,0.8", "5"],
     ["MODE_CENTRING", "MAXSHIFT_CENTRING", "N_ITER_CENTRING"]),
    # Mass centring: no threshold of the alignment, its largest shift asked.
    (["MASS", "0"], ["YES", "ROTATION_FIRST", "0.1", "-180,180", "0,0.8", "5"], ["MODE_CENTRING", "THRESHOLD_CENTRING"]),
])
def test_each_centring_mode_asks_its_own_rows(work, centring, answers, codes):
    typed = ["0.8,0.05", "YES"] + centring + ["NO", "NO"] + answers + ["NO", "NO"]
    r = run(work, typed)
    assert r.status == 0, r.out
    t = sr.transcript(work, "aldrevin")[-1]
    assert [c for c, _ in t.answers][7:7 + len(codes)] == codes
    assert [a for _, a in t.answers][5:] == typed
    want_align = ["MODE_ROT_TRANS", "SHIFT_MAX_ALIGN" if centring[0] == "MASS" else "THRESHOLD_ALIGN"]
    align_at = [c for c, _ in t.answers].index("ALIGN")
    assert [c for c, _ in t.answers][align_at + 1:align_at + 3] == want_align
    keys = sr.project_keys(work / "proj")
    assert keys["0260_PICK_REFERENCE_PREPARED"] == keys["0258_PICK_REFERENCE_ALIGNED"]


def test_mirrors_are_appended_and_take_the_place_of_the_symmetrisation(work):
    typed = ["0.9,0.05", "NO", "NO", "YES", "MIRROR_AND_REFERENCES", "ROTATION_FIRST", "0", "0.1", "-180,180",
             "0,0.8", "3", "NO"]
    r = run(work, typed)
    assert r.status == 0, r.out
    t = sr.transcript(work, "aldrevin")[-1]
    assert "ROTATIONAL" not in [c for c, _ in t.answers]
    keys = sr.project_keys(work / "proj")
    assert "0255_PICK_REFERENCE_CENTRED" not in keys and "0259_PICK_REFERENCE_ROTSYMM" not in keys
    masked, mirrored = stack(work, "run_ref_mask"), stack(work, keys["0257_PICK_REFERENCE_MIRROR"])
    assert mirrored.shape == (2 * N, SIDE, SIDE)
    np.testing.assert_array_equal(mirrored[:N], masked)
    np.testing.assert_array_equal(mirrored[N:], masked[:, ::-1, :])
    assert len(stack(work, keys["0260_PICK_REFERENCE_PREPARED"])) == 2 * N


def test_without_a_step_the_masked_references_are_the_prepared_ones(work):
    r = run(work, ["0.5,0", "NO", "NO", "NO", "NO_ALIGNMENT", "NO", "NO"])
    assert r.status == 0, r.out
    keys = sr.project_keys(work / "proj")
    assert keys == {"0260_PICK_REFERENCE_PREPARED": "run_ref_mask"}
    masked, refs = stack(work, "run_ref_mask"), stack(work, "refs")
    # Inside the mask the references are kept, the corners are cut off.
    np.testing.assert_allclose(masked[:, 16, 16], refs[:, 16, 16], rtol=1e-5)
    assert np.abs(masked[:, 0, :] - refs[:, 0, :]).max() > 0.01


@pytest.mark.parametrize("level", [0.0, 100.0])
def test_centring_brings_the_densities_above_the_background_to_the_centre(tmp_path, level):
    """A blob off the centre, on a flat level of 0 or of 100: centred, the centre of mass of its
    densities above the level lies on the centre (the mask's zeros are no background)."""
    side = 64
    y, x = np.mgrid[0:side, 0:side]
    ref = level + 50 * np.exp(-((x - 35) ** 2 + (y - 30) ** 2) / 18.0)
    korvex_pair.write_pair(tmp_path / "blob", ref[None].astype(np.float32))
    (tmp_path / "proj").write_text("")
    r = run(tmp_path, ["0.5,0.05", "YES", "MASS", "0", "NO", "NO", "NO_ALIGNMENT", "NO", "NO"], name="blob")
    assert r.status == 0, r.out
    out = stack(tmp_path, sr.project_keys(tmp_path / "proj")["0255_PICK_REFERENCE_CENTRED"])[0]
    above = np.clip(out - level - 1.0, 0, None)
    cy, cx = (above * y).sum() / above.sum(), (above * x).sum() / above.sum()
    assert (cx, cy) == (pytest.approx(side // 2, abs=0.25), pytest.approx(side // 2, abs=0.25))


@pytest.mark.parametrize("name, answers, message", [
    ("missing", ["1,1", "NO", "NO", "NO", "NO_ALIGNMENT", "NO", "NO"], "missing"),
    ("refs", ["0,0.05", "NO", "NO", "NO", "NO_ALIGNMENT", "NO", "NO"], "radius"),
    ("refs", ["1,1", "YES", "SIDEWAYS", "NO", "NO", "NO_ALIGNMENT", "NO", "NO"], "TOTAL_SUM, SELF"),
    ("refs", ["1,1", "NO", "NO", "NO", "ALWAYS", "ROTATION_FIRST", "0", "0.1", "-180,180", "0,0.8", "5", "NO", "NO"],
     "NO_ALIGNMENT"),
])
def test_refusals(work, name, answers, message):
    r = run(work, answers, name)
    assert r.status == 1 and "**ERROR" in r.out and message in r.out, r.out
    assert "0260_PICK_REFERENCE_PREPARED" not in sr.project_keys(work / "proj")
