"""The fenwold stand-in as the modulation page runs it: the histogram of the peak values printed in
36 bars, no key and no file; its refusals."""
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import korvex_pair  # noqa: E402
import kxtest  # noqa: E402
import picking_fixture as pf  # noqa: E402
import standin_run as sr  # noqa: E402

FENWOLD = kxtest.program("stand", "fenwold")
ANSWERS = ["HISTOGRAM", "ALL_IMAGES", "CCC", "36", "76", "NO", "stack"]


def test_histogram(tmp_path):
    korvex_pair.write_pair(tmp_path / "stack", np.zeros((10, 4, 4), np.float32),
                           headers=[{79: 1000 * (k % 3)} for k in range(10)])
    before = sorted(p.name for p in tmp_path.iterdir() if p.suffix in (".hed", ".img", ".plt") or p.name == "proj")
    r = pf.run(FENWOLD, tmp_path, ANSWERS, head=False)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(tmp_path, "fenwold")
    assert rec.answers == list(zip(["REQUEST", "IMAGES", "VALUE", "BARS", "WIDTH", "LOG_SCALE", "INPUT_FILE"], ANSWERS))
    bars = [line for line in r.out.splitlines() if line[:12].strip().replace(".", "").isdigit() and len(line.split()) >= 2]
    assert len(bars) == 36
    counts = [int(line.split()[1]) for line in bars]
    assert sum(counts) == 10 and counts[0] == 4 and counts[-1] == 3
    assert max(len(line.split()[2]) for line in bars if len(line.split()) > 2) == 76
    assert sorted(p.name for p in tmp_path.iterdir() if p.suffix in (".hed", ".img", ".plt") or p.name == "proj") == before   # no file, no key


def test_refusal(tmp_path):
    r = pf.run(FENWOLD, tmp_path, ANSWERS, head=False)
    assert r.status == 1 and "**ERROR" in r.out
