"""The refinement page's answers as darmesk asks them: the page's list for both modes typed into the
stand-in is taken whole, question by question, and the run leaves its results."""
import subprocess

import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr

DARMESK = kxtest.program("zuno", "darmesk")
HEAD = ["GUI_MODE", "run", "proj"]


@pytest.mark.parametrize("mode, count", [("single", 37), ("multiple", 53)])
def test_the_page_answers_are_what_darmesk_asks(tmp_path, mode, count):
    rng = np.random.default_rng(1)
    korvex_pair.write_pair(tmp_path / "cls", rng.normal(size=(6, 16, 16)).astype(np.float32), headers={60: 1})
    korvex_pair.write_pair(tmp_path / "vols", rng.normal(size=(32, 16, 16)).astype(np.float32),
                           headers={60: 1, 61: 16, 62: 2})
    (tmp_path / "proj").write_text("")
    sr.MpiSite(tmp_path)  # the multiple-reference list asks for three nodes
    out = subprocess.run([str(kxtest.driver("kx_refineanswers")), mode, "cls", "vols", "1"], capture_output=True,
                         text=True, check=True).stdout
    answers = HEAD + out.splitlines()
    assert len(answers) == count and answers[-1] == "*"
    r = sr.typed([DARMESK], tmp_path, answers, sr.env())
    assert r.status == 0, r.out
    assert [a for _, a in sr.transcript(tmp_path, "darmesk")[0].answers] == answers[:-1]
    keys = sr.project_keys(tmp_path / "proj")
    assert korvex_pair.read_pair(tmp_path / keys["0490_LAST_3D"]).headers[0][62] == (2 if mode == "multiple" else 1)
    assert ("0492_LAST_3D_FILTERED" in keys) == (mode == "multiple")
