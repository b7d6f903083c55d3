"""The dovrance stand-in as the micrograph-preparation page runs it: the answer lists of the page
against its transcript, the prepared pair checked against numpy (block means, patches row by row,
inversion, the final resize, a range of locations, NUMFRAME), and its refusals ("**ERROR", exit 1,
nothing written)."""
import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr

DOVRANCE = kxtest.program("zuno", "dovrance")
HEAD = [("GUI_MODE", "GUI_MODE"), ("FILE_PREFIX", "run"), ("PROJECT_FILE", "proj")]
KEY = "0110_MICROGRAPH_PREPARED"


def run(cwd, answers):
    typed = [a for _, a in HEAD] + list(answers) + ["*"]
    return sr.typed([DOVRANCE], cwd, typed, sr.env())


def stack(pair):
    return korvex_pair.read_pair(pair).stack().astype(np.float64)


def binned(a, f):
    l, p = a.shape[0] // f * f, a.shape[1] // f * f
    return a[:l, :p].reshape(l // f, f, p // f, f).mean(axis=(1, 3))


@pytest.fixture
def work(tmp_path):
    """Five 40 x 36 micrographs (movie sums of 7 frames) of distinct noise."""
    rng = np.random.default_rng(3)
    mics = rng.normal(size=(5, 40, 36)).astype(np.float32) + np.arange(5, dtype=np.float32)[:, None, None]
    korvex_pair.write_pair(tmp_path / "mics", mics, headers={74: 7, 75: 40, 76: 20, 77: 12, 78: 0})
    return tmp_path


# The page's answer lists after the head (its closing "*" added by run) and the codes they answer.
LISTS = {
    "nothing set": (["mics,1,1", "NO", "1", "0", "NO", "NO", "1", "NO"],
                    ["MICROGRAPHS", "KEEP_INTERMEDIATE", "COARSE_FIRST", "PATCH_SIZE", "BANDPASS", "INVERT",
                     "COARSE_FINAL", "PARALLEL"]),
    "filter and outliers": (["mics", "NO", "2", "0", "YES", "0.1", "0.05", "0.5", "10", "YES", "5", "YES", "1", "NO"],
                            ["MICROGRAPHS", "KEEP_INTERMEDIATE", "COARSE_FIRST", "PATCH_SIZE", "BANDPASS",
                             "BANDPASS_LF_CUT", "BANDPASS_LF_REMAINING", "BANDPASS_HF_CUT", "SIGMA_NEW",
                             "REMOVE_OUTLIERS", "OUTLIER_SIGMA", "INVERT", "COARSE_FINAL", "PARALLEL"]),
    "filter without outliers, MPI": (["mics,3,5", "NO", "1", "16", "YES", "0.1", "0.05", "0.5", "10", "NO", "NO", "2",
                                      "YES", "3"],
                                     ["MICROGRAPHS", "KEEP_INTERMEDIATE", "COARSE_FIRST", "PATCH_SIZE", "BANDPASS",
                                      "BANDPASS_LF_CUT", "BANDPASS_LF_REMAINING", "BANDPASS_HF_CUT", "SIGMA_NEW",
                                      "REMOVE_OUTLIERS", "INVERT", "COARSE_FINAL", "PARALLEL", "MPI_NODES"]),
}


@pytest.mark.parametrize("name", LISTS)
def test_answer_lists_of_the_page(work, name):
    answers, codes = LISTS[name]
    before = {p: (work / p).read_bytes() for p in ("mics.hed", "mics.img")}
    r = run(work, answers)
    assert r.status == 0, r.out
    assert "**ERROR" not in r.out
    (rec,) = sr.transcript(work, "dovrance")
    assert rec.answers == HEAD + list(zip(codes, answers))
    assert rec.end == ("EXIT", 0)
    assert sr.project_keys(work / "proj") == {KEY: "run_prepared"}
    assert {p: (work / p).read_bytes() for p in before} == before


@pytest.mark.parametrize("micrographs,coarse,patch,invert,final", [
    ("mics", 1, 0, "NO", 1),          # the micrographs as they are
    ("mics,2,4", 2, 0, "YES", 1),     # a range, binned and inverted
    ("mics.hed,5,5", 1, 12, "NO", 3),  # patches of 12 (3 x 3 of them), each binned by 3
    ("mics,1,2", 3, 6, "YES", 2),     # binned to 13 x 12, patches of 6 (2 x 2), inverted, binned by 2
])
def test_prepared_pair_against_numpy(work, micrographs, coarse, patch, invert, final):
    mics = stack(work / "mics")
    r = run(work, [micrographs, "NO", str(coarse), str(patch), "NO", invert, str(final), "NO"])
    assert r.status == 0, r.out
    parts = micrographs.split(",")
    first, last = (int(parts[1]), int(parts[2])) if len(parts) == 3 else (1, 5)
    want = []
    for m in mics[first - 1:last]:
        b = binned(m, coarse)
        pieces = [b]
        if patch:
            pieces = [b[i * patch:(i + 1) * patch, j * patch:(j + 1) * patch]
                      for i in range(b.shape[0] // patch) for j in range(b.shape[1] // patch)]
        want += [binned(-p if invert == "YES" else p, final) for p in pieces]
    got = korvex_pair.read_pair(work / "run_prepared")
    np.testing.assert_allclose(got.stack(), np.stack(want), rtol=1e-5, atol=1e-5)
    # NUMFRAME of the input in every location, the record's counts and sizes as written; the
    # particle sizes and edge limits in pixels of the prepared images (an unset one stays 0)
    assert all(h[74] == 7 for h in got.headers)
    shrink = coarse * final
    assert all((h[75], h[76], h[77], h[78]) == (40 // shrink, 20 // shrink, max(1, 12 // shrink), 0)
               for h in got.headers)
    assert got.headers[0][2] == len(want) - 1


@pytest.mark.parametrize("answers,message", [
    (["missing", "NO", "1", "0", "NO", "NO", "1", "NO"], "missing"),
    (["mics,4,6", "NO", "1", "0", "NO", "NO", "1", "NO"], "outside 1 to 5"),
    (["mics,3,2", "NO", "1", "0", "NO", "NO", "1", "NO"], "outside 1 to 5"),
    (["mics,0,2", "NO", "1", "0", "NO", "NO", "1", "NO"], "outside 1 to 5"),
    (["mics", "NO", "2", "19", "NO", "NO", "1", "NO"], "patch size 19 is larger"),
    (["mics", "NO", "0", "0", "NO", "NO", "1", "NO"], "below 1"),
    (["mics", "NO", "1", "0", "NO", "NO", "0", "NO"], "below 1"),
    (["mics", "NO", "50", "0", "NO", "NO", "1", "NO"], "leaves nothing"),
    (["mics", "NO", "1", "10", "NO", "NO", "11", "NO"], "final resize factor 11"),
    (["mics", "NO", "1", "0", "YES", "0.1", "x", "0.5", "10", "NO", "NO", "1", "NO"], "not a number"),
    (["mics", "MAYBE", "1", "0", "NO", "NO", "1", "NO"], "YES or NO"),
])
def test_refusals_write_nothing(work, answers, message):
    r = run(work, answers)
    assert r.status == 1, r.out
    assert "**ERROR" in r.out and message in r.out
    assert not (work / "run_prepared.hed").exists() and not (work / "run_prepared.img").exists()
    assert KEY not in (sr.project_keys(work / "proj") if (work / "proj").exists() else {})


def test_output_never_overwrites_the_input(work):
    mics = stack(work / "mics")
    korvex_pair.write_pair(work / "run_prepared", mics.astype(np.float32))
    before = (work / "run_prepared.img").read_bytes()
    r = run(work, ["run_prepared", "NO", "1", "0", "NO", "YES", "1", "NO"])
    assert r.status == 1 and "would overwrite the input" in r.out
    assert (work / "run_prepared.img").read_bytes() == before


def test_patches_carry_their_micrographs_microscope_values_and_the_binned_pixel_size(tmp_path):
    import microscope_words as mw
    mics = np.random.default_rng(5).normal(size=(3, 32, 32)).astype(np.float32)
    korvex_pair.write_pair(tmp_path / "mics", mics, headers=mw.headers(3, extra={74: 1}))
    # micrographs 2 and 3, binned by 2, cut into 8 x 8 patches (4 a micrograph), none binned again
    r = run(tmp_path, ["mics,2,3", "NO", "2", "8", "NO", "NO", "1", "NO"])
    assert r.status == 0, r.out
    mw.check(tmp_path / "run_prepared", [2] * 4 + [3] * 4, scale=2.0)
    assert korvex_pair.read_pair(tmp_path / "run_prepared").headers[0][123] == 3.0
