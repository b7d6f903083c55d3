"""volcmp's threshold curves and phase residuals against numpy, on cubic, flat and odd-sized
volumes: the shells nint(r) + 1 of the centred transforms, the half-bit and sigma curves of the
shells' voxel counts, and the weighted phase residuals."""
import numpy as np
import pytest

import korvex_pair as kp
from kxtest import program, run

VOLCMP = program("threed", "volcmp")
SHAPES = [(64, 64, 64), (32, 64, 64), (63, 65, 64)]   # [z, x, y]: 64^3, 64 x 64 x 32, 65 x 64 x 63
FILL, SIGMA, VOXEL = 0.66, 3.0, 2.0


def shells(shape):
    grids = np.meshgrid(*[np.arange(n) - n // 2 for n in shape], indexing="ij")
    r = np.sqrt(sum(g.astype(np.float64) ** 2 for g in grids))
    return np.floor(r + 0.5).astype(int), min(shape) // 2


def transforms(a, b):
    return [np.fft.fftshift(np.fft.fftn(np.fft.ifftshift(v.astype(np.float64)))) for v in (a, b)]


def thresholds(count):
    e = np.maximum(1.0, count * FILL ** 2 / 2.0)
    a = np.sqrt(e)
    sigma = np.minimum(1.0, np.where(e >= 100, SIGMA / a, 0.0))
    half = (0.2071 + 1.9102 / a) / (1.2071 + 0.9102 / a)
    return half, sigma


def residuals(f1, f2, shell, nring):
    a1, a2 = np.abs(f1), np.abs(f2)
    d = np.degrees(np.angle(f1)) - np.degrees(np.angle(f2))
    d = np.abs((d + 180.0) % 360.0 - 180.0)
    fspr, dpr = np.zeros(nring), np.zeros(nring)
    for s in range(1, nring):
        m = shell == s
        w1, w2 = a1[m] * a2[m], a1[m] + a2[m]
        fspr[s] = np.sum(d[m] * w1) / np.sum(w1)
        dpr[s] = np.sqrt(abs(np.sum(d[m] ** 2 * w2) / np.sum(w2)))
    return fspr, dpr


def csv_columns(path):
    rows = [line.split(";") for line in path.read_text().splitlines()[1:]]
    return [np.array([float(r[k]) for r in rows]) for k in range(2, len(rows[0])) if rows[0][k] != ""]


@pytest.mark.parametrize("shape", SHAPES, ids=lambda s: "%dx%dx%d" % (s[1], s[2], s[0]))
def test_threshold_curves_and_phase_residuals(tmp_path, shape):
    rng = np.random.default_rng(sum(shape))
    a = rng.standard_normal(shape).astype(np.float32)
    b = (a + 0.8 * rng.standard_normal(shape)).astype(np.float32)
    for name, v in (("va", a), ("vb", b)):
        kp.write_pair(str(tmp_path / name), list(v), headers={"IZLP": shape[0]})
    f1, f2 = transforms(a, b)
    shell, nring = shells(shape)
    count = np.array([np.count_nonzero(shell == s) for s in range(nring)], float)
    fsc = np.array([np.sum((f1[shell == s] * np.conj(f2[shell == s])).real) /
                    np.sqrt(np.sum(np.abs(f1[shell == s]) ** 2) * np.sum(np.abs(f2[shell == s]) ** 2))
                    for s in range(nring)])
    fsc[0] = abs(fsc[0])

    r = run([VOLCMP], tmp_path, ["FSC", "NO", "ONE_REFERENCE", "va,1", "vb,1", "fsc", "YES", str(SIGMA), "C1",
                                 str(FILL), str(VOXEL), "NO"], env={"KORVEX_BATCH": "T"}, timeout=300)
    assert r.status == 0, r.stdout
    got_fsc, got_half, got_sigma = csv_columns(tmp_path / "fsc.csv")
    half, sigma = thresholds(count)
    np.testing.assert_allclose(got_fsc, fsc, rtol=1e-5, atol=1e-6)
    np.testing.assert_allclose(got_half, half, rtol=1e-6, atol=1e-7)
    np.testing.assert_allclose(got_sigma, sigma, rtol=1e-6, atol=1e-7)

    fspr, dpr = residuals(f1, f2, shell, nring)
    for mode, want in (("FSPR", fspr), ("DPR", dpr)):
        r = run([VOLCMP], tmp_path, [mode, "ONE_REFERENCE", "va,1", "vb,1", mode.lower(), "YES", str(VOXEL), "NO"],
                env={"KORVEX_BATCH": "T"}, timeout=300)
        assert r.status == 0, r.stdout
        (got,) = csv_columns(tmp_path / (mode.lower() + ".csv"))
        np.testing.assert_allclose(got, want, rtol=1e-5, atol=1e-4, err_msg=mode)
