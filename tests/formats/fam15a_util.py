"""Shared helpers of the family tests run through the fam15a driver (KONTRON, MDPP, SUPRIM, PROTOMO,
PIF): running the driver, reading its "key=value" lines, reading and writing a file of one format, and
saving a generated fixture (cut short where a test asks for a truncated file)."""
from pathlib import Path

import numpy as np

import kxtest

DRIVER = kxtest.driver("fam15a_drv")


def run(args, cwd):
    r = kxtest.run([DRIVER] + [str(a) for a in args], cwd, timeout=60)
    assert "Sanitizer" not in r.stderr and "runtime error" not in r.stderr, r.stderr
    return r


def fields(stdout):
    """Every key=value of the driver's lines; the "text=" line whole."""
    f = {}
    for line in stdout.split("\n"):
        if line.startswith("text="):
            f["text"] = line[5:]
        elif not line.startswith(" ") and "=" in line:
            for item in line.split(" "):
                if "=" in item:
                    k, v = item.split("=", 1)
                    f[k] = v
    return f


def write_values(tmp, name, path, etype, values, **keys):
    """The family writer of `name` on the values (as float64), with header keys."""
    vals = tmp / "in.f64"
    np.asarray(values, "<f8").tofile(vals)
    return run(["write", name, path, etype, vals] + ["%s=%s" % kv for kv in keys.items()], tmp)


def family(name):
    """read(tmp, path) -> (result, fields, data or None) and write(tmp, path, etype, values, **keys)
    for the format `name`."""
    def read(tmp, path):
        out = tmp / "data.f64"
        r = run(["read", name, path, out], tmp)
        return r, fields(r.stdout), (np.fromfile(out, "<f8") if out.exists() else None)

    def write(tmp, path, etype, values, **keys):
        return write_values(tmp, name, path, etype, values, **keys)

    return read, write


def save(path, body, truncate=None):
    """Writes a generated file, only its first `truncate` bytes when given."""
    Path(path).write_bytes(body[:truncate] if truncate else body)
