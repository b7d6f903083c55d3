"""Shared helpers of the MRC, EM, FEI raw and STEM family tests: running the family driver and
reading its "key=value" lines."""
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
