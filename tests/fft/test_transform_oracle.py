"""The centred transforms against numpy: forward is fftshift(fftn(ifftshift(x))), backward the
same with ifftn times the element count, on both engines, for even, odd and single-line sizes."""
import numpy as np
import pytest

from routine_driver import run_routine

ENGINES = ["FFTW", "BUILTIN"]
SIZES_2D = [(64, 128), (65, 63), (33, 1)]
SIZES_3D = [(8, 16, 16), (9, 15, 17)]   # [z, x, y]: 16 x 16 x 8 and 15 x 17 x 9 voxels


def centred(x, axes=None):
    return np.fft.fftshift(np.fft.fftn(np.fft.ifftshift(x, axes=axes), axes=axes), axes=axes)


def centred_back(x, axes=None):
    n = np.prod([x.shape[a] for a in (axes if axes is not None else range(x.ndim))])
    return np.fft.fftshift(np.fft.ifftn(np.fft.ifftshift(x, axes=axes), axes=axes), axes=axes) * n


def data(shape, seed):
    rng = np.random.default_rng(seed)
    return rng.standard_normal(shape) + 1j * rng.standard_normal(shape)


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("shape", SIZES_2D, ids=lambda s: "%dx%d" % s)
def test_2d_transforms(tmp_path, engine, shape):
    x = data(shape, shape[0] * 7 + shape[1])
    tol = 1e-9 * np.sqrt(x.size)
    # Forward takes the real parts only; backward the complex data as they are.
    got = run_routine(tmp_path, "fft2d", x, "F", 0, engine=engine, complex_result=True)
    np.testing.assert_allclose(got, centred(x.real), atol=tol)
    got = run_routine(tmp_path, "fft2d", x, "B", 1, engine=engine, complex_result=True)
    np.testing.assert_allclose(got, centred_back(x) / np.sqrt(x.size), atol=tol)
    # Every line by itself, in one batch call and line by line.
    for routine in ("fft1d_lines", "fft1d"):
        got = run_routine(tmp_path, routine, x, "F", 0, engine=engine, complex_result=True)
        np.testing.assert_allclose(got, centred(x, axes=(1,)), atol=tol, err_msg=routine)
        got = run_routine(tmp_path, routine, x, "B", 1, engine=engine, complex_result=True)
        np.testing.assert_allclose(got, centred_back(x, axes=(1,)) / shape[1], atol=tol, err_msg=routine)


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("shape", SIZES_3D, ids=lambda s: "%dx%dx%d" % (s[1], s[2], s[0]))
def test_3d_transform(tmp_path, engine, shape):
    x = data(shape, sum(shape))
    tol = 1e-9 * np.sqrt(x.size)
    got = run_routine(tmp_path, "fft3d", x, "F", engine=engine, complex_result=True)
    np.testing.assert_allclose(got, centred(x), atol=tol)
    # Reverse is scaled by 1/N: it undoes the forward transform.
    got = run_routine(tmp_path, "fft3d", x, "B", engine=engine, complex_result=True)
    np.testing.assert_allclose(got, centred_back(x) / x.size, atol=tol)


def test_refused_length_fails_on_the_built_in_engine(tmp_path):
    x = data((4, 58), 1)
    for routine in ("fft2d", "fft1d_lines", "fft1d"):
        r = run_routine(tmp_path, routine, x, "F", 0, engine="BUILTIN", expect_ok=False)
        assert r.status == 1, (routine, r.stdout)
        assert "SINGLETON" in r.stdout
