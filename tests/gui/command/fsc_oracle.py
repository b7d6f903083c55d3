"""The command page's FSC test's volumes and its check of volcmp's curve against numpy.

    fsc_oracle.py make DIR     writes the pairs va and vb (16 x 16 x 16, b a noisy copy of a)
    fsc_oracle.py check DIR    compares the FSC column of DIR/fsc.csv with numpy's curve
"""
import sys
from pathlib import Path

import numpy as np

import korvex_pair as kp

SHAPE = (16, 16, 16)


def volumes():
    rng = np.random.default_rng(1606)
    a = rng.standard_normal(SHAPE).astype(np.float32)
    return a, (a + 0.8 * rng.standard_normal(SHAPE)).astype(np.float32)


def curve(a, b):
    """The FSC of the shells nint(r) of the centred transforms, the first shell taken absolute."""
    f1, f2 = [np.fft.fftshift(np.fft.fftn(np.fft.ifftshift(v.astype(np.float64)))) for v in (a, b)]
    grids = np.meshgrid(*[np.arange(n) - n // 2 for n in SHAPE], indexing="ij")
    shell = np.floor(np.sqrt(sum(g.astype(np.float64) ** 2 for g in grids)) + 0.5).astype(int)
    fsc = np.array([np.sum((f1[shell == s] * np.conj(f2[shell == s])).real) /
                    np.sqrt(np.sum(np.abs(f1[shell == s]) ** 2) * np.sum(np.abs(f2[shell == s]) ** 2))
                    for s in range(min(SHAPE) // 2)])
    fsc[0] = abs(fsc[0])
    return fsc


def main(op, directory):
    d = Path(directory)
    a, b = volumes()
    if op == "make":
        for name, v in (("va", a), ("vb", b)):
            kp.write_pair(str(d / name), list(v), headers={"IZLP": SHAPE[0]})
        return 0
    rows = [line.split(";") for line in (d / "fsc.csv").read_text().splitlines()[1:]]
    got = np.array([float(r[2]) for r in rows])
    np.testing.assert_allclose(got, curve(a, b), rtol=1e-5, atol=1e-6)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
