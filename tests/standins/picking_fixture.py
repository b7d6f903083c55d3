"""Micrographs with particles for the picking stand-ins' tests, and the runs that lead to a stack."""
import numpy as np

import korvex_pair
import kxtest
import standin_run as sr

HEAD = ["GUI_MODE", "run_mod", "proj"]
BLOBS = [(30, 30), (30, 90), (64, 64), (95, 40), (100, 100)]


def micrographs(path, count=5, side=128):
    """`count` micrographs of side x side: noise and five particles each (shifted by location)."""
    rng = np.random.default_rng(11)
    y, x = np.mgrid[0:side, 0:side]
    mics = []
    for k in range(count):
        m = 0.2 * rng.normal(size=(side, side))
        for bx, by in BLOBS:
            m += 3 * np.exp(-((x - by - k) ** 2 + (y - bx) ** 2) / (2 * 4.0 ** 2))
        mics.append(m)
    korvex_pair.write_pair(path, np.stack(mics).astype(np.float32))


def run(program, cwd, answers, head=True):
    typed = (HEAD if head else []) + list(answers) + ["*"]
    return sr.typed([program], cwd, typed, sr.env())


def search(cwd, locations="mics", n="5"):
    r = run(kxtest.program("zuno", "ostenmar"), cwd, ["MODULATION", locations, "10", "20", n, "20", "20,20", "NO"])
    assert r.status == 0, r.out
    return sr.project_keys(cwd / "proj")


def cut(cwd, box="32"):
    keys = search(cwd)
    r = run(kxtest.program("zuno", "kelvarn"), cwd,
            ["CUT_IMAGES", "MODULATION_PICKING", "mics", keys["0243_PICK_MODULATION_PEAKS"], box + "," + box])
    assert r.status == 0, r.out
    return sr.project_keys(cwd / "proj")


def peaks(path):
    return [tuple(int(v) for v in line.split()) for line in path.read_text().splitlines()]
