"""What the FSC tests compare against: a numpy FSC of two volumes, a smooth test object and a
reader of the sections of volcmp's PLT layout."""
from pathlib import Path

import numpy as np


def blob_volume(n, rng, noise):
    z, x, y = np.meshgrid(*[np.arange(n) - n // 2] * 3, indexing="ij")
    obj = np.exp(-(x ** 2 + y ** 2 + z ** 2) / (2 * (n / 8) ** 2)) + 0.5 * np.exp(
        -((x - n / 8) ** 2 + y ** 2 + (z + n / 10) ** 2) / (2 * (n / 16) ** 2))
    return (obj + noise * rng.normal(size=obj.shape)).astype(np.float32)


def numpy_fsc(a, b):
    """FSC of two volumes [z, x, y]: shells nint(|k|) + 1, shell 1 absolute; with the shell counts."""
    f1 = np.fft.fftn(a.astype(np.float64))
    f2 = np.fft.fftn(b.astype(np.float64))
    k = [np.fft.fftfreq(n) * n for n in a.shape]
    r = np.sqrt(sum(g ** 2 for g in np.meshgrid(*k, indexing="ij")))
    shell = np.floor(r + 0.5).astype(int)
    nring = min(a.shape) // 2
    fsc, count = np.zeros(nring), np.zeros(nring)
    for s in range(nring):
        m = shell == s
        count[s] = m.sum()
        x = np.sum((f1[m] * np.conj(f2[m])).real)
        x = abs(x) if s == 0 else x
        t = np.sqrt(np.sum(np.abs(f1[m]) ** 2) * np.sum(np.abs(f2[m]) ** 2))
        fsc[s] = x / t if t > 0 else 0
    return fsc, count


def plt_sections(path):
    """(title, [axis lines], fsc points, threshold points) of each section of a PLT file."""
    sections = []
    for line in Path(path).read_text().splitlines():
        try:
            v = [float(w) for w in line.split()]
        except ValueError:
            if not sections or sections[-1][2] or len(sections[-1][1]) >= 2:
                sections.append([line, [], [], []])
            else:
                sections[-1][1].append(line)
            continue
        sections[-1][2 if int(v[2]) == 1 else 3].append((v[0], v[1]))
    return sections
