"""The lorvane stand-in as the correlation page runs it: the peaks rescaled to the unresized
micrographs (x and y times the factor, the location kept), no key; its refusals."""
import sys
from pathlib import Path

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import kxtest  # noqa: E402
import picking_fixture as pf  # noqa: E402
import standin_run as sr  # noqa: E402

LORVANE = kxtest.program("plt", "lorvane")
CODES = ["INPUT_KIND", "OPERATION", "INPUT_FILE", "OUTPUT_FILE", "FACTOR"]


def answers(factor="3", inp="peaks.plt", out="full.plt"):
    return ["COORDINATES_ONLY", "UNCOARSE", inp, out, factor]


def test_rescaled_peaks(tmp_path):
    rows = np.array([[10, 20, 1], [33, 7, 1], [1, 1, 4]])
    (tmp_path / "peaks.plt").write_text("".join("%10d %10d %10d\n" % tuple(r) for r in rows))
    r = pf.run(LORVANE, tmp_path, answers(), head=False)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(tmp_path, "lorvane")
    assert rec.answers == list(zip(CODES, answers()))
    full = np.loadtxt(tmp_path / "full.plt", dtype=int, ndmin=2)
    np.testing.assert_array_equal(full[:, :2], np.loadtxt(tmp_path / "peaks.plt", dtype=int)[:, :2] * 3)
    np.testing.assert_array_equal(full[:, 2], rows[:, 2])
    assert all(len(line) == 32 for line in (tmp_path / "full.plt").read_text().splitlines())
    assert not (tmp_path / "proj").exists()   # no key


@pytest.mark.parametrize("case", ["missing", "factor0", "kind", "same"])
def test_refusals_write_nothing(tmp_path, case):
    (tmp_path / "peaks.plt").write_text("%10d %10d %10d\n" % (1, 2, 1))
    a = {"missing": answers(inp="none.plt"), "factor0": answers(factor="0"),
         "kind": ["WHOLE_FILE"] + answers()[1:], "same": answers(out="peaks.plt")}[case]
    r = pf.run(LORVANE, tmp_path, a, head=False)
    assert r.status == 1 and "**ERROR" in r.out
    assert not (tmp_path / "full.plt").exists()
    assert (tmp_path / "peaks.plt").read_text() == "%10d %10d %10d\n" % (1, 2, 1)
