"""Runs one in-core routine of the library through the test driver kx_routine on numpy data, so
that numpy and scipy can check it: the data go in as a DBLE image pair (complex data as
interleaved real and imaginary parts), the result comes back as a numpy array."""
import numpy as np

import korvex_pair as kp
from kxtest import driver, run

DRIVER = driver("kx_routine")


class RoutineFailed(AssertionError):
    pass


def _sections(data):
    """The sections of a 2D image (lines, elements) or a volume (sections, lines, elements)."""
    a = np.asarray(data)
    if np.iscomplexobj(a):
        inter = np.empty(a.shape[:-1] + (2 * a.shape[-1],))
        inter[..., 0::2], inter[..., 1::2] = a.real, a.imag
        a = inter
    return a.astype(np.float64)


def run_routine(tmp_path, routine, data, *args, engine="FFTW", extra=(), complex_result=False, expect_ok=True):
    """data: a 2D array or a 3D volume [z, x, y]; extra: further 2D locations (a mask). Returns the
    result in the shape of the data (complex when complex_result), or the driver's Result when
    expect_ok is false."""
    a = _sections(data)
    volume = a.ndim == 3
    base_in, base_out = tmp_path / f"{routine}_in", tmp_path / f"{routine}_out"
    sections = list(a) if volume else [a] + [_sections(e) for e in extra]
    kp.write_pair(str(base_in), sections, etype="DBLE", headers={"IZLP": a.shape[0]} if volume else None)
    r = run([DRIVER, routine, base_in, base_out, *[str(x) for x in args]], tmp_path,
            env={"KX_FFT_ENGINE": engine})
    if not expect_ok:
        return r
    if r.status != 0:
        raise RoutineFailed(f"{routine} {args}: status {r.status}\n{r.stdout}{r.stderr}")
    out = kp.read_pair(str(base_out)).stack()
    out = out if volume else out[0]
    if complex_result:
        out = out[..., 0::2] + 1j * out[..., 1::2]
    return out
