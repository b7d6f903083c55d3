"""The trammelon stand-in as the correlation page runs it: the resize, filter and search runs'
transcripts, the images and peaks they leave and the keys they record; its refusals."""
import sys
from pathlib import Path

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import korvex_pair  # noqa: E402
import kxtest  # noqa: E402
import picking_fixture as pf  # noqa: E402
import standin_run as sr  # noqa: E402

TRAMMELON = kxtest.program("zuno", "trammelon")
HEAD = ["GUI_MODE", "run_corr", "proj"]


def run(cwd, answers):
    return sr.typed([TRAMMELON], cwd, HEAD + answers + ["*"], sr.env())


@pytest.fixture
def work(tmp_path):
    pf.micrographs(tmp_path / "mics", side=96)
    y, x = np.mgrid[0:24, 0:24]
    korvex_pair.write_pair(tmp_path / "refs",
                           (3 * np.exp(-((x - 12) ** 2 + (y - 12) ** 2) / (2 * 4.0 ** 2)))[None].astype(np.float32))
    return tmp_path


def images(path):
    return korvex_pair.read_pair(path).stack().astype(float)


RESIZE = ["YES", "YES", "RESIZE", "mics", "refs", "3", "NO"]
LOWPASS = ["NO", "YES", "LOWPASS", "mics", "refs", "0.3", "YES", "5"]
FIND_RESIZED = ["YES", "YES", "CCF_MATCHING", "run_corr_coarse_mic", "run_corr_coarse_ref", "NO", "NO", "YES",
                "5", "33,33", "7", "5,5", "NO"]
RUN_ALL = ["YES", "YES", "CCF_MATCHING", "mics", "refs", "YES", "3", "YES", "0.3", "YES", "5", "60,60", "20",
           "15,15", "NO"]


@pytest.mark.parametrize("answers, codes, keys", [
    (RESIZE, ["MICROGRAPHS", "REFERENCES", "SUMMING", "PARALLEL"],
     {"0274_PICK_MICROGRAPH_RESIZED": "run_corr_coarse_mic", "0271_PICK_REFERENCE_RESIZED": "run_corr_coarse_ref",
      "0276_PICK_MICROGRAPH_FINAL": "run_corr_coarse_mic", "0273_PICK_REFERENCE_FINAL": "run_corr_coarse_ref",
      "0233_PICK_CORRELATION_MICROGRAPH": "mics"}),
    (LOWPASS, ["MICROGRAPHS", "REFERENCES", "CUT_OFF", "PARALLEL", "NODES"],
     {"0275_PICK_MICROGRAPH_FILTERED": "run_corr_lowpass_mic", "0272_PICK_REFERENCE_FILTERED": "run_corr_lowpass_ref",
      "0276_PICK_MICROGRAPH_FINAL": "run_corr_lowpass_mic", "0273_PICK_REFERENCE_FINAL": "run_corr_lowpass_ref"}),
])
def test_resize_and_filter(work, answers, codes, keys):
    before = {p.name: p.read_bytes() for p in work.glob("*.*")}
    r = run(work, answers)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(work, "trammelon")
    assert rec.answers == list(zip(["GUI_MODE", "FILE_PREFIX", "PROJECT_FILE", "RESIZE", "FILTER", "MODE"] + codes,
                                   HEAD + answers))
    assert sr.project_keys(work / "proj") == keys
    assert {p.name: p.read_bytes() for p in work.glob("*.*") if p.name in before} == before   # inputs untouched
    mics = images(work / "mics")
    out = images(work / keys["0276_PICK_MICROGRAPH_FINAL"])
    if answers[2] == "RESIZE":   # block sums of 3 x 3
        assert out.shape == (5, 32, 32)
        np.testing.assert_allclose(out, mics.reshape(5, 32, 3, 32, 3).sum(axis=(2, 4)), rtol=1e-4, atol=1e-3)
    else:   # low-pass: the mean kept, the noise smoothed
        assert out.shape == mics.shape
        np.testing.assert_allclose(out.mean(axis=(1, 2)), mics.mean(axis=(1, 2)), atol=1e-3)
        assert np.abs(np.diff(out, axis=2)).mean() < 0.5 * np.abs(np.diff(mics, axis=2)).mean()


def peaks(path):
    return np.loadtxt(path, dtype=int, ndmin=2)


def test_search_on_resized_micrographs_leaves_the_rescaling_to_the_page(work):
    assert run(work, RESIZE).status == 0
    r = run(work, FIND_RESIZED)
    assert r.status == 0, r.out
    keys = sr.project_keys(work / "proj")
    assert keys["0277_PICK_MICROGRAPH_FINAL_PEAKS"] == "run_corr_peaks"
    assert keys["0246_PICK_CORRELATION_IMAGE"] == "run_corr_ccf"
    assert "0247_PICK_CORRELATION_PEAKS" not in keys
    p = peaks(work / "run_corr_peaks.plt")
    assert images(work / "run_corr_ccf").shape == (5, 32, 32)
    assert p[:, 0].max() < 32 - 5 and p[:, 0].min() >= 5 and set(p[:, 2]) == {1, 2, 3, 4, 5}
    assert max(np.bincount(p[:, 2])) <= 5


def test_run_all_resizes_filters_and_records_the_peaks_in_input_pixels(work):
    r = run(work, RUN_ALL)
    assert r.status == 0, r.out
    keys = sr.project_keys(work / "proj")
    for k in ("0274_PICK_MICROGRAPH_RESIZED", "0275_PICK_MICROGRAPH_FILTERED", "0276_PICK_MICROGRAPH_FINAL"):
        assert k in keys
    assert keys["0276_PICK_MICROGRAPH_FINAL"] == "run_corr_lowpass_mic"
    assert keys["0233_PICK_CORRELATION_MICROGRAPH"] == "mics"
    searched = peaks(work / "run_corr_peaks.plt")
    full = peaks(work / keys["0247_PICK_CORRELATION_PEAKS"])
    np.testing.assert_array_equal(full[:, :2], searched[:, :2] * 3)
    np.testing.assert_array_equal(full[:, 2], searched[:, 2])
    # the particles of the fixture lie near the found peaks (in input pixels)
    blobs = np.array(pf.BLOBS)
    first = full[full[:, 2] == 1][:, :2]
    assert min(np.abs(blobs - first[0]).sum(axis=1)) <= 8


def test_test_location_without_resizing(work):
    answers = ["NO", "NO", "CCF_MATCHING", "mics,5", "refs", "NO", "NO", "NO", "4", "5", "36,36", "20", "12,12",
               "NO"]
    r = run(work, answers)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(work, "trammelon")
    assert ("ORIENTATIONS", "4") in rec.answers
    keys = sr.project_keys(work / "proj")
    assert keys["0247_PICK_CORRELATION_PEAKS"] == "run_corr_peaks.plt"
    assert keys["0233_PICK_CORRELATION_MICROGRAPH"] == "mics"
    assert set(peaks(work / "run_corr_peaks.plt")[:, 2]) == {5}
    assert images(work / "run_corr_ccf").shape == (1, 96, 96)


@pytest.mark.parametrize("answers", [
    ["YES", "YES", "RESIZE", "none", "refs", "3", "NO"],                                   # missing input
    ["YES", "YES", "RESIZE", "mics", "refs", "1", "NO"],                                   # factor below 2
    ["NO", "NO", "CCF_MATCHING", "mics,6", "refs", "NO", "NO", "YES", "5", "36,36", "20", "12,12", "NO"],
])
def test_refusals(work, answers):
    r = run(work, answers)
    assert r.status == 1 and "**ERROR" in r.out
    assert not list(work.glob("run_corr*"))
