"""The darmesk stand-in as the anchor-set refinement page runs it: the answers of both refine
modes against its transcript, the iteration files of each pair of rounds with their deletion
requests, the result pairs and keys it leaves, and its refusals ("**ERROR", exit 1)."""
import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr

DARMESK = kxtest.program("zuno", "darmesk")
HEAD = ["GUI_MODE", "run", "proj"]
N = 12


def run(cwd, answers):
    return sr.typed([DARMESK], cwd, HEAD + list(answers), sr.env())


@pytest.fixture
def work(tmp_path):
    """Twelve 16 x 16 class averages and three 16^3 volumes, point group 1, pixel size 2.5."""
    rng = np.random.default_rng(5)
    cls = rng.normal(size=(N, 16, 16)).astype(np.float32)
    korvex_pair.write_pair(tmp_path / "cls", cls, headers={60: 1, 123: 2.5})
    vols = rng.normal(size=(3 * 16, 16, 16)).astype(np.float32)
    korvex_pair.write_pair(tmp_path / "vols", vols, headers={60: 1, 61: 16, 62: 3, 123: 2.5})
    (tmp_path / "proj").write_text("")
    return tmp_path


def refine(multiple, restrict=False, lowpass=False, exclude=("NO", "NO"), within=None, mpi=None,
           volumes="vols", group="1", first="4", size="32"):
    """The page's answers after the work-flow head, as its logic types them."""
    a = ["REFINE_MULTIPLE_3D" if multiple else "REFINE_SINGLE_3D"]
    a += ["YES", "0,0", "90,0", "-999"] if restrict else ["NO"]
    a += [volumes, "cls", group, "RANDOM", "15", "3", "-99999", "NO", "5", "NO", "NO", "ANCHORSET_OUTPUT"]
    a += ["0.75"] if multiple else []
    a += ["YES", "0.8", "0.75", "0.8"] + (["YES", "0.8"] if lowpass else ["NO"])
    a += ["AUTO_MASKING", "0.05", "0.25", "0.05", "12", "NO"] + list(exclude)
    a += ["0.5"] if "YES" in exclude else []
    a += ["10", first]
    if multiple:
        a += ["YES", str(within)] if within else ["NO"]
    a += ["YES", "0.15", size] + (["YES", str(mpi)] if mpi else ["NO"]) + ["*"]
    return a


def test_both_modes_ask_the_page_rows_and_leave_their_results(work):
    answers = refine(True, restrict=True, lowpass=True, exclude=("YES", "NO"), within=5, mpi=3)
    r = run(work, answers)
    assert r.status == 0, r.out
    t = sr.transcript(work, "darmesk")[-1]
    assert [a for _, a in t.answers] == HEAD + answers[:-1]
    keys = sr.project_keys(work / "proj")
    vol = korvex_pair.read_pair(work / keys["0490_LAST_3D"])
    assert len(vol.locations) == 3 * 16 and vol.headers[0][61] == 16 and vol.headers[0][62] == 3
    assert keys["0450_LAST_NUMBER_3D"] == "4"
    assert keys["0492_LAST_3D_FILTERED"].endswith("4")
    assert korvex_pair.read_pair(work / keys["0491_LAST_3D_RAW"]).headers[0][62] == 3
    repro = korvex_pair.read_pair(work / keys["0500_LAST_3D_REPRO"])
    assert sorted({h[51] for h in repro.headers}) == [1, 2, 3]
    assert len(korvex_pair.read_pair(work / keys["0510_LAST_3D_SURFACE"]).locations) == 3 * 10
    used = korvex_pair.read_pair(work / keys["0520_LAST_CLASSUMS_USED_IN_3D"])
    assert len(used.locations) == N // 2 and sorted({h[51] for h in used.headers}) == [1, 2, 3]
    assert keys["6000_LAST_3D"] and keys["6030_LAST_3D_REPRO"] and keys["6040_LAST_3D_SURFACE"]

    # Single 3D: one volume, no filtered pair, every class average used.
    (work / "proj").write_text("")
    single = refine(False)
    r = run(work, single)
    assert r.status == 0, r.out
    assert [a for _, a in sr.transcript(work, "darmesk")[-1].answers] == HEAD + single[:-1]
    keys = sr.project_keys(work / "proj")
    assert korvex_pair.read_pair(work / keys["0490_LAST_3D"]).headers[0][62] == 1
    assert "0492_LAST_3D_FILTERED" not in keys
    assert len(korvex_pair.read_pair(work / keys["0520_LAST_CLASSUMS_USED_IN_3D"]).locations) == N


def test_two_rounds_make_an_iteration_and_ask_to_delete_the_previous_one(work):
    (work / ".standin_darmesk.ctl").write_text("ROUNDS: 4\n")
    r = run(work, refine(True, first="7"))
    assert r.status == 0, r.out
    text = (work / "proj").read_text().splitlines()
    deletes = [l.split(": ", 1)[1] for l in text if l.startswith("9000_DELETE:")]
    assert deletes == ["runrefine_iter7_3d", "runrefine_iter7_repro", "runrefine_iter7_surf"]
    keys = sr.project_keys(work / "proj")
    assert keys["6000_LAST_3D"] == "runrefine_iter8_3d" and keys["0450_LAST_NUMBER_3D"] == "8"
    assert all((work / f"runrefine_iter{i}_surf.hed").exists() for i in (7, 8))
    assert not (work / "runrefine_iter9_3d.hed").exists()


def write_volume_file(work, name, sections, per_volume, volumes, group=1, side=16):
    data = np.zeros((sections, side, side), dtype=np.float32)
    korvex_pair.write_pair(work / name, data, headers={60: group})
    korvex_pair.patch_slot(work / name, 1, 61, per_volume)
    korvex_pair.patch_slot(work / name, 1, 62, volumes)


@pytest.mark.parametrize("setup, answers, message", [
    (lambda w: write_volume_file(w, "flat", 5, 1, 1), refine(False, volumes="flat"), "no volume file"),
    (lambda w: write_volume_file(w, "short", 20, 16, 3), refine(True, volumes="short"), "no volume file"),
    (lambda w: write_volume_file(w, "sym", 16, 16, 1, group=2), refine(False, volumes="sym"), "point groups differ"),
    (lambda w: write_volume_file(w, "small", 8, 8, 1, side=8), refine(False, volumes="small"), "do not fit"),
    (lambda w: None, refine(True, group="2"), "point groups differ"),
    (lambda w: None, refine(True, size="1"), "sizes do not fit"),
    (lambda w: None, refine(True, volumes="missing"), ""),
])
def test_refusals_end_with_error_and_write_no_result(work, setup, answers, message):
    setup(work)
    before = (work / "vols.hed").read_bytes()
    r = run(work, answers)
    assert r.status == 1 and "**ERROR" in r.out and message in r.out, r.out
    assert "0490_LAST_3D" not in sr.project_keys(work / "proj")
    assert (work / "vols.hed").read_bytes() == before
