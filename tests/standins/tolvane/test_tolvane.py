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
