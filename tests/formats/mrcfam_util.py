"""Shared helpers of the MRC, EM, FEI raw and STEM family tests (and of fx2fx's MRC program tests):
running the family driver and reading its "key=value" lines, MRC headers made from the published
layout, and sample data of each MRC mode."""
import struct

import numpy as np

import kxtest

DRIVER = kxtest.driver("mrcfam_drv")
LITTLE, BIG, VAX = 33686018, 67372036, 16777216


def run(args, cwd):
    r = kxtest.run([DRIVER] + [str(a) for a in args], cwd, timeout=120)
    assert r.status == 0, r.stdout + r.stderr
    return r


def fields(stdout):
    """Per file read: a dict of every key=value of its lines (later files after "file=" lines)."""
    files = [{}]
    for line in stdout.split("\n"):
        if line.startswith("file="):
            if files[-1]:
                files.append({})
            continue
        if "=" not in line or line.startswith(" ") or line.startswith("record="):
            continue
        if line.startswith("text="):
            files[-1]["text"] = line[5:]
            continue
        for part in line.split(" "):
            if "=" in part:
                k, v = part.split("=", 1)
                files[-1][k] = v
    return files


def read(cwd, name, path, *opts, data=True):
    """Runs the reader on one file; returns (fields, data or None, stdout)."""
    args = ["read", name] + list(opts)
    out = cwd / "data.f64"
    if data:
        args += ["--data", out]
    r = run(args + [path], cwd)
    f = fields(r.stdout)[0]
    values = np.fromfile(out, dtype="<f8") if data and f.get("data") == "ok" else None
    return f, values, r.stdout


def write(cwd, name, path, etype, values, **keys):
    vals = cwd / "values.f64"
    np.asarray(values, dtype="<f8").tofile(vals)
    args = ["write", name, path, etype, vals] + ["%s=%s" % (k, v) for k, v in keys.items()]
    r = run(args, cwd)
    return r


# ---- MRC fixtures ---------------------------------------------------------------------------------

MODES = {0: "i1", 1: "i2", 2: "f4", 6: "u2"}


def sample(mode, shape, seed):
    """Values of the mode's type over its whole range (its extremes first), or normal REAL values."""
    rng = np.random.default_rng(seed)
    code = MODES[mode]
    if code == "f4":
        return (rng.standard_normal(shape) * 100).astype("f4")
    info = np.iinfo(np.dtype(code))
    v = rng.integers(info.min, info.max, size=shape, endpoint=True)
    v.flat[0], v.flat[1] = info.min, info.max
    return v.astype(code)


def mrc_header(nx, ny, nz, mode, order="<", mz=None, ispg=0, nsymbt=0, cell=None, map_stamp=True,
               stamp=None, imod=None, label=b"", fei_words=None, version=0):
    """1024 header bytes. fei_words: (ispg16, nsymbt16, ext_bytes) for the FEI word 23/24 layout;
    imod: (stamp word, flags); stamp: the 4 machine-stamp bytes at 212 (or, pre-2000, at 204)."""
    h = bytearray(1024)
    mz = nz if mz is None else mz
    cell = cell or (float(nx), float(ny), float(nz))
    struct.pack_into(order + "10i", h, 0, nx, ny, nz, mode, 0, 0, 0, nx, ny, mz)
    struct.pack_into(order + "6f", h, 40, *cell, 90.0, 90.0, 90.0)
    struct.pack_into(order + "3i", h, 64, 1, 2, 3)
    if fei_words:
        struct.pack_into(order + "hhi", h, 88, *fei_words)
    else:
        struct.pack_into(order + "ii", h, 88, ispg, nsymbt)
    struct.pack_into(order + "i", h, 108, version)
    if imod:
        h[152:156] = b"IMOD"
        struct.pack_into(order + "i", h, 156, imod[1])
    if map_stamp:
        h[208:212] = b"MAP "
    if stamp:
        off = 212 if map_stamp else 204
        h[off:off + 4] = bytes(stamp)
    if label:
        struct.pack_into(order + "i", h, 220, 1)
        h[224:224 + len(label)] = label
    return bytes(h)
