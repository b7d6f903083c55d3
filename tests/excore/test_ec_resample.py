"""The section-by-section shift of a volume file against numpy, on non-square sections."""
import numpy as np
import pytest

import korvex_pair as kp
import kxtest

DRIVER = kxtest.driver("kx_ecvol")


def bilinear_shift(a, shift, axis):
    """a shifted cyclically by a real number of elements along an axis: out(i) = a(i - shift)."""
    n0 = int(np.floor(shift))
    f = shift - n0
    return (1 - f) * np.roll(a, n0, axis=axis) + f * np.roll(a, n0 + 1, axis=axis)


@pytest.mark.parametrize("dx, dy, dz", [
    (2.25, -5.5, 0.0),     # unequal in-section shifts, whole sections
    (-1.75, 3.0, 1.5),     # with half a section along z
    (0.5, 7.25, -0.25),
])
def test_cyclic_shift_of_non_square_sections(tmp_path, dx, dy, dz):
    rng = np.random.default_rng(7)
    vol = rng.standard_normal((6, 48, 80)).astype(np.float32)  # sections of 48 lines of 80 pixels
    kp.write_pair(str(tmp_path / "v"), vol, headers={"IZLP": 6})
    r = kxtest.run([DRIVER, "SHIFT", "v", "o", dx, dy, dz, 1], tmp_path)
    assert r.status == 0, r.stdout
    got = kp.read_pair(str(tmp_path / "o"), strict=False).stack()
    assert got.shape == vol.shape
    want = vol.astype(np.float64)
    want = bilinear_shift(want, dx, axis=1)   # x: the line index
    want = bilinear_shift(want, dy, axis=2)   # y: the pixel index
    want = bilinear_shift(want, dz, axis=0)   # z: the section index
    np.testing.assert_allclose(got, want, rtol=0, atol=2e-5)
