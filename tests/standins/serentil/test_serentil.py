"""The serentil stand-in as the movie-alignment page runs it: its transcript against the page's
answer lists (alignment lists of 16 to 23 lines, summing lists), the aligned frames, spectra and
sums read back and checked against numpy, the header words it carries over, its refusals
("**ERROR", exit 1, nothing written) and its defaults file."""
from pathlib import Path

import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr

SERENTIL = kxtest.program("zuno", "serentil")
HEAD = [("GUI_MODE", "GUI_MODE"), ("FILE_PREFIX", "run"), ("PROJECT_FILE", "proj")]
FRAMES = 10                      # frames per movie of the fixture
ALIGN_KEYS = ("0080_MICROGRAPH_MOVIE_ALIGNED", "0102_MICROGRAPH_MOVIE_INPUT_PSPECTRUM",
              "0103_MICROGRAPH_MOVIE_ALIGNED_PSPECTRUM")
SUM_KEYS = ("0100_MICROGRAPH_MOVIE_SUMS", "0104_MICROGRAPH_MOVIE_SUMS_PSPECTRUM")


def run(cwd, answers, env=None):
    typed = [a for _, a in HEAD] + list(answers) + ["*"]
    return sr.typed([SERENTIL], cwd, typed, env or sr.env())


def stack(pair):
    return korvex_pair.read_pair(pair).stack().astype(np.float64)


def headers(pair):
    return korvex_pair.read_pair(pair).headers


@pytest.fixture
def work(tmp_path):
    """Three movies of ten 8 x 12 frames (PUPSIZE 40, PLOWSIZE 30 in every record), a file of
    single images and one of complex frames."""
    rng = np.random.default_rng(3)
    movies = (rng.normal(size=(3 * FRAMES, 8, 12)) * 2 + 5).astype(np.float32)
    korvex_pair.write_pair(tmp_path / "movies", movies, headers={"NUMFRAME": FRAMES, "PUPSIZE": 40, "PLOWSIZE": 30})
    korvex_pair.write_pair(tmp_path / "singles", movies[:4], headers={"NUMFRAME": 1})
    return tmp_path


def align_answers(movies="movies", norm="NO_NORMALISATION", resize="0", bandpass=True, spectra=None,
                  parallel=False):
    """The page's alignment list after the head, and the question codes it answers. spectra: None
    (off) or the DO_FILTER_SPECTRUM word."""
    a = [("MOVIES", movies), ("ALIGN", "YES"), ("NORMALISATION", norm), ("RESIZE", resize), ("MAX_SHIFT", "40")]
    a += [("FILTER", "BANDPASS"), ("LF_CUT", "0.05"), ("HF_CUT", "0.4")] if bandpass else [("FILTER", "NO_FILTER")]
    a += [("ITERATIONS", "5"), ("OVER_CORRECTION", "0.3"), ("DELTA_THRESHOLD", "0.1")]
    if spectra is None:
        a += [("ALIGN_SPECTRA", "NO")]
    else:
        a += [("ALIGN_SPECTRA", "YES"), ("ALIGN_SPECTRA_FILTER", spectra)]
        if spectra == "YES":
            a += [("ALIGN_SPECTRA_BAND1", "0.02"), ("ALIGN_SPECTRA_BAND2", "0.02"), ("ALIGN_SPECTRA_BAND3", "0.7")]
    a += [("SUM", "NO")]
    a += [("PARALLEL", "YES"), ("NODES", "3")] if parallel else [("PARALLEL", "NO")]
    return a


def sum_answers(movies="movies", frames="0", spectra=None):
    a = [("MOVIES", movies), ("ALIGN", "NO"), ("NORMALISATION", "NO_NORMALISATION"), ("SUM", "YES"),
         ("SUM_FRAMES", frames)]
    if spectra is None:
        a += [("SUM_SPECTRA", "NO")]
    else:
        a += [("SUM_SPECTRA", "YES"), ("SUM_SPECTRA_FILTER", spectra)]
        if spectra == "YES":
            a += [("SUM_SPECTRA_BAND1", "0.02"), ("SUM_SPECTRA_BAND2", "0.02"), ("SUM_SPECTRA_BAND3", "0.7")]
    return a


ALIGN_LISTS = {
    "shortest": (dict(bandpass=False), 16),
    "zero float, resize 4": (dict(norm="ZERO_FLOAT", resize="4"), 18),
    "norm variance, no filter": (dict(norm="NORM_VARIANCE", bandpass=False), 16),
    "spectra filtered": (dict(spectra="YES"), 22),
    "spectra NO": (dict(spectra="NO"), 19),
    "spectra no": (dict(spectra="no"), 19),
    "spectra yes": (dict(spectra="yes"), 19),
    "longest": (dict(spectra="YES", parallel=True), 23),
}


@pytest.mark.parametrize("name", ALIGN_LISTS)
def test_alignment_lists_against_the_transcript(work, name):
    options, lines = ALIGN_LISTS[name]
    answers = align_answers(**options)
    assert len(HEAD) + len(answers) + 1 == lines
    before = {p.name: p.read_bytes() for p in work.iterdir() if p.suffix in (".hed", ".img")}
    r = run(work, [a for _, a in answers])
    assert r.status == 0, r.out
    assert "**ERROR" not in r.out
    (rec,) = sr.transcript(work, "serentil")
    assert rec.answers == HEAD + answers
    assert rec.end == ("EXIT", 0)
    spectra = options.get("spectra") is not None
    assert sorted(sr.project_keys(work / "proj")) == sorted(ALIGN_KEYS if spectra else ALIGN_KEYS[:1])
    assert {p: (work / p).read_bytes() for p in before} == before


@pytest.mark.parametrize("frames,spectra,lines", [("0", None, 10), ("2,9", None, 10), ("2,9", "YES", 14),
                                                  ("0", "NO", 11)])
def test_summing_lists_against_the_transcript(work, frames, spectra, lines):
    answers = sum_answers(frames=frames, spectra=spectra)
    assert len(HEAD) + len(answers) + 1 == lines
    r = run(work, [a for _, a in answers])
    assert r.status == 0, r.out
    (rec,) = sr.transcript(work, "serentil")
    assert rec.answers == HEAD + answers
    assert sorted(sr.project_keys(work / "proj")) == sorted(SUM_KEYS if spectra else SUM_KEYS[:1])


def power(image):
    return np.abs(np.fft.fftshift(np.fft.fft2(image))) ** 2 / image.size


@pytest.mark.parametrize("norm", ["NO_NORMALISATION", "ZERO_FLOAT", "NORM_VARIANCE"])
def test_aligned_frames_and_spectra_of_a_test_run(work, norm):
    movies = stack(work / "movies")
    r = run(work, [a for _, a in align_answers(movies="movies,11,20", norm=norm, spectra="YES")])
    assert r.status == 0, r.out
    keys = sr.project_keys(work / "proj")
    assert keys["0080_MICROGRAPH_MOVIE_ALIGNED"] == "run_movie_aligned"
    frames = movies[10:20]
    if norm != "NO_NORMALISATION":
        frames = frames - frames.mean(axis=(1, 2), keepdims=True)
    if norm == "NORM_VARIANCE":
        frames = frames / frames.std(axis=(1, 2), keepdims=True) * np.sqrt(10)
    aligned = stack(work / "run_movie_aligned")
    assert aligned.shape == (10, 8, 12)          # movie 2 from image 1 on
    np.testing.assert_allclose(aligned[0], frames[0], rtol=1e-5, atol=1e-5)   # the reference stays
    for h in headers(work / "run_movie_aligned"):
        assert (h["NUMFRAME"], h["PUPSIZE"], h["PLOWSIZE"]) == (FRAMES, 40, 30)
    inp = stack(work / keys["0102_MICROGRAPH_MOVIE_INPUT_PSPECTRUM"])
    alg = stack(work / keys["0103_MICROGRAPH_MOVIE_ALIGNED_PSPECTRUM"])
    assert inp.shape == alg.shape == (1, 8, 12)   # one spectrum per movie
    np.testing.assert_allclose(inp[0], power(frames.sum(axis=0)), rtol=1e-4, atol=1e-3)
    np.testing.assert_allclose(alg[0], power(aligned.sum(axis=0)), rtol=1e-4, atol=1e-3)
    assert headers(work / "run_movie_input_pspectrum")[0]["PUPSIZE"] == 40


@pytest.mark.parametrize("frames,first,last", [("0", 1, 10), ("2,9", 2, 9), ("4,4", 4, 4)])
def test_sums_of_the_chosen_frames(work, frames, first, last):
    movies = stack(work / "movies").reshape(3, FRAMES, 8, 12)
    r = run(work, [a for _, a in sum_answers(movies="movies", frames=frames, spectra="NO")])
    assert r.status == 0, r.out
    sums = stack(work / "run_movie_sums")
    want = movies[:, first - 1:last].sum(axis=1)
    np.testing.assert_allclose(sums, want, rtol=1e-5, atol=1e-4)
    for h in headers(work / "run_movie_sums"):
        assert (h["NUMFRAME"], h["PUPSIZE"], h["PLOWSIZE"]) == (1, 40, 30)
    sp = stack(work / "run_movie_sums_pspectrum")
    np.testing.assert_allclose(sp, [power(s) for s in want], rtol=1e-4, atol=1e-2)


def test_alignment_and_summing_in_one_run_sum_the_aligned_frames(work):
    movies = stack(work / "movies")
    answers = align_answers(movies="movies,11,30")
    answers[answers.index(("SUM", "NO"))] = ("SUM", "YES")
    i = answers.index(("SUM", "YES")) + 1
    answers[i:i] = [("SUM_FRAMES", "2,9"), ("SUM_SPECTRA", "NO")]
    r = run(work, [a for _, a in answers])
    assert r.status == 0, r.out
    (rec,) = sr.transcript(work, "serentil")
    assert rec.answers == HEAD + answers
    aligned = stack(work / "run_movie_aligned")
    np.testing.assert_allclose(aligned[[0, FRAMES]], movies[[10, 10 + FRAMES]], rtol=1e-5, atol=1e-5)
    np.testing.assert_allclose(stack(work / "run_movie_sums"), aligned.reshape(2, FRAMES, 8, 12)[:, 1:9].sum(axis=1),
                               rtol=1e-5, atol=1e-4)


def test_a_summing_test_run_on_the_aligned_file(work):
    assert run(work, [a for _, a in align_answers()]).status == 0
    aligned = stack(work / "run_movie_aligned").reshape(3, FRAMES, 8, 12)
    r = run(work, [a for _, a in sum_answers(movies="run_movie_aligned,21,30")])
    assert r.status == 0, r.out
    np.testing.assert_allclose(stack(work / "run_movie_sums"), aligned[2:].sum(axis=1), rtol=1e-5, atol=1e-4)


@pytest.mark.parametrize("answers,message", [
    (align_answers(movies="missing"), "missing"),
    (align_answers(movies="movies,21,40"), "outside"),
    (align_answers(movies="movies,0,10"), "outside"),
    (align_answers(movies="movies,5,14"), "not whole movies"),
    (align_answers(movies="singles"), "holds no movies"),
    (sum_answers(movies="singles"), "holds no movies"),
    (sum_answers(frames="9,2"), "lies above the last"),
    (sum_answers(frames="0,11"), "outside the 10 frames"),
    (sum_answers(frames="two"), "not given as 0 or first,last"),
    (align_answers(norm="SOMETIMES"), "Unknown normalisation"),
    ([("MOVIES", "movies"), ("ALIGN", "NO"), ("NORMALISATION", "NO_NORMALISATION"), ("SUM", "NO")],
     "Neither alignment nor summing"),
])
def test_refusals_write_nothing(work, answers, message):
    before = sorted(p.name for p in work.iterdir())
    r = run(work, [a for _, a in answers])
    assert r.status == 1, r.out
    assert "**ERROR" in r.out and message in r.out
    assert not (work / "proj").exists()
    assert sorted(p.name for p in work.iterdir() if not p.name.startswith((".", "_"))) == \
        [n for n in before if not n.startswith((".", "_"))]


def test_control_file_error_and_exit_status(work):
    answers = [a for _, a in align_answers()]
    sr.control(work, "serentil", "ERROR: text")
    r = run(work, answers)
    assert r.status == 1 and "**ERROR: text" in r.out
    assert not (work / "proj").exists()
    sr.control(work, "serentil", "EXIT: 3")
    r = run(work, answers)
    assert r.status == 3
    assert "0080_MICROGRAPH_MOVIE_ALIGNED" in sr.project_keys(work / "proj")


def test_installed_defaults_file_holds_the_sixteen_keys():
    text = (kxtest.ROOT / "zuno" / "serentil.auto").read_text()
    lines = [l for l in text.splitlines() if not l.startswith("!")]
    assert all("!" in l for l in lines)
    entries = dict(l.split("!")[0].strip().split(": ") for l in lines)
    assert entries == {
        "COARSE_SIZE": "1024", "LF_CUT": "0.05", "HF_CUT_BP": "0.4", "SHIFT_MAX_ALIGN": "40",
        "MAX_ITERATION_REF_LOOP": "5", "OVER_CORRECT": "0.3", "DELTA_THRESHOLD": "0.1", "MOVIE_SUM_FIRST": "2",
        "MOVIE_SUM_LAST_SUBTRACT": "1", "DO_SPECTRUM": "YES", "DO_FILTER_SPECTRUM": "YES",
        "BANDPASS1_SPECTRUM": "0.02", "BANDPASS2_SPECTRUM": "0.02", "BANDPASS3_SPECTRUM": "0.7",
        "DISPLAY_MIN_SPECTRUM": "-0.05", "DISPLAY_MAX_SPECTRUM": "0.1"}


def test_aligned_frames_sums_and_spectra_carry_the_microscope_values(tmp_path):
    import microscope_words as mw
    frames = (np.random.default_rng(4).normal(size=(2 * FRAMES, 8, 12)) + 5).astype(np.float32)
    korvex_pair.write_pair(tmp_path / "movies", frames, headers=mw.headers(2 * FRAMES, extra={"NUMFRAME": FRAMES}))
    # the frames of the second movie alone
    r = run(tmp_path, [a for _, a in align_answers(movies="movies,%d,%d" % (FRAMES + 1, 2 * FRAMES), spectra="NO")])
    assert r.status == 0, r.out
    prefix = dict(HEAD)["FILE_PREFIX"]
    mw.check(tmp_path / (prefix + "_movie_aligned"), list(range(FRAMES + 1, 2 * FRAMES + 1)))
    for spectra in ("_movie_input_pspectrum", "_movie_aligned_pspectrum"):
        mw.check(tmp_path / (prefix + spectra), [FRAMES + 1])
    r = run(tmp_path, [a for _, a in sum_answers(spectra="NO")])
    assert r.status == 0, r.out
    mw.check(tmp_path / (prefix + "_movie_sums"), [1, FRAMES + 1])
    mw.check(tmp_path / (prefix + "_movie_sums_pspectrum"), [1, FRAMES + 1])


def test_alignment_undoes_a_known_drift(tmp_path):
    """A movie of ten frames of one texture drifting by (0.5, 0.25) pixels a frame, with noise: the
    shifts found move every frame back onto the first within half a pixel, and the sum of the
    aligned frames matches the texture better than the sum of the raw ones."""
    rng = np.random.default_rng(8)
    n = 64
    x, y = np.mgrid[0:n, 0:n]
    model = sum(np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * s ** 2))
                for cx, cy, s in zip(rng.uniform(8, 56, 30), rng.uniform(8, 56, 30), rng.uniform(1.5, 4, 30)))
    fx, fy = np.meshgrid(np.fft.fftfreq(n), np.fft.fftfreq(n), indexing="ij")
    drift = [(0.5 * k, 0.25 * k) for k in range(FRAMES)]
    frames = [np.fft.ifft2(np.fft.fft2(model) * np.exp(-2j * np.pi * (fx * dx + fy * dy))).real
              + rng.normal(0, 0.2, (n, n)) for dx, dy in drift]
    korvex_pair.write_pair(tmp_path / "movies", np.stack(frames).astype(np.float32), headers={"NUMFRAME": FRAMES})
    r = run(tmp_path, [a for _, a in align_answers(movies="movies", bandpass=False)])
    assert r.status == 0, r.out

    def match(image):
        return np.corrcoef(image.ravel(), model.ravel())[0, 1]
    aligned = stack(tmp_path / "run_movie_aligned").sum(axis=0)
    raw = np.sum(frames, axis=0)
    assert match(aligned) > match(raw) + 0.02, (match(aligned), match(raw))
    assert match(aligned) > 0.97
    found = {}
    for line in r.out.splitlines():
        words = line.split()
        if len(words) == 7 and words[0] == "Movie" and words[4] == "shift":
            found[int(words[3])] = (float(words[5]), float(words[6]))
    assert sorted(found) == list(range(1, FRAMES + 1)), r.out
    for k, (dx, dy) in enumerate(drift, 1):
        assert abs(found[k][0] + dx) <= 0.5 and abs(found[k][1] + dy) <= 0.5, (k, found[k], (dx, dy))
