"""numpy oracles of the viewers' grey levels and statistics, written from the rules of get_image
and ReadStats."""
import numpy as np


def values_of(data):
    """The values the viewers work on: integers as they are, COMP as float32 moduli computed in double."""
    if np.iscomplexobj(data):
        d = data.astype(np.complex128)
        return np.sqrt(d.real ** 2 + d.imag ** 2).astype(np.float32)
    return data


def grey_oracle(v, mn=0.0, mx=0.0, sigma=False, factor=3.0, inverse=False):
    """get_image's grey levels for n images of values v (n, lines, pixels)."""
    integer = np.issubdtype(v.dtype, np.integer)
    v = v.astype(np.int64) if integer else v.astype(np.float32)
    given = not (mn == 0 and mx == 0)
    if given:
        lo, hi = (int(np.trunc(mn)), int(np.trunc(mx))) if integer else (np.float32(mn), np.float32(mx))
    elif sigma:
        d = v.astype(np.float64).ravel()
        d = d[np.isfinite(d)]
        mean = sum(d.tolist()) / d.size if d.size else 0.0
        s = np.sqrt(sum(((d - mean) ** 2).tolist()) / d.size) if d.size else 0.0
        lo, hi = np.float32(mean - factor * s), np.float32(mean + factor * s)
        if integer:
            lo, hi = int(np.trunc(lo)), int(np.trunc(hi))
    else:
        finite = v[np.isfinite(v)]
        lo, hi = (finite.min(), finite.max()) if finite.size else (v.dtype.type(0), v.dtype.type(0))
    if given or sigma:
        v = np.minimum(np.maximum(v, lo), hi)
    r = np.float32(abs(hi - lo))
    n = v.shape[0]
    with np.errstate(divide="ignore", invalid="ignore"):
        if n == 1:
            diff = (v[0] - lo).astype(np.float32) if integer else (v[0] - np.float32(lo)).astype(np.float32)
            q = (diff / r).astype(np.float32)
            g = np.trunc(255.0 * q.astype(np.float64))
        else:
            a = v.astype(np.float64).sum(axis=0) / n
            g = np.trunc(255.0 * ((a - float(lo)) / float(r)))
    g = np.where(r == 0, 0, np.clip(np.nan_to_num(g), 0, 255)).astype(np.uint8)
    return 255 - g if inverse else g


def stats_oracle(stack, first=0, end=None, step=None):
    """ReadStats over images first, first + step, ... below end of stack (images, lines, pixels):
    minimum, maximum and mean -+ 3 and 4 standard deviations of the finite values visited, and the
    count of the others."""
    end = len(stack) if end is None else end
    if step is None:
        n = end - first
        k = len(str(n)) - 1
        step = 1 if k <= 2 else 10 ** (k - 3)
    visited = values_of(stack[first:end:step]).astype(np.float64)
    finite = visited[np.isfinite(visited)]
    m = finite.mean()
    s = np.sqrt(((finite - m) ** 2).mean())
    return {"visited": len(visited), "nonFinite": visited.size - finite.size, "minimum": finite.min(),
            "maximum": finite.max(),
            "lower3Sigma": m - 3 * s, "upper3Sigma": m + 3 * s, "lower4Sigma": m - 4 * s, "upper4Sigma": m + 4 * s}
