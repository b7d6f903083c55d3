"""The kelvarn stand-in as the picking pages run it: cutting a box about every peak in file order
(padded at the edges) and extracting a range or all of a stack, with its transcripts and refusals."""
import sys
from pathlib import Path

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import korvex_pair  # noqa: E402
import kxtest  # noqa: E402
import picking_fixture as pf  # noqa: E402
import standin_run as sr  # noqa: E402

KELVARN = kxtest.program("zuno", "kelvarn")
HEAD = list(zip(["GUI_MODE", "FILE_PREFIX", "PROJECT_FILE"], pf.HEAD))


@pytest.fixture
def work(tmp_path):
    pf.micrographs(tmp_path / "mics")
    return tmp_path


def test_cut_is_one_box_a_line(work):
    (work / "given.plt").write_text("%10d %10d %10d\n%10d %10d %10d\n%10d %10d %10d\n%10d %10d %10d\n"
                                    % (64, 64, 2, 2, 3, 1, 30, 90, 2, 0, 0, 0))
    r = pf.run(KELVARN, work, ["CUT_IMAGES", "CORRELATION_PICKING", "mics", "given.plt", "16,16"])
    assert r.status == 0, r.out
    (rec,) = sr.transcript(work, "kelvarn")
    assert rec.answers == HEAD + [("MODE", "CUT_IMAGES"), ("PICKING", "CORRELATION_PICKING"), ("INPUT_FILE", "mics"),
                                  ("PEAKS_FILE", "given.plt"), ("BOX_SIZE", "16,16")]
    keys = sr.project_keys(work / "proj")
    assert keys["0285_PICK_CORRELATION_PARTICLES_ALL"] == "run_mod_particles_all"
    mics = korvex_pair.read_pair(work / "mics").stack()
    cut = korvex_pair.read_pair(work / "run_mod_particles_all")
    stack = cut.stack()
    assert stack.shape == (3, 16, 16)                       # the line after location 0 is not read
    np.testing.assert_allclose(stack[0], mics[1, 56:72, 56:72], rtol=1e-6)
    np.testing.assert_allclose(stack[2], mics[1, 22:38, 82:98], rtol=1e-6)
    # At the edge the box is padded with the micrograph's average.
    np.testing.assert_allclose(stack[1, 6:, 5:], mics[0, 0:10, 0:11], rtol=1e-6)
    np.testing.assert_allclose(stack[1, 0, 0], mics[0].mean(), rtol=1e-4)
    heights = [h[79] for h in cut.headers]
    assert heights[0] > heights[1] > 0                      # the peak value: a particle stands out


@pytest.mark.parametrize("selection, want", [(["RANGE_OF_IMAGES", "3,10"], range(2, 10)), (["USE_ALL"], range(0, 12))])
def test_extract(work, selection, want):
    korvex_pair.write_pair(work / "good", np.arange(12 * 4 * 4, dtype=np.float32).reshape(12, 4, 4),
                           headers=[{79: 100 + k} for k in range(12)])
    r = pf.run(KELVARN, work, ["EXTRACT_IMAGES", "MODULATION_PICKING", "good"] + selection)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(work, "kelvarn")
    codes = ["MODE", "PICKING", "INPUT_FILE", "SELECTION"] + (["RANGE"] if len(selection) == 2 else [])
    assert rec.answers == HEAD + list(zip(codes, ["EXTRACT_IMAGES", "MODULATION_PICKING", "good"] + selection))
    keys = sr.project_keys(work / "proj")
    assert keys["0282_PICK_MODULATION_PARTICLES_FINAL"] == keys["0294_LAST_PARTICLES_PICKED"] == "run_mod_particles_final"
    final = korvex_pair.read_pair(work / "run_mod_particles_final")
    good = korvex_pair.read_pair(work / "good").stack()
    np.testing.assert_array_equal(final.stack(), good[list(want)])
    assert [h[79] for h in final.headers] == [100 + k for k in want]


@pytest.mark.parametrize("answers, message", [
    (["CUT_IMAGES", "MODULATION_PICKING", "mics", "none.plt", "16,16"], "none.plt"),
    (["CUT_IMAGES", "MODULATION_PICKING", "mics", "given.plt", "16,20"], "square"),
    (["CUT_IMAGES", "MODULATION_PICKING", "mics", "far.plt", "16,16"], "outside"),
    (["EXTRACT_IMAGES", "MODULATION_PICKING", "mics", "RANGE_OF_IMAGES", "4,2"], "backwards"),
    (["EXTRACT_IMAGES", "MODULATION_PICKING", "mics", "RANGE_OF_IMAGES", "1,9"], "from 1 to 5"),
])
def test_refusals(work, answers, message):
    (work / "given.plt").write_text("%10d %10d %10d\n" % (5, 5, 1))
    (work / "far.plt").write_text("%10d %10d %10d\n" % (5, 5, 9))
    r = pf.run(KELVARN, work, answers)
    assert r.status == 1 and "**ERROR" in r.out and message in r.out, r.out
    assert not (work / "proj").exists()


def test_hand_picks_are_cut_in_location_order_and_the_final_run_keeps_or_leaves_out_the_marks(work):
    # The picking view's file: the micrograph stored last comes first; other lines are no picks.
    (work / "picks.plt").write_text("%10d %10d %10d\n%10d %10d %10d\nnot a pick\n%10d %10d %10d\n%10d %10d %10d\n"
                                    % (64, 64, 3, 30, 30, 3, 95, 40, 1, 0, 0, 0))
    r = pf.run(KELVARN, work, ["CUT_IMAGES", "INTERACTIVE_PICKING", "mics", "picks.plt", "16,16"])
    assert r.status == 0, r.out
    assert sr.transcript(work, "kelvarn")[-1].answers[3:] == [
        ("MODE", "CUT_IMAGES"), ("PICKING", "INTERACTIVE_PICKING"), ("INPUT_FILE", "mics"),
        ("PEAKS_FILE", "picks.plt"), ("BOX_SIZE", "16,16")]
    keys = sr.project_keys(work / "proj")
    assert keys["0289_PICK_INTERACTIVE_PARTICLES_ALL"] == "run_mod_particles_all"
    mics = korvex_pair.read_pair(work / "mics").stack()
    cut = korvex_pair.read_pair(work / "run_mod_particles_all").stack()
    assert cut.shape == (3, 16, 16)
    np.testing.assert_allclose(cut[0], mics[0, 87:103, 32:48], rtol=1e-6)   # location 1 first
    np.testing.assert_allclose(cut[1], mics[2, 56:72, 56:72], rtol=1e-6)
    np.testing.assert_allclose(cut[2], mics[2, 22:38, 22:38], rtol=1e-6)

    stack = np.arange(12 * 4 * 4, dtype=np.float32).reshape(12, 4, 4)
    korvex_pair.write_pair(work / "cut", stack)
    (work / "marked.plt").write_text("3\n7\n12\n")
    for selection, want in [(["USE_ALL"], list(range(12))),
                            (["PLT_LOCATIONS", "EXCLUDE", "marked.plt"], [k for k in range(12) if k not in (2, 6, 11)]),
                            (["PLT_LOCATIONS", "EXTRACT", "marked.plt"], [2, 6, 11])]:
        r = pf.run(KELVARN, work, ["EXTRACT_IMAGES", "INTERACTIVE_PICKING", "cut"] + selection)
        assert r.status == 0, r.out
        codes = ["SELECTION", "LIST_MODE", "LIST_FILE"][:len(selection)]
        assert sr.transcript(work, "kelvarn")[-1].answers[6:] == list(zip(codes, selection))
        keys = sr.project_keys(work / "proj")
        assert keys["0290_PICK_INTERACTIVE_PARTICLES_FINAL"] == keys["0294_LAST_PARTICLES_PICKED"] == "run_mod_particles_final"
        np.testing.assert_array_equal(korvex_pair.read_pair(work / "run_mod_particles_final").stack(), stack[want])


def test_references_are_cut_from_the_picks_stored_beside_the_micrograph(work):
    # The page types the input's name with ".plt"; the view stores the picks under the stem.
    (work / "mics.plt").write_text("%10d %10d %10d\n%10d %10d %10d\n" % (64, 64, 1, 30, 90, 1))
    r = pf.run(KELVARN, work, ["CUT_IMAGES", "REFERENCE_PICKING", "mics.hed", "mics.hed.plt", "20,20"])
    assert r.status == 0, r.out
    keys = sr.project_keys(work / "proj")
    assert keys["0250_PICK_REFERENCE"] == "run_mod_references"
    assert keys["0270_PICK_REFERENCE_TYPE"] == "OTHER_IMAGE_FILE"
    refs = korvex_pair.read_pair(work / "run_mod_references").stack()
    mics = korvex_pair.read_pair(work / "mics").stack()
    assert refs.shape == (2, 20, 20)
    np.testing.assert_allclose(refs[1], mics[0, 20:40, 80:100], rtol=1e-6)


@pytest.mark.parametrize("answers, message", [
    (["CUT_IMAGES", "INTERACTIVE_PICKING", "mics", "empty.plt", "16,16"], "No particle"),
    (["CUT_IMAGES", "REFERENCE_PICKING", "mics", "mics.plt", "16,16"], "mics.plt"),
    (["EXTRACT_IMAGES", "INTERACTIVE_PICKING", "cut", "PLT_LOCATIONS", "EXCLUDE", "outside.plt"], "from 1 to 4"),
    (["EXTRACT_IMAGES", "INTERACTIVE_PICKING", "cut", "PLT_LOCATIONS", "EXCLUDE", "all.plt"], "No image"),
    (["EXTRACT_IMAGES", "INTERACTIVE_PICKING", "cut", "PLT_LOCATIONS", "KEEP", "all.plt"], "EXCLUDE or EXTRACT"),
    (["EXTRACT_IMAGES", "REFERENCE_PICKING", "cut", "USE_ALL"], "only cut"),
])
def test_hand_pick_refusals(work, answers, message):
    (work / "empty.plt").write_text("%10d %10d %10d\n" % (0, 0, 0))
    korvex_pair.write_pair(work / "cut", np.zeros((4, 4, 4), dtype=np.float32))
    (work / "outside.plt").write_text("2\n5\n")
    (work / "all.plt").write_text("1\n2\n3\n4\n")
    r = pf.run(KELVARN, work, answers)
    assert r.status == 1 and "**ERROR" in r.out and message in r.out, r.out
    assert not (work / "proj").exists()
