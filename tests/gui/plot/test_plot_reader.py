"""The front end's PLT curve reader against a small PLT parser of its own here: hand-made files of
the reading rules' edge cases and generated files mixing data lines, text runs, empty lines, tabs,
four-number lines, carriage returns and the end marker."""
import random
import re
import subprocess

import numpy as np
import pytest

import kxtest

READER = kxtest.driver("kx_pltread")
NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$")


def is_number(token):
    if not NUMBER.match(token):
        return False
    return abs(float(token)) <= float(np.finfo(np.float32).max)


def oracle(text, selector=0):
    """The reading rules: three text lines, then data lines of exactly three space-separated numbers."""
    lines = text.split("\n")
    if text.endswith("\n"):
        lines = lines[:-1]
    rec = {"title": [], "vertical": [], "horizontal": [], "points": [], "slot": 0}
    slots = ["title", "vertical", "horizontal"]

    def add(t):
        rec[slots[rec["slot"]]].append(t)
        rec["slot"] = (rec["slot"] + 1) % 3

    for line in lines[:3]:
        add(line.strip(" \t\n\v\f\r"))
    if len(lines) < 3:
        return 0, rec   # "Short plot file", with the lines read so far kept
    page, seen, result = 0, False, 0
    for line in lines[3:]:
        line = line.strip(" \t\n\v\f\r")
        parts = re.split(r" +", line)
        if len(parts) != 3 or not all(is_number(p) for p in parts):
            add(line)
            seen = True
            continue
        y, x = np.float32(float(parts[0])), np.float32(float(parts[1]))
        lead = re.match(r"[+-]?\d+", parts[2])   # strtol: the leading integer
        curve = int(lead.group(0)) if lead else 0
        if x == 0 and y == 0 and curve == 0:
            break
        if not (curve == selector or selector < 1):
            continue
        if selector == 0:
            result = max(result, curve)
        if seen:
            page += 1
            seen = False
        rec["points"].append((float(y), float(x), page, curve - 1))
    if selector > 0 and rec["points"]:
        result = selector
    return result, rec


def read(path, selector=0):
    out = subprocess.run([str(READER), str(path), str(selector)], capture_output=True, text=True, timeout=30,
                         env=kxtest.base_env()).stdout
    rec = {"title": [], "vertical": [], "horizontal": [], "points": [], "slot": 0}
    result = None
    for line in out.split("\n")[:-1]:
        key, _, rest = line.partition(" ")
        if key == "result":
            result = int(rest)
        elif key == "point":
            y, x, p, c = rest.split()
            rec["points"].append((float(y), float(x), int(p), int(c)))
        elif key == "slot":
            rec["slot"] = int(rest)
        elif key in ("title", "vertical", "horizontal"):
            rec[key].append(rest)
    return result, rec


def compare(tmp_path, text, selector=0):
    path = tmp_path / "curve.plt"
    path.write_bytes(text.encode())
    got, want = read(path, selector), oracle(text, selector)
    assert got[0] == want[0], text
    def single(points):
        return [(np.float32(y), np.float32(x), p, c) for y, x, p, c in points]

    assert single(got[1]["points"]) == single(want[1]["points"]), text
    for k in ("title", "vertical", "horizontal", "slot"):
        assert got[1][k] == want[1][k], (k, text)
    assert path.read_bytes() == text.encode()


HEAD = "Title\nVertical\nHorizontal\n"
CASES = [
    HEAD + "1.5 2.0 1\n",
    HEAD + "  1.5   2.0  1 \r\n",
    HEAD + "1.5 2.0\n1.5 2.0 1 7\n1.5\t2.0\t1\n",
    HEAD + "1 0 1\n0 0 0\n5 5 1\n",
    "1 2 3\nV\nH\n1 0 1\n2 1 3\n",
    HEAD + "1 0 1\nT2\nV2\nH2\n2 1 1\n\n3 2 2\n",
    HEAD + "-1e3 .5 2.9\n+4 1e-3 -2\n",
    "a\nb\n",
    HEAD,
]


@pytest.mark.parametrize("text", CASES)
def test_edge_cases_match_the_oracle(tmp_path, text):
    compare(tmp_path, text)


def test_generated_files_match_the_oracle(tmp_path):
    rng = random.Random(24)

    def number():
        v = rng.choice([rng.uniform(-1e4, 1e4), rng.randint(-50, 50), rng.uniform(-1, 1)])
        return rng.choice(["%g", "%.3f", "%e", "%d"]) % v

    for _ in range(25):
        lines = ["t", "v", "h"]
        for _ in range(rng.randint(0, 60)):
            kind = rng.random()
            if kind < 0.7:
                sep = rng.choice([" ", "  ", " "])
                lines.append(sep.join([number(), number(), str(rng.randint(1, 6))]))
            elif kind < 0.8:
                lines.append("")
            elif kind < 0.9:
                lines.append("\t".join([number(), number(), "1"]))
            elif kind < 0.95:
                lines.append(" ".join([number(), number(), "1", number()]))
            else:
                lines.append("text %d" % rng.randint(0, 9))
        if rng.random() < 0.2:
            lines.insert(rng.randint(3, len(lines)), "0 0 0")
        text = "\n".join(lines) + rng.choice(["\n", ""])
        for selector in (0, 2):
            compare(tmp_path, text, selector)
