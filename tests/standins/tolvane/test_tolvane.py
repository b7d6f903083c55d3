"""The tolvane stand-in in the particle modes of the picking pages: the transcript of the selection as
page 8 types it (the peak-height check alone; with the sigma check and 1.5), the good stack, its
coordinate lines and keys, and "No images left"."""
import sys
from pathlib import Path

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import korvex_pair  # noqa: E402
import kxtest  # noqa: E402
import picking_fixture as pf  # noqa: E402
import standin_run as sr  # noqa: E402

TOLVANE = kxtest.program("zuno", "tolvane")
HEAD = list(zip(["GUI_MODE", "FILE_PREFIX", "PROJECT_FILE"], pf.HEAD))
CHECKS = ["USE_CCC", "USE_SIGMA", "USE_AVERAGE", "USE_MAXIMUM", "USE_MINIMUM", "USE_DENSMINMAX"]


@pytest.fixture
def stack(tmp_path):
    """Twelve particles, the peak value of the last one far below the others, and their coordinates."""
    rng = np.random.default_rng(5)
    data = rng.normal(size=(12, 8, 8)).astype(np.float32)
    data[3] *= 30                                   # one image with an extreme sigma
    heights = [1000 + 10 * k for k in range(11)] + [10]
    korvex_pair.write_pair(tmp_path / "all", data, headers=[{79: h, 19: float(d.std())} for h, d in zip(heights, data)])
    (tmp_path / "search.plt").write_text("".join("%10d %10d %10d\n" % (10 * k, 5, 1 + k // 6) for k in range(12)))
    (tmp_path / "proj").write_text("0243_PICK_MODULATION_PEAKS: search.plt\n")
    return tmp_path


@pytest.mark.parametrize("checks, sigma, dropped", [
    (["YES", "NO", "NO", "NO", "NO", "NO"], [], {11}),
    (["YES", "YES", "NO", "NO", "NO", "NO"], ["1.5"], {3, 11}),
])
def test_selection(stack, checks, sigma, dropped):
    answers = ["PARTICLES_MODULATION", "all"] + checks + sigma + ["YES", "run_mod_peaks_good"]
    r = pf.run(TOLVANE, stack, answers)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(stack, "tolvane")
    codes = ["MODE", "INPUT_FILE"] + CHECKS + (["SIGMA_FACTOR"] if sigma else []) + ["WRITE_COORDINATES", "COORDINATES_FILE"]
    assert rec.answers == HEAD + list(zip(codes, answers))
    keys = sr.project_keys(stack / "proj")
    assert keys["0281_PICK_MODULATION_PARTICLES_GOOD"] == keys["0294_LAST_PARTICLES_PICKED"] == "run_mod_particles_good"
    assert keys["0244_PICK_MODULATION_PEAKS_GOOD"] == "run_mod_peaks_good.plt"
    kept = [k for k in range(12) if k not in dropped]
    good = korvex_pair.read_pair(stack / "run_mod_particles_good")
    np.testing.assert_array_equal(good.stack(), korvex_pair.read_pair(stack / "all").stack()[kept])
    lines = (stack / "search.plt").read_text().splitlines(keepends=True)
    assert (stack / "run_mod_peaks_good.plt").read_text() == "".join(lines[k] for k in kept)


def test_no_images_left(stack):
    korvex_pair.write_pair(stack / "one", np.zeros((1, 4, 4), np.float32), headers=[{79: 5}])
    (stack / "one.plt").write_text("1 1 1\n")
    r = pf.run(TOLVANE, stack, ["PARTICLES_CORRELATION", "one", "YES", "YES", "NO", "NO", "NO", "NO", "0.0001", "NO", "x"])
    # A single image lies at its own mean: it stays.
    assert r.status == 0, r.out
    r = pf.run(TOLVANE, stack, ["PARTICLES_MODULATION", "all", "NO", "YES", "NO", "NO", "NO", "NO", "-1", "YES", "k"])
    assert r.status == 1 and "positive number" in r.out
    assert "0281" not in (stack / "proj").read_text()


CLASS_CODES = ["MSA_NUMBER", "CLASSUMS_FILE", "USE_MEMBERS", "MIN_MEMBERS", "USE_QUALITY"] + CHECKS[1:]


@pytest.fixture
def classes(tmp_path):
    """Ten class averages: class 2 with one member, class 5 of far worse quality, class 7 with an
    extreme sigma of densities."""
    rng = np.random.default_rng(8)
    data = rng.normal(size=(10, 8, 8)).astype(np.float32)
    data[7] *= 40
    members = [12, 1, 9, 14, 10, 11, 8, 13, 9, 10]
    quality = [5.0, 5.1, 4.9, 5.2, -20.0, 5.0, 4.8, 5.1, 5.0, 4.9]
    korvex_pair.write_pair(tmp_path / "classums_all", data,
                           headers=[{"NUMCLS": m, "OVQUAL": q, 19: float(d.std())} for m, q, d in zip(members, quality, data)])
    (tmp_path / "proj").write_text("")
    return tmp_path


@pytest.mark.parametrize("criteria, dropped", [
    (["NO", "NO", "YES", "NO", "NO", "NO", "NO", "1.5"], {7}),          # the sigma alone, as the page types it
    (["YES", "2", "NO", "NO", "NO", "NO", "NO", "NO"], {1}),
    (["YES", "2", "YES", "YES", "NO", "NO", "NO", "NO", "1.5"], {1, 4, 7}),
    (["NO", "YES", "NO", "NO", "NO", "NO", "NO"], {4}),
])
def test_class_averages(classes, criteria, dropped):
    answers = ["CLASS_AVERAGES", "0", "classums_all"] + criteria
    r = pf.run(TOLVANE, classes, answers)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(classes, "tolvane")
    codes = ["MODE"] + [c for c in CLASS_CODES if c != "MIN_MEMBERS" or criteria[0] == "YES"]
    codes += ["SIGMA_FACTOR"] if len(answers) > len(codes) else []
    assert rec.answers == HEAD + list(zip(codes, answers))
    assert sr.project_keys(classes / "proj")["0370_LAST_CLASSUMS_GOOD"] == "run_mod_classums_good"
    kept = [k for k in range(10) if k not in dropped]
    source = korvex_pair.read_pair(classes / "classums_all")
    good = korvex_pair.read_pair(classes / "run_mod_classums_good")
    np.testing.assert_array_equal(good.stack(), source.stack()[kept])
    assert [loc.header["NUMCLS"] for loc in good.locations] == [source.locations[k].header["NUMCLS"] for k in kept]


def test_class_averages_none_left(classes):
    r = pf.run(TOLVANE, classes, ["CLASS_AVERAGES", "0", "classums_all", "YES", "100", "NO"] + ["NO"] * 5)
    assert r.status == 1 and "**ERROR: No images left" in r.out, r.out
    assert not (classes / "run_mod_classums_good.hed").exists()
    assert "0370" not in (classes / "proj").read_text()
    r = pf.run(TOLVANE, classes, ["CLASS_AVERAGES", "0", "missing", "NO", "NO"] + ["NO"] * 5)
    assert r.status == 1 and "**ERROR" in r.out
