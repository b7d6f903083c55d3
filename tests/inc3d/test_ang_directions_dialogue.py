"""The projection-direction dialogue as a program asks it: each way of making a set, answered from
an answer file, the questions it asks, and the set it gives."""
import numpy as np
import pytest

import korvex_pair as kp
import kxtest

DRV = kxtest.driver("kx_eulerdrv")
TAG = "eulerpy"


def run(tmp_path, answers, capacity=100, qonly=False, files=None, batch=True):
    (tmp_path / "lognames.drv").write_text("edrv:   %s/\n" % tmp_path)
    for name, text in (files or {}).items():
        (tmp_path / name).write_text(text)
    (tmp_path / "answers.txt").write_text("".join("%s: %s\n" % kv for kv in answers))
    env = {"KORVEX_PID": TAG, "KX_EULER_CAPACITY": str(capacity)}
    if qonly:
        env["KX_EULER_QONLY"] = "1"
    if batch:
        env["KORVEX_BATCH"] = "1"
    r = kxtest.run([DRV, "ZUNO_INP", "answers.txt"], tmp_path, env=env, unset=() if batch else ("KORVEX_BATCH",))
    return r


def result(r):
    """count and the (n, 3) array of triples the driver printed; None when it did not get there."""
    lines = [l[7:] for l in r.stdout.split("\n") if l.startswith("EULER: ")]
    if not lines:
        return None, None
    count = int(lines[0].split("=")[1])
    rows = [list(map(float, l.split()[1:])) for l in lines[1:] if not l.startswith("first=")]
    return count, np.array(rows).reshape(-1, 3)


def opt(name):
    return ("EULER_ANGLES_OPTION", name)


FIXED = [
    ("ORTHOGONAL", [], [(0, 0, 0), (0, 90, 0), (0, 90, 90)]),
    ("TETRAHEDRON", [], [(0, 0, 0), (0, 109.4713, 0), (0, 109.4713, 120), (0, 109.4713, -120)]),
    ("TOMOGRAPHY", [("INTX", "17"), ("TMG0", "TOMO"), ("TMG3", "-80,80")],
     [(-90, -80 + 10 * k, 90) for k in range(17)]),
    ("TOMOGRAPHY", [("INTX", "1"), ("TMG0", "TOMO"), ("TMG3", "-80,80")], [(-90, -80, 90)]),
    ("TOMOGRAPHY", [("INTX", "4"), ("TMG0", "BETA_VARIES"), ("TMG1", "30"), ("TMG3", "0,90")],
     [(0, 0, 30), (0, 30, 30), (0, 60, 30), (0, 90, 30)]),
    ("TOMOGRAPHY", [("INTX", "4"), ("TMG0", "GAMMA_VARIES"), ("TMG2", "70"), ("TMG3", "0,360")],
     [(0, 70, 0), (0, 70, 90), (0, 70, 180), (0, 70, 270)]),
    ("STEREO", [("TMG0", "TOMO"), ("TMG3", "360,0")], [(-90, 360 - 6 * k, 90) for k in range(60)]),
    ("CONE", [("INTX", "5"), ("TMG4", "45")], [(0, 45, -180), (0, 45, -90), (0, 45, 0), (0, 45, 90), (0, 45, 180)]),
    ("CONE", [("INTX", "1"), ("TMG4", "30")], [(0, 30, -180)]),
]


@pytest.mark.parametrize("option,answers,want", FIXED, ids=[f[0] + str(i) for i, f in enumerate(FIXED)])
def test_fixed_sets(tmp_path, option, answers, want):
    r = run(tmp_path, [opt(option)] + answers)
    count, rows = result(r)
    assert r.status == 0, r.stdout
    assert count == len(want), r.stdout
    np.testing.assert_allclose(rows, np.array(want, float), atol=1e-4)


def test_interactive_triples_typed_one_by_one(tmp_path):
    (tmp_path / "lognames.drv").write_text("edrv:   %s/\n" % tmp_path)
    r = kxtest.run([DRV], tmp_path, answers=["INTERACTIVE", "2", "1,2,3", "-4,5.5,6"],
                   env={"KORVEX_PID": TAG}, unset=("KORVEX_BATCH",))
    count, rows = result(r)
    assert count == 2, r.stdout
    assert "Three Euler angles of projection #2" in r.stdout
    np.testing.assert_allclose(rows, [[1, 2, 3], [-4, 5.5, 6]])
    assert "EULINT,2" in (tmp_path / "_etest.dff").read_text()


def test_stereo_of_equal_angles_gives_one_direction_and_stays_within_the_capacity(tmp_path):
    count, rows = result(run(tmp_path, [opt("STEREO"), ("TMG0", "BETA_VARIES"), ("TMG1", "0"), ("TMG3", "10,10")]))
    assert count == 1 and rows.tolist() == [[0, 10, 0]]
    r = run(tmp_path, [opt("STEREO"), ("TMG0", "TOMO"), ("TMG3", "360,0")], capacity=20)
    count, rows = result(r)
    assert count == 20 and rows[0, 1] == 360 and rows[-1, 1] == pytest.approx(360 - 19 * 18)
    assert "**ERROR: Too many projections\n" in r.stdout
    assert "         Max projections corrected to: 20\n" in r.stdout
    r = run(tmp_path, [opt("STEREO"), ("TMG0", "TOMO"), ("TMG3", "360,0")], capacity=60)
    assert result(r)[0] == 60 and "Too many projections" not in r.stdout


def test_number_of_projections_is_kept_within_the_capacity(tmp_path):
    r = run(tmp_path, [opt("TOMOGRAPHY"), ("INTX", "50"), ("TMG0", "TOMO"), ("TMG3", "-80,80")], capacity=8)
    count, rows = result(r)
    assert count == 8, r.stdout
    assert rows[-1, 1] == pytest.approx(80)


def test_uniform_random_spiral_and_icosahedral_sets(tmp_path):
    count, rows = result(run(tmp_path, [opt("UNIFORM"), ("UNIALPH", "ZERO"), ("UUH", "90")]))
    assert count == 1 and rows[0, 1] == 0
    for axes, n in (("5-FOLD", 6), ("3-FOLD", 10), ("2-FOLD", 15)):
        count, rows = result(run(tmp_path, [opt("ICOSAHEDRON"), ("ICOSAHEDRON", axes)]))
        assert count == n, axes
        assert np.all(rows[:, 1] <= 90 + 1e-4)
    # more axes than room: the box, and the set cut to the capacity
    r = run(tmp_path, [opt("ICOSAHEDRON"), ("ICOSAHEDRON", "2-FOLD")], capacity=10)
    count, rows = result(r)
    assert r.status == 0 and count == 10, r.stdout
    assert "**ERROR: Too many projections\n" in r.stdout
    assert "         Max projections corrected to: 10\n" in r.stdout
    np.testing.assert_allclose(rows[:2], [[0, 0, 0], [0, 36, 58.2825]], atol=1e-4)
    count, rows = result(run(tmp_path, [opt("SPIRAL"), ("INTX", "10"), ("SPI", "5")]))
    assert count == 10
    # the same seed gives the same random set; alpha 0 with ZERO
    sets = []
    for _ in range(2):
        count, rows = result(run(tmp_path, [opt("RANDOM"), ("INTX", "6"), ("MY_RANDOM_SEED", "11"),
                                            ("RNDALPH", "ZERO")]))
        assert count == 6
        sets.append(rows)
    np.testing.assert_array_equal(sets[0], sets[1])
    assert np.all(sets[0][:, 0] == 0)
    assert np.all((sets[0][:, 1] >= 0) & (sets[0][:, 1] <= 180))


def test_asymmetric_triangle_sets(tmp_path):
    r = run(tmp_path, [opt("ASYM_TRIANGLE"), ("POINTGROUP_SYMMETRY", "C1"), ("PGOPT", "EQUIDIST"),
                       ("ASTALPH", "ZERO"), ("ANGULAR_INCREMENT", "30")])
    count, rows = result(r)
    assert r.status == 0, r.stdout
    assert count > 10, r.stdout
    assert np.all(rows[:, 0] == 0)
    # RANDOM through PGOPT folds into the triangle of the group, alpha from ROTATE with the warning
    r = run(tmp_path, [opt("POINT_GROUP"), ("POINTGROUP_SYMMETRY", "D2"), ("PGOPT", "RANDOM"), ("INTX", "5"),
                       ("MY_RANDOM_SEED", "3"), ("PGRALPH", "ROTATE")])
    count, rows = result(r)
    assert count == 5, r.stdout
    assert "**WARNING: This option is still experimental." in r.stdout
    np.testing.assert_allclose(rows[:, 0], -rows[:, 2] * np.cos(np.radians(rows[:, 1])), atol=1e-3)


def test_plt_file_with_fewer_lines_than_the_capacity(tmp_path):
    plt = "Euler angles\n10 20 30\n\n text line\n40 50 60 7 8\n-1 -2\n"
    count, rows = result(run(tmp_path, [opt("FILE"), ("ANGFIL", "angs")], files={"angs.plt": plt}))
    assert count == 3
    np.testing.assert_allclose(rows, [[10, 20, 30], [40, 50, 60], [-1, -2, 1]])
    count, rows = result(run(tmp_path, [opt("FILE"), ("ANGFIL", "angs.plt")], capacity=2, files={"angs.plt": plt}))
    assert count == 2


def test_header_angles_are_read_and_cut_to_the_capacity(tmp_path):
    n = 12
    heads = [{"ALPHA": float(k), "BETA": 2.0 * k, "GAMMA": -3.0 * k} for k in range(1, n + 1)]
    kp.write_pair(tmp_path / "imgs", np.zeros((n, 4, 4), np.float32), headers=heads)
    before = (tmp_path / "imgs.hed").read_bytes()
    r = run(tmp_path, [opt("ANOTHER"), ("ANF", "imgs,3,12")], capacity=5)
    count, rows = result(r)
    assert count == 5, r.stdout
    assert "**ERROR: Too many projections" in r.stdout
    assert "         Max projections corrected to: 5" in r.stdout
    np.testing.assert_allclose(rows, [[k, 2 * k, -3 * k] for k in range(3, 8)], atol=1e-5)
    assert (tmp_path / "imgs.hed").read_bytes() == before, "reading changed the input"


def test_questions_only_asks_the_file_question_and_reads_nothing(tmp_path):
    r = run(tmp_path, [opt("FILE"), ("ANGFIL", "missing")], qonly=True)
    assert r.status == 0, r.stdout
    assert "EULER: count=-3" in r.stdout and "EULER: first=7" in r.stdout


def test_a_wrong_option_ends_a_batch_run(tmp_path):
    r = run(tmp_path, [opt("XYZZY")])
    assert r.status != 0
    assert "**ERROR: Option specified incorrectly" in r.stdout
    count, _ = result(r)
    assert count is None
