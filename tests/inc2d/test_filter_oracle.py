"""The 2D filters of the library against scipy.ndimage and numpy: the periodic block filter and
box sums, both median filters, outlier removal and the variance normalisation under soft masks."""
import numpy as np
import pytest
from scipy import ndimage

from routine_driver import run_routine

NX, NY = 37, 50


@pytest.fixture
def image():
    return np.random.default_rng(21).standard_normal((NX, NY)) * 3 + 10


@pytest.mark.parametrize("n", [1, 3, 4, 7, 21])
def test_block_filter_and_box_sums(tmp_path, image, n):
    h = n // 2
    mean = ndimage.uniform_filter(image, size=2 * h + 1, mode="wrap")
    np.testing.assert_allclose(run_routine(tmp_path, "block_filter", image, n, 0, 0), mean, rtol=1e-11)
    np.testing.assert_allclose(run_routine(tmp_path, "block_filter", image, n, 1, 0.7), image - 0.7 * mean,
                               rtol=1e-10, atol=1e-10)
    np.testing.assert_allclose(run_routine(tmp_path, "convplan", image, h), mean * (2 * h + 1) ** 2, rtol=1e-11)


@pytest.mark.parametrize("wx,wy", [(1, 1), (3, 3), (4, 3), (5, 7), (3, 9)])
def test_median_filters(tmp_path, wx, wy):
    rng = np.random.default_rng(wx * 10 + wy)
    levels = rng.integers(-300, 300, size=(NX, NY)).astype(np.float64)
    levels[10, 20] = 299          # a hot pixel in the middle
    g, h = (wx - 1) // 2, (wy - 1) // 2
    want = levels.copy()
    med = ndimage.median_filter(levels, size=(2 * g + 1, 2 * h + 1), mode="constant")
    want[g:NX - g, h:NY - h] = med[g:NX - g, h:NY - h]
    np.testing.assert_array_equal(run_routine(tmp_path, "median_slow", levels, wx, wy), want)
    np.testing.assert_array_equal(run_routine(tmp_path, "median", levels, -300, 300, wx, wy), want)
    # Any values for the slow filter.
    x = rng.standard_normal((NX, NY))
    want = x.copy()
    med = ndimage.median_filter(x, size=(2 * g + 1, 2 * h + 1), mode="constant")
    want[g:NX - g, h:NY - h] = med[g:NX - g, h:NY - h]
    np.testing.assert_array_equal(run_routine(tmp_path, "median_slow", x, wx, wy), want)


def dust_off(x, threshold):
    """Outliers (at or beyond threshold sigma of the mean, the band moved to the good pixels' mean
    once or twice) replaced by the mean of the good values of their window."""
    flat = x.ravel()
    m, s = flat.mean(), flat.std()
    lo, hi = m - threshold * s, m + threshold * s
    for _ in range(2):
        bad = (flat <= lo) | (flat >= hi)
        if not bad.any():
            return x.copy()
        m = flat[~bad].mean()
        lo, hi = m - threshold * s, m + threshold * s
    out = x.copy()
    nx, ny = x.shape
    k = 1 if 3 in (nx, ny) else 2
    for ix, iy in zip(*np.nonzero(bad.reshape(x.shape))):
        if nx < 3 or ny < 3:
            out[ix, iy] = m
            continue
        w = x[max(ix - k, 0):ix + 3, max(iy - k, 0):iy + 3].copy()
        w[ix - max(ix - k, 0), iy - max(iy - k, 0)] = np.nan
        good = w[(w >= lo) & (w <= hi)]
        out[ix, iy] = good.mean() if good.size else m
    return out


@pytest.mark.parametrize("shape", [(NX, NY), (3, 40)])
def test_outlier_removal(tmp_path, shape):
    x = np.random.default_rng(3).standard_normal(shape)
    x[1, 5] = 40.0
    x[2, 30] = -35.0
    np.testing.assert_allclose(run_routine(tmp_path, "dust_off", x, 3.0), dust_off(x, 3.0), rtol=1e-12)


@pytest.mark.parametrize("mode", ["N", "W", "M", "S"])
def test_variance_normalisation_under_soft_masks(tmp_path, image, mode):
    rng = np.random.default_rng(8)
    for mask in (np.full((NX, NY), 0.5), rng.uniform(0.0, 1.0, (NX, NY))):
        chosen = mask > 0 if mode in "MS" else np.ones_like(mask, bool)
        w = mask[chosen]
        mean = np.average(image[chosen], weights=w)
        sd = np.sqrt(np.average((image[chosen] - mean) ** 2, weights=w))
        want = (image - mean) * 2.0 / sd * (mask if mode == "M" else 1.0)
        np.testing.assert_allclose(run_routine(tmp_path, "norm_variance", image, mode, 2.0, extra=[mask]), want,
                                   rtol=1e-10, atol=1e-10)
