"""The halvorn stand-in as the camera-correction page runs it: the answers of every request against
its transcript, the pairs, histograms and project-file keys it leaves read back and checked against
numpy, its refusals ("**ERROR", exit 1, nothing written) and its defaults file."""
import shutil
from pathlib import Path

import numpy as np
import pytest

import korvex_pair
import kxgui
import kxtest
import standin_run as sr

HALVORN = kxtest.program("zuno", "halvorn")
HEAD = [("GUI_MODE", "GUI_MODE"), ("FILE_PREFIX", "run"), ("PROJECT_FILE", "proj")]
KEYS = ("0040_MICROGRAPH_CAMERA_CORRECTED", "0050_MICROGRAPH_CAMERA_AVDENS", "0060_MICROGRAPH_CAMERA_SIGMA",
        "0061_MICROGRAPH_SIGMA_HISTOGRAM")
SIGMAS = np.arange(1.0, 9.0)   # the sigma of each micrograph: 1 to 8


def run(cwd, answers, env=None, star=True):
    """halvorn with the head and `answers` typed, then "*"."""
    typed = [a for _, a in HEAD] + list(answers) + (["*"] if star else [])
    return sr.typed([HALVORN], cwd, typed, env or sr.env())


def read_plt(path):
    """The three text lines and the data lines (count, x, curve) of a histogram PLT file."""
    lines = Path(path).read_text().splitlines()
    return lines[:3], np.loadtxt(lines[3:], ndmin=2)


def check_histogram(path, values, bins):
    texts, pts = read_plt(path)
    assert len(texts) == 3
    assert pts.shape == (bins, 3) and (pts[:, 2] == 1).all()
    counts, edges = np.histogram(values, bins=bins, range=(values.min(), values.max()))
    np.testing.assert_array_equal(pts[:, 0], counts)
    np.testing.assert_allclose(pts[:, 1], (edges[:-1] + edges[1:]) / 2, rtol=1e-5, atol=1e-9)


def stack(pair):
    return korvex_pair.read_pair(pair).stack().astype(np.float64)


@pytest.fixture
def work(tmp_path):
    """Eight 16 x 12 micrographs whose sigmas are 1 to 8, one pixel the same in all (sigma 0 there),
    a camera average and sigma of their size (one sigma pixel 0), a gain reference (one pixel 0) and a
    pair of another size."""
    rng = np.random.default_rng(7)
    mics = np.stack([rng.normal(size=(16, 12)) for _ in SIGMAS])
    mics = (mics - mics.mean(axis=(1, 2), keepdims=True)) / mics.std(axis=(1, 2), keepdims=True)
    mics = (mics * SIGMAS[:, None, None] + 10).astype(np.float32)
    mics[:, 3, 4] = 10.0
    korvex_pair.write_pair(tmp_path / "mics", mics)
    av = (rng.normal(size=(16, 12)) + 10).astype(np.float32)
    sg = (rng.uniform(1, 3, size=(16, 12))).astype(np.float32)
    sg[0, 0] = 0
    gain = rng.uniform(0.5, 2, size=(16, 12)).astype(np.float32)
    gain[5, 5] = 0
    korvex_pair.write_pair(tmp_path / "av", av)
    korvex_pair.write_pair(tmp_path / "sg", sg)
    korvex_pair.write_pair(tmp_path / "gain", gain)
    korvex_pair.write_pair(tmp_path / "small", np.ones((8, 12), np.float32))
    korvex_pair.write_pair(tmp_path / "one", mics[:1])
    return tmp_path


# The answer table of every request: the answers after the head, the question codes they answer,
# and the result keys the run leaves.
REQUESTS = {
    "statistics calculated": (["MICROGRAPH_STATISTICS_ONLY", "CALCULATE_STATISTICS", "mics", "YES"],
                              ["REQUEST", "STATISTICS_SOURCE", "INPUT_FILE", "START"], KEYS[3:]),
    "statistics from header": (["MICROGRAPH_STATISTICS_ONLY", "READ_FROM_HEADER", "mics", "YES"],
                               ["REQUEST", "STATISTICS_SOURCE", "INPUT_FILE", "START"], KEYS[3:]),
    "measure all": (["CAMERA_STATISTICS_ONLY", "mics", "NO", "YES"],
                    ["REQUEST", "INPUT_FILE", "IGNORE_OUTLIERS", "START"], KEYS[1:]),
    "measure window": (["CAMERA_STATISTICS_ONLY", "mics", "YES", "MINIMUM_MAXIMUM_SIGMA", "2.5,7", "YES"],
                       ["REQUEST", "INPUT_FILE", "IGNORE_OUTLIERS", "OUTLIER_METHOD", "SIGMA_RANGE", "START"],
                       KEYS[1:]),
    "measure and correct": (["MEASURE_AND_CORRECT", "mics", "YES", "MINIMUM_MAXIMUM_SIGMA", "2.5,7", "YES"],
                            ["REQUEST", "INPUT_FILE", "IGNORE_OUTLIERS", "OUTLIER_METHOD", "SIGMA_RANGE", "START"],
                            KEYS),
    "measure and correct all": (["MEASURE_AND_CORRECT", "mics", "NO", "YES"],
                                ["REQUEST", "INPUT_FILE", "IGNORE_OUTLIERS", "START"], KEYS),
    "correct": (["CORRECT_ONLY", "mics", "av", "sg.hed", "YES"],
                ["REQUEST", "INPUT_FILE", "CAMERA_AVERAGE", "CAMERA_SIGMA", "START"], KEYS[:3]),
    "gain": (["GAIN_CORRECTION", "mics", "gain", "YES"], ["REQUEST", "INPUT_FILE", "GAIN_REFERENCE", "START"],
             KEYS[:1]),
}


@pytest.mark.parametrize("request_name", REQUESTS)
def test_answer_table_of_every_request(work, request_name):
    answers, codes, keys = REQUESTS[request_name]
    before = {p.name: p.read_bytes() for p in work.iterdir() if p.suffix in (".hed", ".img")}
    r = run(work, answers)
    assert r.status == 0, r.out
    assert "**ERROR" not in r.out
    (rec,) = sr.transcript(work, "halvorn")
    assert rec.answers == HEAD + list(zip(codes, answers))
    assert rec.end == ("EXIT", 0)
    assert sorted(sr.project_keys(work / "proj")) == sorted(keys)
    # the inputs are read only
    assert {p: (work / p).read_bytes() for p in before} == before


def test_statistics_calculated_and_from_header(work):
    mics = stack(work / "mics")
    r = run(work, ["MICROGRAPH_STATISTICS_ONLY", "CALCULATE_STATISTICS", "mics", "YES"])
    assert r.status == 0, r.out
    rows = [l.split() for l in r.out.splitlines() if len(l.split()) == 5 and l.split()[0].isdigit()]
    got = np.array([[float(w) for w in row[1:]] for row in rows])
    want = np.stack([mics.min(axis=(1, 2)), mics.max(axis=(1, 2)), mics.mean(axis=(1, 2)), mics.std(axis=(1, 2))], 1)
    np.testing.assert_allclose(got, want, rtol=1e-5)
    assert sr.project_keys(work / "proj")["0061_MICROGRAPH_SIGMA_HISTOGRAM"] == "run_sigma_histogram"
    check_histogram(work / "run_sigma_histogram.plt", mics.std(axis=(1, 2)), 20)

    # from the header: the header's words, whatever the densities
    words = [{18: 1.5 + i, 19: 0.25 * (i + 1), 22: 9.0 + i, 23: -1.0 - i} for i in range(3)]
    korvex_pair.write_pair(work / "headed", mics[:3].astype(np.float32), headers=words)
    r = run(work, ["MICROGRAPH_STATISTICS_ONLY", "READ_FROM_HEADER", "headed", "YES"])
    assert r.status == 0, r.out
    rows = [l.split() for l in r.out.splitlines() if len(l.split()) == 5 and l.split()[0].isdigit()]
    got = np.array([[float(w) for w in row[1:]] for row in rows])
    np.testing.assert_allclose(got, [[w[23], w[22], w[18], w[19]] for w in words], rtol=1e-6)
    check_histogram(work / "run_sigma_histogram.plt", np.array([w[19] for w in words]), 20)


@pytest.mark.parametrize("window,count", [(None, 8), ("2.5,7", 5)])
def test_measure_and_correct_against_numpy(work, window, count):
    mics = stack(work / "mics")
    s = mics.std(axis=(1, 2))
    kept = (s >= 2.5) & (s <= 7) if window else np.full(len(s), True)
    assert kept.sum() == count
    outliers = ["NO"] if window is None else ["YES", "MINIMUM_MAXIMUM_SIGMA", window]
    r = run(work, ["MEASURE_AND_CORRECT", "mics"] + outliers + ["YES"])
    assert r.status == 0, r.out
    keys = sr.project_keys(work / "proj")
    assert keys == {"0040_MICROGRAPH_CAMERA_CORRECTED": "run_camera_corrected",
                    "0050_MICROGRAPH_CAMERA_AVDENS": "run_camera_average",
                    "0060_MICROGRAPH_CAMERA_SIGMA": "run_camera_sigma",
                    "0061_MICROGRAPH_SIGMA_HISTOGRAM": "run_sigma_histogram"}
    av, sg = stack(work / "run_camera_average"), stack(work / "run_camera_sigma")
    assert av.shape == sg.shape == (1, 16, 12)
    np.testing.assert_allclose(av[0], mics[kept].mean(axis=0), rtol=1e-5)
    np.testing.assert_allclose(sg[0], mics[kept].std(axis=0), rtol=1e-4, atol=1e-5)
    assert sg[0, 3, 4] == 0
    check_histogram(work / "run_camera_average.plt", av[0], 64)
    check_histogram(work / "run_camera_sigma.plt", sg[0], 64)
    check_histogram(work / "run_sigma_histogram.plt", mics.std(axis=(1, 2)), 20)   # every micrograph
    corrected = stack(work / "run_camera_corrected")
    with np.errstate(divide="ignore", invalid="ignore"):
        want = np.where(sg[0] != 0, (mics - av[0]) / sg[0], 0.0)
    assert corrected.shape == mics.shape
    np.testing.assert_allclose(corrected, want, rtol=1e-4, atol=1e-4)
    assert (corrected[:, 3, 4] == 0).all()


def test_correct_names_what_it_used_and_measure_rewrites_the_sigma_histogram(work):
    pf = work / "proj"
    pf.write_text("0030_MICROGRAPH_INPUT: mics\n0050_MICROGRAPH_CAMERA_AVDENS: old_average\n"
                  "0061_MICROGRAPH_SIGMA_HISTOGRAM: old\n")
    r = run(work, ["CORRECT_ONLY", "mics.img", "av", "sg.hed", "YES"])
    assert r.status == 0, r.out
    keys = sr.project_keys(pf)
    assert keys["0050_MICROGRAPH_CAMERA_AVDENS"] == "av" and keys["0060_MICROGRAPH_CAMERA_SIGMA"] == "sg"
    assert keys["0040_MICROGRAPH_CAMERA_CORRECTED"] == "run_camera_corrected"
    assert keys["0030_MICROGRAPH_INPUT"] == "mics" and keys["0061_MICROGRAPH_SIGMA_HISTOGRAM"] == "old"
    mics, av, sg = stack(work / "mics"), stack(work / "av")[0], stack(work / "sg")[0]
    with np.errstate(divide="ignore", invalid="ignore"):
        want = np.where(sg != 0, (mics - av) / sg, 0.0)
    np.testing.assert_allclose(stack(work / "run_camera_corrected"), want, rtol=1e-4, atol=1e-4)
    # a measure without a statistics run leaves the sigma histogram the page shows
    r = run(work, ["CAMERA_STATISTICS_ONLY", "mics", "NO", "YES"])
    assert r.status == 0, r.out
    keys = sr.project_keys(pf)
    assert keys["0061_MICROGRAPH_SIGMA_HISTOGRAM"] == "run_sigma_histogram"
    assert keys["0050_MICROGRAPH_CAMERA_AVDENS"] == "run_camera_average"
    assert keys["0040_MICROGRAPH_CAMERA_CORRECTED"] == "run_camera_corrected"   # a measure leaves it
    assert (work / "run_sigma_histogram.plt").exists()


def test_gain_correction_against_numpy(work):
    r = run(work, ["GAIN_CORRECTION", "mics", "gain.img", "YES"])
    assert r.status == 0, r.out
    assert sr.project_keys(work / "proj") == {"0040_MICROGRAPH_CAMERA_CORRECTED": "run_gain_corrected"}
    mics, gain = stack(work / "mics"), stack(work / "gain")[0]
    with np.errstate(divide="ignore", invalid="ignore"):
        want = np.where(gain != 0, mics / gain, 0.0)
    got = stack(work / "run_gain_corrected")
    np.testing.assert_allclose(got, want, rtol=1e-5)
    assert (got[:, 5, 5] == 0).all()


# The header words the project page stores in every micrograph, with a value of each location.
MICROGRAPH_WORDS = {"PGROUP": 52, "NUMFRAME": 4, "PUPSIZE": 60, "PLOWSIZE": 40, "VOLTAGE": 300000.0,
                    "SPHABER": 2.7, "FOCDIST": 3.4, "PIXSIZE": 1.25, "APERTURE": 120.0}


@pytest.mark.parametrize("answers,out", [
    (["MEASURE_AND_CORRECT", "mics", "NO", "YES"], "run_camera_corrected"),
    (["CORRECT_ONLY", "mics", "av", "sg", "YES"], "run_camera_corrected"),
    (["GAIN_CORRECTION", "mics", "gain", "YES"], "run_gain_corrected"),
])
def test_corrected_micrographs_keep_their_microscope_values(work, answers, out):
    for loc in range(1, 9):
        for key, value in MICROGRAPH_WORDS.items():
            korvex_pair.patch_slot(work / "mics", loc, key, value + loc if key == "PIXSIZE" else value)
    r = run(work, answers)
    assert r.status == 0, r.out
    headers = korvex_pair.read_pair(work / out).headers
    assert len(headers) == 8
    for loc, h in enumerate(headers, 1):
        for key, value in MICROGRAPH_WORDS.items():
            want = value + loc if key == "PIXSIZE" else value
            assert h[key] == pytest.approx(want, rel=1e-6), (loc, key)


@pytest.mark.parametrize("answers,message", [
    (["MICROGRAPH_STATISTICS_ONLY", "CALCULATE_STATISTICS", "missing", "YES"], "Cannot open the input image file missing"),
    (["CORRECT_ONLY", "mics", "small", "sg", "YES"], "camera average small (8 x 12) differs in size"),
    (["CORRECT_ONLY", "mics", "av", "small", "YES"], "camera sigma small (8 x 12) differs in size"),
    (["CORRECT_ONLY", "mics", "av", "nosuch", "YES"], "Cannot open the input image file nosuch"),
    (["GAIN_CORRECTION", "mics", "small", "YES"], "gain reference small (8 x 12) differs in size"),
    (["CAMERA_STATISTICS_ONLY", "one", "NO", "YES"], "single image"),
    (["MEASURE_AND_CORRECT", "mics", "YES", "MINIMUM_MAXIMUM_SIGMA", "20,30", "YES"], "keeps no micrograph"),
    (["CAMERA_STATISTICS_ONLY", "mics", "YES", "MINIMUM_MAXIMUM_SIGMA", "3.5,4.5", "YES"], "keeps one micrograph"),
    (["CAMERA_STATISTICS_ONLY", "mics", "YES", "MINIMUM_MAXIMUM_SIGMA", "7,2.5", "YES"], "not given as minimum,maximum"),
    (["CAMERA_STATISTICS_ONLY", "mics", "YES", "MINIMUM_MAXIMUM_SIGMA", "2.5", "YES"], "not given as minimum,maximum"),
    (["CAMERA_STATISTICS_ONLY", "mics", "YES", "OTHER_METHOD", "2.5,7", "YES"], "Unknown outlier method"),
    (["CAMERA_STATISTICS_ONLY", "mics", "MAYBE", "YES"], "Please answer YES or NO"),
    (["MICROGRAPH_STATISTICS_ONLY", "GUESS", "mics", "YES"], "Unknown statistics source"),
    (["SOMETHING_ELSE", "mics", "YES"], "Unknown request"),
    (["CORRECT_ONLY", "run_camera_corrected", "av", "sg", "YES"], "would overwrite the input"),
])
def test_refusals_write_nothing(work, answers, message):
    shutil.copy(work / "mics.hed", work / "run_camera_corrected.hed")
    shutil.copy(work / "mics.img", work / "run_camera_corrected.img")
    before = sorted(p.name for p in work.iterdir())
    r = run(work, answers)
    assert r.status == 1, r.out
    assert "**ERROR" in r.out and message in r.out
    assert not (work / "proj").exists()
    after = sorted(p.name for p in work.iterdir() if not p.name.startswith((".", "_")))
    assert after == [n for n in before if not n.startswith((".", "_"))]


@pytest.mark.parametrize("window,kept", [("20,30", "no micrograph of 8"), ("3.5,4.5", "one micrograph of 8")])
def test_a_narrow_window_says_what_to_do_in_short_lines(work, window, kept):
    r = run(work, ["CAMERA_STATISTICS_ONLY", "mics", "YES", "MINIMUM_MAXIMUM_SIGMA", window, "YES"])
    assert r.status == 1, r.out
    lines = r.out.splitlines()
    at = next(i for i, l in enumerate(lines) if "**ERROR: The sigma window" in l)
    refusal = lines[at:at + 4]
    assert kept in refusal[1] and '"Use all micrographs"' in refusal[3], refusal
    assert all(l.startswith("         ") for l in refusal[1:]), refusal   # indented to the text
    assert max(len(l.rstrip()) for l in refusal) <= 64, refusal


def test_start_no_does_nothing(work):
    r = run(work, ["GAIN_CORRECTION", "mics", "gain", "NO"])
    assert r.status == 0, r.out
    assert not (work / "proj").exists() and not (work / "run_gain_corrected.hed").exists()


@pytest.mark.parametrize("answers", [
    ["CORRECT_ONLY", "mics", "av", "sg"],                          # one short: "*" comes for START
    ["CORRECT_ONLY", "mics", "av", "sg", "YES", "YES"],            # one long: an answer after the last
    ["CAMERA_STATISTICS_ONLY", "mics", "YES", "2.5,7", "YES"],     # the method left out
])
def test_answer_list_of_the_wrong_length(work, answers):
    r = run(work, answers)
    assert r.status == 1, r.out
    assert "**ERROR" in r.out
    assert not (work / "proj").exists() and not (work / "run_camera_corrected.hed").exists()
    (rec,) = sr.transcript(work, "halvorn")
    assert rec.end == ("EXIT", 1)


@pytest.mark.parametrize("control,status,written", [
    ("ERROR: camera on fire", 1, False),
    ("EXIT: 2", 2, True),
])
def test_control_file_failures(work, control, status, written):
    sr.control(work, "halvorn", control)
    r = run(work, ["CAMERA_STATISTICS_ONLY", "mics", "NO", "YES"])
    assert r.status == status, r.out
    assert ("**ERROR: camera on fire" in r.out) == (not written)
    assert (work / "proj").exists() == written


def test_defaults_file(work, tmp_path_factory):
    root = kxgui.TestRoot(tmp_path_factory.mktemp("root") / "root")
    env = sr.env({"KORVEX_ROOT": str(root.path)})
    answers = ["CAMERA_STATISTICS_ONLY", "mics", "NO", "YES"]
    sigmas = stack(work / "mics").std(axis=(1, 2))

    root.add_file("zuno/halvorn.auto", "! comment\nHISTOGRAM_BINS: 5 ! bars\nDENSITY_HISTOGRAM_BINS: 7\n")
    assert run(work, answers, env).status == 0
    check_histogram(work / "run_sigma_histogram.plt", sigmas, 5)
    check_histogram(work / "run_camera_average.plt", stack(work / "run_camera_average")[0], 7)

    root.add_file("zuno/halvorn.auto", "")   # the keys absent: 20 and 64
    assert run(work, answers, env).status == 0
    check_histogram(work / "run_sigma_histogram.plt", sigmas, 20)
    check_histogram(work / "run_camera_sigma.plt", stack(work / "run_camera_sigma")[0], 64)

    root.add_file("zuno/halvorn.auto", "HISTOGRAM_BINS: 0\n")
    r = run(work, answers, env)
    assert r.status == 1 and "HISTOGRAM_BINS" in r.out

    root.remove("zuno/halvorn.auto")
    r = run(work, answers, env)
    assert r.status == 1 and "**ERROR" in r.out and "halvorn.auto" in r.out


def test_installed_defaults_file_holds_both_keys():
    text = (kxtest.ROOT / "zuno" / "halvorn.auto").read_text()
    lines = [l for l in text.splitlines() if not l.startswith("!")]
    assert [l.split("!")[0].strip() for l in lines] == ["HISTOGRAM_BINS: 20", "DENSITY_HISTOGRAM_BINS: 64"]
    assert all("!" in l for l in lines)
