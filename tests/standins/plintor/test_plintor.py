"""The plintor stand-in as the get-references page types it: the transcript (no head), the destination
equal to the listed images of the source in ascending order, and its refusals."""
import sys
from pathlib import Path

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import korvex_pair  # noqa: E402
import kxtest  # noqa: E402
import picking_fixture as pf  # noqa: E402
import standin_run as sr  # noqa: E402

PLINTOR = kxtest.program("dadadu", "plintor")
CODES = ["DATA_TYPE", "OPERATION", "INPUT_FILE", "OUTPUT_FILE", "LIST_KIND", "LIST_FILE"]


@pytest.fixture
def source(tmp_path):
    data = np.random.default_rng(3).normal(size=(45, 6, 8)).astype(np.float32)
    korvex_pair.write_pair(tmp_path / "classes", data)
    return tmp_path, data


def extract(cwd, listing, output="refs"):
    (cwd / (output + ".plt")).write_text(listing)
    return pf.run(PLINTOR, cwd, ["2D_IMAGES", "EXTRACT", "classes", output, "PLT_FILE", output + ".plt"], head=False)


def test_copies_the_listed_images(source):
    cwd, data = source
    r = extract(cwd, "3\n12\n40\n")
    assert r.status == 0, r.out
    (rec,) = sr.transcript(cwd, "plintor")
    assert rec.answers == list(zip(CODES, ["2D_IMAGES", "EXTRACT", "classes", "refs", "PLT_FILE", "refs.plt"]))
    np.testing.assert_array_equal(korvex_pair.read_pair(cwd / "refs").stack(), data[[2, 11, 39]])
    # Out of order and repeated: ascending, each once.
    assert extract(cwd, "40\n3\n40\n", "again").status == 0
    np.testing.assert_array_equal(korvex_pair.read_pair(cwd / "again").stack(), data[[2, 39]])


@pytest.mark.parametrize("listing, message", [
    ("", "names no location"),
    ("\n\n", "names no location"),
    ("0\n", "outside"),
    ("46\n", "outside"),
    ("3\nseven\n", "not a location"),
])
def test_refusals(source, listing, message):
    cwd, _ = source
    r = extract(cwd, listing)
    assert r.status == 1 and "**ERROR" in r.out and message in r.out, r.out
    assert not (cwd / "refs.hed").exists() and not (cwd / "refs.img").exists()


def test_missing_source_and_list(source):
    cwd, _ = source
    r = pf.run(PLINTOR, cwd, ["2D_IMAGES", "EXTRACT", "none", "refs", "PLT_FILE", "refs.plt"], head=False)
    assert r.status == 1 and "**ERROR" in r.out
    (cwd / "refs.plt").write_text("1\n")
    r = pf.run(PLINTOR, cwd, ["2D_IMAGES", "EXTRACT", "none", "refs", "PLT_FILE", "refs.plt"], head=False)
    assert r.status == 1 and "**ERROR" in r.out
    r = pf.run(PLINTOR, cwd, ["2D_IMAGES", "EXTRACT", "classes", "classes", "PLT_FILE", "refs.plt"], head=False)
    assert r.status == 1 and "overwrite" in r.out
    assert korvex_pair.read_pair(cwd / "classes").stack().shape[0] == 45
