"""The microscope values an input pair's headers hold and what the stand-ins' outputs must carry
of them: defocus (25 to 27), the particles' point group (60, which the project page stores beside
the microscope values; 52 here, D5), voltage, spherical aberration, focal distance (101 to 103),
pixel size (123) and objective aperture (124). Location k's defocus is distinct, so that an output
image shows which input image it came from."""
import numpy as np

import korvex_pair

WORDS = (25, 26, 27, 60, 101, 102, 103, 123, 124)


def values(loc, pixel=1.5):
    """The header words of input location loc (from 1)."""
    return {25: 10000.0 + 100 * loc, 26: 11000.0 + 100 * loc, 27: 5.0 * loc, 60: 52, 101: 300000.0,
            102: 2.7, 103: 3.4, 123: pixel, 124: 120.0}


def headers(count, pixel=1.5, extra=None):
    return [{**values(loc, pixel), **(extra or {})} for loc in range(1, count + 1)]


def check(pair, sources, scale=1.0, pixel=1.5):
    """Every location k of the output pair holds the words of input location sources[k - 1]
    (one number: every location), the pixel size multiplied by scale."""
    out = korvex_pair.read_pair(pair)
    if np.isscalar(sources):
        sources = [sources] * len(out.locations)
    assert len(out.locations) == len(sources), (pair, len(out.locations), len(sources))
    for k, (loc, src) in enumerate(zip(out.locations, sources), 1):
        want = values(src, pixel)
        want[123] = pixel * scale
        got = {w: loc.header[w] for w in WORDS}
        assert got == {w: np_float(v) for w, v in want.items()}, "%s location %d: %s" % (pair, k, got)


def np_float(v):
    return float(np.float32(v))
