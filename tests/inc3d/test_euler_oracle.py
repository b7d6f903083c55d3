"""The Euler toolkit and the point-group generators against scipy.spatial.transform.Rotation:
R = Rz(gamma) Ry(beta) Rz(alpha) is scipy's intrinsic "ZYZ" rotation of (gamma, beta, alpha)."""
import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from routine_driver import run_routine


def triples(n=200, seed=4):
    rng = np.random.default_rng(seed)
    t = np.column_stack([rng.uniform(-180, 180, n), rng.uniform(0, 180, n), rng.uniform(-180, 180, n)])
    # the exact angles, the poles and angles beyond one turn
    extra = [[0, 0, 0], [90, 90, -90], [180, 180, 180], [30, 0, 50], [30, 180, 50], [-90, 90, 90],
             [400, 200, -270], [12.5, -40, 721]]
    return np.vstack([t, extra])


def rotation(t):
    return Rotation.from_euler("ZYZ", np.column_stack([t[:, 2], t[:, 1], t[:, 0]]), degrees=True)


def as_matrices(columns):
    """Matrices stored column by column (m11, m21, m31, m12, ...) as 3 x 3 arrays."""
    return columns.reshape(-1, 3, 3).transpose(0, 2, 1)


def test_matrices_and_their_triples(tmp_path):
    t = triples()
    want = rotation(t).as_matrix()
    got = as_matrices(run_routine(tmp_path, "rotmatrix", t))
    np.testing.assert_allclose(got, want, atol=1e-12)
    np.testing.assert_allclose(as_matrices(run_routine(tmp_path, "invrotmatrix", t)), want.transpose(0, 2, 1),
                               atol=1e-12)
    # Back to a triple: beta in [0, 180], alpha and gamma in (-180, 180], the same rotation.
    back = run_routine(tmp_path, "rotoeuler", got.transpose(0, 2, 1).reshape(-1, 9))
    assert np.all((back[:, 1] >= 0) & (back[:, 1] <= 180))
    assert np.all((back[:, [0, 2]] > -180) & (back[:, [0, 2]] <= 180))
    np.testing.assert_allclose(rotation(back).as_matrix(), want, atol=1e-9)
    # Away from the poles the triple is scipy's own.
    inner = (back[:, 1] > 1) & (back[:, 1] < 179)
    ref = Rotation.from_matrix(want[inner]).as_euler("ZYZ", degrees=True)
    np.testing.assert_allclose(back[inner][:, [2, 1, 0]], ref, atol=1e-7)


def test_composition_directions_and_axis_rotations(tmp_path):
    t, r = triples(seed=5), triples(seed=6)
    got = run_routine(tmp_path, "rotate_eulers", np.hstack([t, r]))
    np.testing.assert_allclose(rotation(got).as_matrix(), (rotation(r) * rotation(t)).as_matrix(), atol=1e-9)
    # The viewing direction is R applied to z, and back.
    d = run_routine(tmp_path, "direction", t[:, 1:])
    np.testing.assert_allclose(d, rotation(t).apply([0, 0, 1]), atol=1e-12)
    bg = run_routine(tmp_path, "direction_to_euler", d * 3.0)
    np.testing.assert_allclose(Rotation.from_euler("ZY", bg[:, [1, 0]], degrees=True).apply([0, 0, 1]), d,
                               atol=1e-9)
    # Rz(az) Ry(ay) Rx(ax): scipy's intrinsic "ZYX" of (az, ay, ax).
    xyz = t
    got = as_matrices(run_routine(tmp_path, "rot_xyz", xyz))
    np.testing.assert_allclose(got, Rotation.from_euler("ZYX", xyz[:, [2, 1, 0]], degrees=True).as_matrix(),
                               atol=1e-12)


PHI = (1 + 5 ** 0.5) / 2
GENERATORS = {
    "C5": [((0, 0, 1), 5)],
    "CY4": [((0, 1, 0), 4)],
    "D3": [((0, 0, 1), 3), ((1, 0, 0), 2)],
    "DY3": [((0, 0, 1), 3), ((0, 1, 0), 2)],
    "T": [((0, 0, 1), 2), ((1, 0, 0), 2), ((1, 1, 1), 3)],
    "O": [((0, 0, 1), 4), ((1, 0, 0), 2), ((1, 1, 1), 3)],
    "I": [((0, 0, 1), 2), ((1, 0, 0), 2), ((1, 1, 1), 3), ((0, PHI, 1), 5)],
}
ORDER = {"C5": 5, "CY4": 4, "D3": 6, "DY3": 6, "T": 12, "O": 24, "I": 60}


def generated(group, inputs):
    """The orientations in the library's order: each generator in turn, operator-major."""
    current = list(rotation(inputs))
    for axis, fold in GENERATORS[group]:
        u = np.array(axis, float) / np.linalg.norm(axis)
        current = [Rotation.from_rotvec(u * np.radians(360.0 * k / fold)) * e for k in range(fold) for e in current]
    return Rotation.concatenate(current)


@pytest.mark.parametrize("group", list(GENERATORS))
def test_point_group_orientations(tmp_path, group):
    inputs = triples(3, seed=9)[:3]
    got = run_routine(tmp_path, "sym_e_all", inputs, group, 200)
    assert got.shape == (3 * ORDER[group], 3)
    np.testing.assert_allclose(rotation(got).as_matrix(), generated(group, inputs).as_matrix(), atol=1e-9)
    # The operators form the group: scipy's group of that order has the same rotations, up to the
    # frame its axes are set in, so compare the set of angles between each result and its input.
    if group in ("T", "O", "I"):
        ops = rotation(got[:ORDER[group] * 3:3]) * rotation(inputs[:1]).inv()
        angles = np.sort(np.round(np.degrees(ops.magnitude()), 6))
        ref = np.sort(np.round(np.degrees(Rotation.create_group(group).magnitude()), 6))
        np.testing.assert_allclose(angles, ref, atol=1e-6)


def old_rotation(t):
    """The older convention Rz(-gamma) Ry(-beta) Rz(-alpha): scipy's intrinsic "ZYZ" of
    (-gamma, -beta, -alpha)."""
    return Rotation.from_euler("ZYZ", -np.column_stack([t[:, 2], t[:, 1], t[:, 0]]), degrees=True)


def pole_matrices():
    """Turns about z alone and turns about z after a half turn about y, with exact zeros where the
    poles have them (as a product of exact matrices gives them)."""
    out = []
    for t in (0.0, 30.0, 90.0, -135.0, 180.0):
        c, s = np.cos(np.radians(t)), np.sin(np.radians(t))
        rz = np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])
        out += [rz, rz @ np.diag([-1.0, 1.0, -1.0])]
    return np.array(out)


def test_older_convention(tmp_path):
    t = triples(seed=7)
    want = old_rotation(t).as_matrix()
    got = as_matrices(run_routine(tmp_path, "old_rotmatrix", t))
    np.testing.assert_allclose(got, want, atol=1e-12)
    # Back to a triple that gives the same matrix: from the library's matrices, scipy's, and the
    # exact poles.
    for m in (got, Rotation.random(100, random_state=3).as_matrix(), pole_matrices()):
        back = run_routine(tmp_path, "old_rotoeuler", m.transpose(0, 2, 1).reshape(-1, 9))
        assert np.all((back >= -180) & (back <= 180)) and np.all(back[:, 1] >= 0)
        np.testing.assert_allclose(old_rotation(back).as_matrix(), m, atol=1e-9)
