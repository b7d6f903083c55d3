"""The varnick stand-in as the CTF-correction page runs it: the answers of every mode against its
transcript, the defocus it finds and writes into the headers, the half-half, phase-flipped and
final micrographs it leaves, and its refusals ("**ERROR", exit 1)."""
import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr

VARNICK = kxtest.program("zuno", "varnick")
HEAD = [("GUI_MODE", "GUI_MODE"), ("FILE_PREFIX", "run"), ("PROJECT_FILE", "proj")]
SEARCH = [("RADII", "0.1,0.8"), ("DEFOCUS_RANGE", "5000,50000"), ("DEFOCUS_STEP", "500"), ("ASTIGMATISM", "0"),
          ("ENVELOPE_HALFWIDTH", "0.64")]
MICROSCOPE = {101: 300000.0, 102: 2.7, 103: 3.5, 123: 5.0, 124: 30.0}
PICKING = {75: 40, 76: 20, 77: 12, 78: 6}      # particle sizes and edge limits, in pixels
DEFOCI = [12000, 18000, 24000, 30000, 36000, 42000]
N = 32


def lam(volts=300000.0):
    return 12.2643 / np.sqrt(volts * (1 + 0.97845e-6 * volts))


def rings(df):
    """The CTF squared of a defocus on an N x N spectrum, origin at N/2."""
    f = (np.arange(N) - N // 2) / N
    s2 = (f[:, None] ** 2 + f[None, :] ** 2) / MICROSCOPE[123] ** 2
    lm = lam()
    chi = np.pi * lm * df * s2 - 0.5 * np.pi * MICROSCOPE[102] * 1e7 * lm ** 3 * s2 ** 2
    return np.sin(chi) ** 2


@pytest.fixture
def work(tmp_path):
    """Six amplitude images of known defocus, their micrographs, a movie of 2 x 40 frames with its
    sums, class averages of the first two and a classification of the six micrographs."""
    rng = np.random.default_rng(5)
    amps = np.stack([rings(df) + 0.05 * rng.normal(size=(N, N)) for df in DEFOCI]).astype(np.float32)
    korvex_pair.write_pair(tmp_path / "amps", amps, headers=MICROSCOPE)
    korvex_pair.write_pair(tmp_path / "mics", rng.normal(size=(6, N, N)).astype(np.float32),
                           headers={**MICROSCOPE, **PICKING})
    korvex_pair.write_pair(tmp_path / "movie", rng.normal(size=(80, N, N)).astype(np.float32),
                           headers={**MICROSCOPE, 74: 40})
    korvex_pair.write_pair(tmp_path / "movie_amps", amps[:2], headers=MICROSCOPE)
    korvex_pair.write_pair(tmp_path / "sums", rng.normal(size=(2, N, N)).astype(np.float32), headers=MICROSCOPE)
    korvex_pair.write_pair(tmp_path / "classes", amps[:2], headers=MICROSCOPE)
    (tmp_path / "classes.cls").write_text("".join(f" {1 + k % 2} {k + 1}\n" for k in range(6)))
    (tmp_path / "proj").write_text("0100_MICROGRAPH_MOVIE_SUMS: sums\n")
    return tmp_path


def run(cwd, answers, star=True):
    return sr.typed([VARNICK], cwd, [a for _, a in answers] + (["*"] if star else []), sr.env())


def with_head(before, after):
    return before + HEAD + after


# Each run as the page types it (the head follows the mode and the two kinds), and the keys left.
RUNS = {
    "find": (with_head([("MODE", "FIND_CTF"), ("AMPLITUDE_KIND", "AMPLITUDES"),
                        ("MICROGRAPH_KIND", "INDIVIDUAL_MICROGRAPHS")],
                       [("AMPLITUDE_FILE", "amps"), ("LOW_FREQ_CUT", "0.03"), ("MICROGRAPH_FILE", "mics")] + SEARCH +
                       [("PARALLEL", "NO")]), {"0214_CTF_CORRECT_HALF_HALF"}),
    "find with classes": (with_head([("MODE", "FIND_CTF"), ("AMPLITUDE_KIND", "CLASS_AVERAGES"),
                                     ("MICROGRAPH_KIND", "INDIVIDUAL_MICROGRAPHS")],
                                    [("AMPLITUDE_FILE", "classes"), ("CLS_FILE", "classes.hed"),
                                     ("LOW_FREQ_CUT", "0.03"), ("MICROGRAPH_FILE", "mics")] + SEARCH +
                                    [("PARALLEL", "YES"), ("NODES", "10")]), {"0214_CTF_CORRECT_HALF_HALF"}),
    "find on movies": (with_head([("MODE", "FIND_CTF"), ("AMPLITUDE_KIND", "AMPLITUDES"),
                                  ("MICROGRAPH_KIND", "MICROGRAPH_MOVIE_FRAMES")],
                                 [("AMPLITUDE_FILE", "movie_amps"), ("LOW_FREQ_CUT", "0.03"),
                                  ("MICROGRAPH_FILE", "movie")] + SEARCH + [("FRAMES", "3,38"), ("PARALLEL", "NO")]),
                       {"0214_CTF_CORRECT_HALF_HALF"}),
    "test run": (with_head([("MODE", "TEST_FIND_CTF"), ("AMPLITUDE_KIND", "AMPLITUDES"),
                            ("MICROGRAPH_KIND", "INDIVIDUAL_MICROGRAPHS")],
                           [("TEST_AMPLITUDES", "amps,4,5")] + SEARCH + [("PARALLEL", "NO")]),
                 {"0214_CTF_CORRECT_HALF_HALF"}),
    "one-location test": (with_head([("MODE", "TEST_FIND_CTF"), ("AMPLITUDE_KIND", "AMPLITUDES"),
                                     ("MICROGRAPH_KIND", "INDIVIDUAL_MICROGRAPHS")],
                                    [("TEST_AMPLITUDES", "amps,4,4")] + SEARCH + [("PARALLEL", "NO")]),
                          {"0214_CTF_CORRECT_HALF_HALF"}),
    "do it all": (with_head([("MODE", "DO_IT_ALL"), ("AMPLITUDE_KIND", "AMPLITUDES"),
                             ("MICROGRAPH_KIND", "INDIVIDUAL_MICROGRAPHS")],
                            [("AMPLITUDE_FILE", "amps"), ("LOW_FREQ_CUT", "0.03"), ("MICROGRAPH_FILE", "mics")] +
                            SEARCH + [("FLIP_CHECK", "YES"), ("PARALLEL", "YES"), ("NODES", "10")]),
                  {"0214_CTF_CORRECT_HALF_HALF", "0220_MICROGRAPH_FLIP_ALL"}),
}
FLIP_MOVIE_SUMS = with_head([("MODE", "CTF_FLIP"), ("MICROGRAPH_KIND", "INDIVIDUAL_MICROGRAPHS")],
                            [("MICROGRAPH_FILE", "sums"), ("FLIP_CHECK", "NO"), ("PARALLEL", "NO")])


def copy(selection, marker=None):
    return [("MODE", "EXCLUSIVE_COPY")] + HEAD + [("FLIPPED_FILE", "run_ctf_flipped"), ("SELECTION", selection)] + (
        [("MARKER_FILE", marker)] if marker else [])


def header(pair, loc, slot):
    return korvex_pair.read_pair(pair).headers[loc - 1][slot]


def stack(pair):
    return korvex_pair.read_pair(pair).stack().astype(np.float64)


@pytest.mark.parametrize("name", RUNS)
def test_transcript_of_every_run(work, name):
    answers, keys = RUNS[name]
    r = run(work, answers)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(work, "varnick")
    assert rec.answers == answers
    assert rec.end == ("EXIT", 0)
    assert keys <= set(sr.project_keys(work / "proj"))


def test_search_finds_the_defocus_and_writes_it_into_the_headers(work):
    r = run(work, RUNS["find"][0])
    assert r.status == 0, r.out
    for loc, df in enumerate(DEFOCI, 1):
        assert header(work / "amps", loc, 25) == pytest.approx(df, abs=500)
        assert header(work / "mics", loc, 25) == header(work / "amps", loc, 25)
        assert header(work / "mics", loc, 26) == 0 and header(work / "mics", loc, 27) == 0
    half = stack(work / "run_ctf_half_half")
    assert half.shape == (6, N, N)
    # input top left, the model's rings bottom right
    r = np.hypot(*np.meshgrid(np.arange(N) - N // 2, np.arange(N) - N // 2, indexing="ij")) / (N / 2)
    model = rings(header(work / "amps", 3, 25)) * np.exp(-(r / 0.64) ** 2)
    br = (np.arange(N)[:, None] / N + np.arange(N)[None, :] / N) >= 1
    assert np.corrcoef(half[2][br], model[br])[0, 1] > 0.99


def test_classes_give_each_micrograph_its_class_defocus(work):
    assert run(work, RUNS["find with classes"][0]).status == 0
    for loc in range(1, 7):
        assert header(work / "mics", loc, 25) == header(work / "classes", 1 + (loc - 1) % 2, 25)


def test_movies_frames_and_sums_take_the_defocus_and_flip_after(work):
    assert run(work, RUNS["find on movies"][0]).status == 0
    d1 = header(work / "movie_amps", 2, 25)
    assert all(header(work / "movie", loc, 25) == d1 for loc in range(41, 81))
    assert header(work / "sums", 2, 25) == d1
    r = run(work, FLIP_MOVIE_SUMS)
    assert r.status == 0, r.out
    assert sr.transcript(work, "varnick")[-1].answers == FLIP_MOVIE_SUMS
    flipped = stack(work / "run_ctf_flipped")
    assert flipped.shape == (2, N, N)
    assert header(work / "run_ctf_flipped", 2, 25) == d1


def test_test_run_searches_only_its_locations(work):
    assert run(work, RUNS["test run"][0]).status == 0
    assert stack(work / "run_ctf_half_half").shape == (2, N, N)
    assert header(work / "amps", 1, 25) == 0 and header(work / "amps", 4, 25) > 0
    assert header(work / "mics", 4, 25) == 0        # the micrographs are not named in a test


def test_phase_flip_is_undone_by_a_second_flip(work):
    r = run(work, RUNS["do it all"][0])
    assert r.status == 0, r.out
    mics, flipped = stack(work / "mics"), stack(work / "run_ctf_flipped")
    assert flipped.shape == mics.shape and not np.allclose(flipped, mics)
    assert stack(work / "run_ctf_flip_check").shape == mics.shape
    # flipping twice by the same sign gives the micrograph back
    again = with_head([("MODE", "CTF_FLIP"), ("MICROGRAPH_KIND", "INDIVIDUAL_MICROGRAPHS")],
                      [("MICROGRAPH_FILE", "run_ctf_flipped"), ("FLIP_CHECK", "NO"), ("PARALLEL", "NO")])
    (work / "first").mkdir()
    for ext in ("hed", "img"):
        (work / "first" / f"f.{ext}").write_bytes((work / f"run_ctf_flipped.{ext}").read_bytes())
    again[-3] = ("MICROGRAPH_FILE", "first/f")
    assert run(work, again).status == 0
    np.testing.assert_allclose(stack(work / "run_ctf_flipped"), mics, atol=1e-3)


@pytest.mark.parametrize("selection, marks, kept", [
    ("USE_ALL", None, [1, 2, 3, 4, 5, 6]),
    ("EXTRACT", [2, 5], [2, 5]),
    ("EXCLUDE", [2, 5], [1, 3, 4, 6]),
])
def test_exclusive_copy(work, selection, marks, kept):
    assert run(work, RUNS["do it all"][0]).status == 0
    marker = None
    if marks:
        marker = "run_ctf_half_half.plt"
        (work / marker).write_text("".join("%10d\n" % m for m in marks))
    answers = copy(selection, marker)
    r = run(work, answers)
    assert r.status == 0, r.out
    assert sr.transcript(work, "varnick")[-1].answers == answers
    keys = sr.project_keys(work / "proj")
    final = stack(work / keys["0221_MICROGRAPH_FLIP_FINAL"])
    flipped = stack(work / "run_ctf_flipped")
    np.testing.assert_array_equal(final, flipped[[k - 1 for k in kept]])
    assert header(work / keys["0221_MICROGRAPH_FLIP_FINAL"], 1, 25) == header(work / "run_ctf_flipped", kept[0], 25)
    # the microscope, the particle sizes and the edge limits go on into both files, every record
    for name in ("run_ctf_flipped", keys["0221_MICROGRAPH_FLIP_FINAL"]):
        for h in korvex_pair.read_pair(work / name).headers:
            assert {k: h[k] for k in {**MICROSCOPE, **PICKING}} == pytest.approx({**MICROSCOPE, **PICKING}), name


@pytest.mark.parametrize("answers, message", [
    (with_head([("MODE", "FIND_CTF"), ("AMPLITUDE_KIND", "AMPLITUDES"), ("MICROGRAPH_KIND", "INDIVIDUAL_MICROGRAPHS")],
               [("AMPLITUDE_FILE", "nothere"), ("LOW_FREQ_CUT", "0.03"), ("MICROGRAPH_FILE", "mics")] + SEARCH +
               [("PARALLEL", "NO")]), "nothere"),
    (with_head([("MODE", "FIND_CTF"), ("AMPLITUDE_KIND", "CLASS_AVERAGES"), ("MICROGRAPH_KIND", "INDIVIDUAL_MICROGRAPHS")],
               [("AMPLITUDE_FILE", "classes"), ("CLS_FILE", "amps"), ("LOW_FREQ_CUT", "0.03"),
                ("MICROGRAPH_FILE", "mics")] + SEARCH + [("PARALLEL", "NO")]), "amps.cls"),
    (with_head([("MODE", "TEST_FIND_CTF"), ("AMPLITUDE_KIND", "AMPLITUDES"), ("MICROGRAPH_KIND", "INDIVIDUAL_MICROGRAPHS")],
               [("TEST_AMPLITUDES", "amps,4,9")] + SEARCH + [("PARALLEL", "NO")]), "outside"),
    (with_head([("MODE", "CTF_FLIP"), ("MICROGRAPH_KIND", "INDIVIDUAL_MICROGRAPHS")],
               [("MICROGRAPH_FILE", "mics"), ("FLIP_CHECK", "NO"), ("PARALLEL", "NO")]), "no defocus"),
], ids=["missing amplitudes", "missing cls", "location outside", "flip without defocus"])
def test_refusals(work, answers, message):
    before = {p.name: p.read_bytes() for p in work.glob("*.hed")}
    r = run(work, answers)
    assert r.status == 1
    assert "**ERROR" in r.out and message in r.out
    assert "0214_CTF_CORRECT_HALF_HALF" not in sr.project_keys(work / "proj")
    assert "0220_MICROGRAPH_FLIP_ALL" not in sr.project_keys(work / "proj")
    assert {p: (work / p).read_bytes() for p in before} == before


@pytest.mark.parametrize("marks, message", [([], "holds no micrograph"), ([7], "outside")],
                         ids=["empty selection", "mark outside"])
def test_copy_refusals(work, marks, message):
    assert run(work, RUNS["do it all"][0]).status == 0
    (work / "m.plt").write_text("".join("%10d\n" % m for m in marks))
    r = run(work, copy("EXTRACT", "m.plt"))
    assert r.status == 1 and message in r.out
    assert "0221_MICROGRAPH_FLIP_FINAL" not in sr.project_keys(work / "proj")
