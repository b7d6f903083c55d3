"""The ostenmar stand-in as the modulation-picking page runs it: its transcript for a test location,
a range with nodes and all micrographs, the modulation images and peaks it leaves, and its refusals."""
import sys
from pathlib import Path

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import korvex_pair  # noqa: E402
import kxtest  # noqa: E402
import picking_fixture as pf  # noqa: E402
import standin_run as sr  # noqa: E402

OSTENMAR = kxtest.program("zuno", "ostenmar")
CODES = ["DISTANCE", "INPUT_FILE", "LOWER_SIZE", "UPPER_SIZE", "N_PARTICLES", "SEARCH_SIZE", "EDGE_LIMITS", "PARALLEL"]


@pytest.fixture
def work(tmp_path):
    pf.micrographs(tmp_path / "mics")
    return tmp_path


@pytest.mark.parametrize("answers, locations, images", [
    (["MODULATION", "mics,4", "40", "60", "50", "66", "50,30", "NO"], [4], 1),
    (["MODULATION", "mics,3,5", "10", "20", "5", "20", "20,20", "YES", "5"], [3, 4, 5], 3),
    (["EUCLIDIAN", "mics.hed", "10", "20", "5", "20", "20,20", "NO"], [1, 2, 3, 4, 5], 5),
])
def test_transcript_and_outputs(work, answers, locations, images):
    before = {p.name: p.read_bytes() for p in work.glob("mics.*")}
    r = pf.run(OSTENMAR, work, answers)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(work, "ostenmar")
    codes = CODES + (["NODES"] if "YES" in answers else [])
    assert rec.answers == list(zip(["GUI_MODE", "FILE_PREFIX", "PROJECT_FILE"] + codes, pf.HEAD + answers))
    keys = sr.project_keys(work / "proj")
    assert keys["0242_PICK_MODULATION_IMAGE"] == "run_mod_modvar"
    assert keys["0243_PICK_MODULATION_PEAKS"] == "run_mod_peaks.plt"
    assert keys["0232_PICK_MODULATION_MICROGRAPH"] == "mics"
    mod = korvex_pair.read_pair(work / "run_mod_modvar")
    assert len(mod.locations) == images and mod.stack().shape[1:] == (128, 128)
    peaks = pf.peaks(work / "run_mod_peaks.plt")
    wanted = int(answers[4])
    edge_x, edge_y = (int(v) for v in answers[6].split(","))
    for loc in locations:
        mine = [p for p in peaks if p[2] == loc]
        assert 0 < len(mine) <= wanted
        assert all(edge_x <= x < 128 - edge_x and edge_y <= y < 128 - edge_y for x, y, _ in mine)
    assert {p[2] for p in peaks} == set(locations)
    assert {n: (work / n).read_bytes() for n in before} == before


def test_peaks_find_the_particles(work):
    pf.search(work, "mics,1", "5")
    found = {(x, y) for x, y, _ in pf.peaks(work / "run_mod_peaks.plt")}
    for bx, by in pf.BLOBS:
        assert any(abs(x - bx) <= 3 and abs(y - by) <= 3 for x, y in found), (bx, by, found)
    text = (work / "run_mod_peaks.plt").read_text().splitlines()[0]
    assert len(text) == 32 and text[:10].strip().isdigit()     # "%10d %10d %10d"
    mod = korvex_pair.read_pair(work / "run_mod_modvar").stack()[0]
    assert mod[64, 64] > 10 * np.median(mod)


@pytest.mark.parametrize("micrographs, sizes, message", [
    ("none", ("10", "20"), "none"),
    ("mics,6", ("10", "20"), "outside"),
    ("mics,4,2", ("10", "20"), "backwards"),
    ("mics", ("30", "20"), "lower size 30 lies above the upper size 20"),
])
def test_refusals(work, micrographs, sizes, message):
    r = pf.run(OSTENMAR, work, ["MODULATION", micrographs, *sizes, "5", "20", "20,20", "NO"])
    assert r.status == 1
    assert "**ERROR" in r.out and message in r.out
    assert not (work / "run_mod_peaks.plt").exists()
    assert not (work / "proj").exists() or "0242" not in (work / "proj").read_text()


def test_the_pages_test_location_case(tmp_path):
    """Location 7 of eight micrographs as the page types it for box 100: search size 66, edges 50,80."""
    pf.micrographs(tmp_path / "mics", count=8, side=192)
    answers = ["MODULATION", "mics,7", "40", "60", "50", "66", "50,80", "NO"]
    r = pf.run(OSTENMAR, tmp_path, answers)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(tmp_path, "ostenmar")
    assert [a for _, a in rec.answers[3:]] == answers
    peaks = pf.peaks(tmp_path / "run_mod_peaks.plt")
    assert {p[2] for p in peaks} <= {7}
    assert all(50 <= x < 142 and 80 <= y < 112 for x, y, _ in peaks)
    assert len(korvex_pair.read_pair(tmp_path / "run_mod_modvar").locations) == 1


def test_the_walks_particles_are_found_at_their_centres(tmp_path):
    """Micrographs as the walk makes them (Gaussian particles of sigma 8 on noise of 0.3, bright and
    dark) searched with the walk's answers (sizes 20 and 40, 50 wanted, search size 53, edges 40):
    the highest peaks of each micrograph lie on the particles, within 3 pixels of every centre."""
    rng = np.random.default_rng(5)
    side = 256
    yy, xx = np.mgrid[0:side, 0:side]
    mics, centres = [], []
    for k in range(3):
        img, mine = rng.normal(0, 0.3, (side, side)), []
        for gx in (56, 128, 200):
            for gy in (56, 128, 200):
                cx, cy = gx + rng.uniform(-4, 4), gy + rng.uniform(-4, 4)
                img += np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / (2 * 8.0 ** 2))
                mine.append((cy, cx))         # x: the line, y: the pixel in the line
        mics.append(-img if k % 2 else img)
        centres.append(np.array(mine))
    korvex_pair.write_pair(tmp_path / "mics", np.stack(mics).astype(np.float32))
    r = pf.run(OSTENMAR, tmp_path, ["MODULATION", "mics", "20", "40", "50", "53", "40,40", "NO"])
    assert r.status == 0, r.out
    peaks = pf.peaks(tmp_path / "run_mod_peaks.plt")
    for loc, c in enumerate(centres, 1):
        top = np.array([(x, y) for x, y, l in peaks if l == loc][:len(c)], float)
        assert len(top) == len(c), (loc, top)
        to_particle = np.hypot(*(top[:, None, :] - c[None, :, :]).transpose(2, 0, 1)).min(axis=1)
        assert (to_particle <= 3).all(), (loc, to_particle.round(1))
        to_peak = np.hypot(*(c[:, None, :] - top[None, :, :]).transpose(2, 0, 1)).min(axis=1)
        assert (to_peak <= 3).all(), (loc, to_peak.round(1))
