"""The darmesk stand-in as the class-average selection page runs it: the answers of the self search,
the sort and the extraction against its transcript, the Euler angles it writes into the input, the
pairs and keys it leaves (checked with the independent pair reader and numpy) and its refusals
("**ERROR", exit 1)."""
import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr

DARMESK = kxtest.program("zuno", "darmesk")
HEAD = ["GUI_MODE", "run", "proj"]
N = 12


def run(cwd, answers, star=True):
    return sr.typed([DARMESK], cwd, HEAD + list(answers) + (["*"] if star else []), sr.env())


def last(cwd):
    return sr.transcript(cwd, "darmesk")[-1]


@pytest.fixture
def work(tmp_path):
    """Twelve 16 x 16 class averages whose sigmas grow with the location, pixel size 2.5."""
    rng = np.random.default_rng(3)
    imgs = np.stack([rng.normal(scale=1.0 + i, size=(16, 16)) for i in range(N)]).astype(np.float32)
    korvex_pair.write_pair(tmp_path / "cls", imgs, headers={123: 2.5})
    (tmp_path / "proj").write_text("")
    return tmp_path


def set_group(base, group):
    for loc in range(1, N + 1):
        korvex_pair.patch_slot(base, loc, 60, group)


@pytest.mark.parametrize("group, stay, answers", [
    (1, 0.0, ["AR_SELF_SEARCH", "cls", "2"]),
    (0, 0.0, ["AR_SELF_SEARCH", "cls", "2"]),
    (5, 20.0, ["AR_SELF_SEARCH", "cls", "5", "2", "20"]),
])
def test_self_search_asks_the_symmetry_only_above_one_and_writes_the_angles(work, group, stay, answers):
    set_group(work / "cls", group)
    r = run(work, answers)
    assert r.status == 0, r.out
    t = last(work)
    assert [a for _, a in t.answers] == HEAD + answers
    heads = korvex_pair.read_pair(work / "cls").headers
    betas = np.array([h[66] for h in heads])
    np.testing.assert_allclose(betas, np.linspace(0, 90 - stay, N), atol=1e-4)
    assert all(0 <= h[65] < 360 and 0 <= h[67] < 360 for h in heads)
    assert all(h[123] == 2.5 and h[60] == group for h in heads)   # nothing else changed


def test_sort_asks_each_value_after_yes_and_keeps_the_best_first(work):
    r = run(work, ["START_SORT", "cls", "YES", "0.5", "NO", "NO"])
    assert r.status == 0, r.out
    t = last(work)
    assert [c for c, _ in t.answers][3:] == ["MODE", "INPUT_FILE", "SORT_SIGMA", "SIGMA_VALUE", "SORT_MEMBERS",
                                             "SORT_ERROR"]
    keys = sr.project_keys(work / "proj")
    out = keys["0428_CLASSUMS_3D_STARTUP_SORT"]
    assert out == "run_2d_start_sort_classums"
    got = korvex_pair.read_pair(work / out).stack().astype(np.float64)
    src = korvex_pair.read_pair(work / "cls").stack().astype(np.float64)
    order = np.argsort(-src.std(axis=(1, 2)), kind="stable")[:6]
    np.testing.assert_array_equal(got, src[order])
    assert all(h[123] == 2.5 for h in korvex_pair.read_pair(work / out).headers)
    # A value above 1 is a number of images; one criterion on its own at 0.9 keeps 90 %.
    assert run(work, ["START_SORT", "cls", "NO", "YES", "3", "NO"]).status == 0
    assert len(korvex_pair.read_pair(work / out).locations) == 3
    assert run(work, ["START_SORT", "cls", "NO", "YES", "0.9", "NO"]).status == 0
    assert [a for _, a in last(work).answers][5:] == ["NO", "YES", "0.9", "NO"]
    assert len(korvex_pair.read_pair(work / out).locations) == 11


@pytest.mark.parametrize("answers, locations", [
    (["USE_ALL"], list(range(1, N + 1))),
    (["RANGE", "3,5"], [3, 4, 5]),
    (["PLT_FILE", "marks.plt"], [3, 7, 12]),
])
def test_extract_copies_the_chosen_images(work, answers, locations):
    (work / "marks.plt").write_text("3\n7\n12\n")
    r = run(work, ["START_EXTRACT", "cls"] + answers)
    assert r.status == 0, r.out
    keys = sr.project_keys(work / "proj")
    out = keys["0430_CLASSUMS_FOR_NEXT_3D_STARTUP"]
    assert keys["0429_CLASSUMS_3D_STARTUP_EXTRACT"] == out == "run_2d_extract_classums"
    src = korvex_pair.read_pair(work / "cls").stack()
    got = korvex_pair.read_pair(work / out).stack()
    np.testing.assert_array_equal(got, src[[l - 1 for l in locations]])


def test_random_extraction_follows_its_seed(work):
    answers = ["START_EXTRACT", "cls", "RANDOM", "2147483647", "4"]
    assert run(work, answers).status == 0
    first = korvex_pair.read_pair(work / "run_2d_extract_classums").stack()
    assert first.shape[0] == 4
    assert run(work, answers).status == 0
    np.testing.assert_array_equal(korvex_pair.read_pair(work / "run_2d_extract_classums").stack(), first)
    assert [a for _, a in last(work).answers][-3:] == ["RANDOM", "2147483647", "4"]


@pytest.mark.parametrize("answers, marks", [
    (["AR_SELF_SEARCH", "missing", "2"], None),
    (["START_EXTRACT", "cls", "RANGE", "10,13"], None),
    (["START_EXTRACT", "cls", "RANGE", "0,3"], None),
    (["START_EXTRACT", "cls", "PLT_FILE", "marks.plt"], "3\n13\n"),
    (["START_EXTRACT", "cls", "PLT_FILE", "none.plt"], None),
    (["START_EXTRACT", "cls", "RANDOM", "1", "13"], None),
    (["START_SORT", "cls", "YES", "many", "NO", "NO"], None),
])
def test_refusals_end_with_error_and_write_nothing(work, answers, marks):
    if marks is not None:
        (work / "marks.plt").write_text(marks)
    before = (work / "cls.hed").read_bytes()
    r = run(work, answers)
    assert r.status == 1 and "**ERROR" in r.out, r.out
    assert sr.project_keys(work / "proj") == {}
    assert not (work / "run_2d_extract_classums.hed").exists()
    assert (work / "cls.hed").read_bytes() == before


def startup(multiple, number="3", group="1", refine="NO", size="32"):
    """The random start-up's answers of a plain run (the page's rows, no switch set but refinement)."""
    a = ["MULTIPLE_3D_RANDOM_STARTUP" if multiple else "SINGLE_3D_RANDOM_STARTUP", "NO", refine, "cls",
         "0", "NO", group] + ([number] if multiple else [])
    if refine == "YES":
        a += ["RANDOM", "15", "3", "-99999", "NO"]
    a += ["5"] + (["5"] if group != "1" else []) + ["YES", "0.1", "0", "0.75", "NO", "4"]
    if refine == "YES":
        a += ["ANCHORSET_OUTPUT", "NO"]
    a += ["YES", "0.8", "0.75", "0.8", "NO", "AUTO_MASKING", "0.05", "0.25", "0.05", "12"]
    if refine == "YES":
        a += ["NO", "NO", "NO", "10"]
    a += ["YES", "0.15", size] + (["NO"] if refine == "YES" else [])
    return a


def test_random_startup_writes_volumes_reprojections_and_surface_views(work):
    r = run(work, startup(True))
    assert r.status == 0, r.out
    keys = sr.project_keys(work / "proj")
    vol = korvex_pair.read_pair(work / keys["0460_LAST_3D_STARTUP"])
    assert len(vol.locations) == 3 * 16
    assert vol.headers[0][61] == 16 and vol.headers[0][62] == 3
    for key in ("0460_LAST_3D_STARTUP", "0461_LAST_3D_STARTUP_RAW", "0462_LAST_3D_STARTUP_FILTERED"):
        heads = korvex_pair.read_pair(work / keys[key]).headers
        assert {(h[60], h[123]) for h in heads} == {(1, 2.5)}, key
    first, second = vol.stack()[:16], vol.stack()[16:32]
    assert not np.allclose(first, second)                   # one offset per volume
    repro = korvex_pair.read_pair(work / keys["0470_LAST_3D_STARTUP_REPRO"])
    assert len(repro.locations) == N
    assert sorted({h[51] for h in repro.headers}) == [1, 2, 3]
    surf = korvex_pair.read_pair(work / keys["0480_LAST_3D_STARTUP_SURFACE"])
    assert len(surf.locations) == 3 * 10 and surf.stack().shape[1:] == (32, 32)
    assert keys["0462_LAST_3D_STARTUP_FILTERED"].endswith("1") and keys["0450_LAST_NUMBER_3D"] == "1"
    assert "0481_LAST_CLASSUMS_USED_IN_3D_STARTUP" not in keys
    assert run(work, startup(False)).status == 0
    assert sr.project_keys(work / "proj")["0450_LAST_NUMBER_3D"] == "2"
    assert korvex_pair.read_pair(work / keys["0460_LAST_3D_STARTUP"]).headers[0][62] == 1


@pytest.mark.parametrize("answers, message", [
    (startup(True, number="0"), "At least one 3D"),
    (startup(True, group="0"), "point group"),
    (startup(True, size="1"), "sizes do not fit"),
])
def test_random_startup_refuses_what_does_not_fit(work, answers, message):
    r = run(work, answers)
    assert r.status == 1
    assert "**ERROR" in r.out and message in r.out


def test_random_startup_names_its_outputs_after_the_prefix_and_an_underscore(work):
    """As every other program of the work flow names them: "<prefix>_…", the iterations too."""
    (work / ".standin_darmesk.ctl").write_text("ROUNDS: 2\n")
    r = run(work, startup(True, refine="YES"))
    assert r.status == 0, r.out
    made = sorted(p.stem for p in work.glob("*.hed") if p.stem != "cls")
    assert made and all(m.startswith("run_") for m in made), made
    assert sr.project_keys(work / "proj")["0460_LAST_3D_STARTUP"] == "run_startup_3d"
