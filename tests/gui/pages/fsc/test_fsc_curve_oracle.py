"""The FSC plot's reader, crossings and resolution texts (through the kx_fscplot driver) against an
oracle written here from the plot's rules, on PLT files of the real volcmp and on written files
with the cases that matter: zeros at the start of a threshold, a crossing inside the first tenth,
a curve never below its threshold, crossings beyond 2/3 Nyquist, lines that end a section, a
threshold other than 3 sigma, sections beyond the file's end and a file that is not there."""
import math
import re

import numpy as np
import pytest

import korvex_pair as kp
from kxtest import driver, program, run

FSCPLOT = driver("kx_fscplot")
VOLCMP = program("threed", "volcmp")
NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")
HALF_BIT_UNDERSAMPLED = {"command": "Data is undersampled. Redo the analysis with a smaller pixel size",
                         "pages": "Data is undersampled.\nRedo the analysis with a smaller pixel size"}
SIGMA_UNDERSAMPLED = {
    "command": "Data is probably undersampled. In such a case redo the analysis with a smaller pixel size.",
    "pages": "Data is probably undersampled.\nIn such a case redo the analysis with a smaller pixel size."}


# ---- the oracle ----

def strtod(text):
    m = NUMBER.match(text)
    return float(m.group(0)) if m else 0.0


def strtol(text):
    m = re.match(r"[+-]?\d+", text)
    return int(m.group(0)) if m else 0


def title_kind(line):
    if line.startswith("FSC - 1/2 Bit"):
        return "half"
    if not line.startswith("FSC - ") or " Sigma" not in line:
        return None
    number = line[6:line.index(" Sigma")]
    return "sigma" if number and NUMBER.fullmatch(number) else None


def read_section(path, curve):
    """(read, alert, fsc points, criterion points)."""
    try:
        lines = open(path, encoding="latin-1").read().split("\n")
    except OSError:
        return False, "Error opening plot file: %s" % path, [], []
    if lines and lines[-1] == "":
        lines.pop()
    if curve <= 0:
        return False, None, [], []
    wanted, count = ("half" if curve % 2 else "sigma"), (curve + 1) // 2
    at, seen = 0, 0
    while seen < count:
        if at == len(lines):
            return True, None, [], []
        seen += title_kind(lines[at]) == wanted
        at += 1
    if at + 2 > len(lines):
        return False, None, [], []
    fsc, criterion = [], []
    for line in lines[at + 2:]:
        line = line.strip(" \t\r")
        if line.startswith("FSC"):
            break
        parts = re.split(r"[ \t]+", line, maxsplit=1)
        if len(parts) < 2:
            break
        rest = parts[1].lstrip(" \t")
        second = re.split(r"[ \t]+", rest, maxsplit=1)
        if len(second) < 2:
            break
        point = (strtod(second[0]), strtod(parts[0]))
        (fsc if strtol(second[1].strip(" \t")) == 1 else criterion).append(point)
    return True, None, fsc, criterion


def crossings(fsc, criterion):
    c = {"range": (0.0, 1.0), "crossing": (-1.0, -1.0), "f0143": -1.0, "resolutions": (-1.0, -1.0),
         "never": 1 if fsc else 0}
    if fsc:
        xs = [p[0] for p in fsc]
        c["range"] = (min(xs), max(xs))
    x0, xl = (fsc[0][0], fsc[-1][0]) if fsc else (0, 0)
    for j in range(min(len(fsc), len(criterion)) - 1):
        (fx0, fy0), (fx1, fy1) = fsc[j], fsc[j + 1]
        (cx0, cy0), (cx1, cy1) = criterion[j], criterion[j + 1]
        if fx1 < x0 + 0.1 * (xl - x0):
            continue
        if fy1 < cy1:
            c["never"] = 0
        if cy0 != 0 and ((fy0 > cy0 and fy1 < cy1) or (fy0 < cy0 and fy1 > cy1)):
            a1 = (fy0 - fy1) / (fx0 - fx1)
            a2 = (cy0 - cy1) / (cx0 - cx1)
            b1, b2 = fy0 - a1 * fx0, cy0 - a2 * cx0
            x = (b2 - b1) / (a1 - a2)
            c["crossing"] = (x, a1 * x + b1)
            c["resolutions"] = (1 / x, -1.0)
            break
    for (x0_, y0), (x1, y1) in zip(fsc, fsc[1:]):
        if (y0 > 0.143 and y1 < 0.143) or (y0 < 0.143 and y1 > 0.143):
            f = x0_ + (0.143 - y0) * (x1 - x0_) / (y1 - y0)
            c["f0143"] = f
            c["resolutions"] = (c["resolutions"][0], 1 / f)
            break
    return c


def g(v):
    return "%g" % v


def half_bit_text(c, wording):
    span = abs(c["range"][1] - c["range"][0])
    nyquist = 2 / 3 * span
    cf, f143 = c["crossing"][0], c["f0143"]
    res, res143 = c["resolutions"]
    if res == -1 and res143 == -1:
        if c["never"]:
            return 0, HALF_BIT_UNDERSAMPLED[wording]
        return 0, "No resolution found"
    marker = nyquist < cf or nyquist < f143
    t = "\nCross points\n\n" if marker else "Resolution\n\n"
    if res != -1:
        t += g(res) + (" A (1/2 Bit criterion) > 2/3 Nyquist frequency\n\n" if cf > nyquist
                       else " \u212b (\u00bd Bit criterion)\n\n")
    if res143 != -1:
        if f143 > nyquist:
            t += g(res143) + " \u212b (0.143 criterion) > 2/3 Nyquist frequency\n\n"
        else:
            t += g(res143) + (" \u212b (0.143 criterion)" if wording == "command"
                              else " \u212b (0.143 criterion - not suggested)")
    if cf > nyquist or f143 > nyquist:
        t += HALF_BIT_UNDERSAMPLED[wording]
    return int(marker), t


def sigma_text(c, wording):
    nyquist = 2 / 3 * abs(c["range"][1] - c["range"][0])
    cf, res = c["crossing"][0], c["resolutions"][0]
    if res == -1:
        if c["never"]:
            return 0, SIGMA_UNDERSAMPLED[wording]
        return 0, "Not enough information collected"
    if cf > nyquist:
        return 1, "\nCross point\n\n" + g(res) + " \u212b > 2/3 Nyquist frequency\n\n" + SIGMA_UNDERSAMPLED[wording]
    return 0, "Enough information collected until\n\n" + g(res) + " \u212b"


# ---- the driver ----

def plot_of(path, curve):
    out = run([FSCPLOT, path, curve], path.parent)
    assert out.status == 0, out.stderr
    got = {"texts": {}}
    for line in out.stdout.encode("latin-1").decode("utf-8").splitlines():
        key, _, value = line.partition(" ")
        if key == "text":
            wording, marker, text = value.split(" ", 2)
            got["texts"][wording] = (int(marker), text.replace("\\n", "\n"))
        elif key == "alert":
            got[key] = value
        else:
            got[key] = [float(v) for v in value.split()]
    return got


def check(path, curve):
    read, alert, fsc, criterion = read_section(path, curve)
    got = plot_of(path, curve)
    what = "%s curve %d" % (path.name, curve)
    assert got["read"] == [int(read)], what
    assert got.get("alert") == alert, what
    assert got["fsc"] == [len(fsc)] and got["criterion"] == [len(criterion)], what
    want = crossings(fsc, criterion)
    for key in ("range", "crossing", "f0143", "resolutions", "never"):
        w = want[key] if isinstance(want[key], tuple) else (want[key],)
        np.testing.assert_allclose(got[key], w, rtol=1e-9, atol=1e-12, err_msg="%s %s" % (what, key))
    text = half_bit_text if curve % 2 else sigma_text
    for wording in ("command", "pages"):
        assert got["texts"][wording] == text(want, wording), "%s %s" % (what, wording)
    return want


# ---- the files ----

def section(title, fsc, criterion, tail=""):
    lines = [title, "FSC", "1 / Resolution [1/A]"]
    lines += [" %12.6g  %12.6g %12d" % (y, x, 1) for x, y in fsc]
    lines += [" %12.6g  %12.6g %12d" % (y, x, 2) for x, y in criterion]
    return "\n".join(lines) + "\n" + tail


def curve(n, fall, step=0.02):
    xs = np.arange(n) * step
    return list(zip(xs, np.exp(-fall * np.arange(n) / n) - 0.05))


def test_written_files_of_every_case(tmp_path):
    n = 32
    flat = lambda v, zeros=0: [(x, 0.0 if i < zeros else v) for i, (x, _) in enumerate(curve(n, 1))]
    early = curve(n, 4)
    early[1] = (early[1][0], 0.1)             # dips below the threshold inside the first tenth
    body = (
        section("FSC - 1/2 Bit (loc #1 vs. #2)", curve(n, 4), flat(0.3)) +
        section("FSC - 2.5 Sigma (loc #1 vs. #2)", curve(n, 4), flat(0.35, zeros=5)) +
        "FSC - x Sigma is not a title\n" +
        section("FSC - 1/2 Bit (loc #2 vs. #3)", early, flat(0.3)) +
        section("FSC - 3 Sigma (loc #2 vs. #3)", [(x, y + 2) for x, y in curve(n, 1)], flat(0.3)) +
        section("FSC - 1/2 Bit (loc #3 vs. #4)", curve(n, 0.5), flat(0.3), "END\n 0.9 0.1 1\n") +
        section("FSC - 3 Sigma (loc #3 vs. #4)", curve(n, 0.5), flat(0.2)[:10]) + " 0.5 0.3\n 0.9 0.4 2\n" +
        section("FSC - 1/2 Bit (loc #4 vs. #5)", curve(n, 0.065), flat(0.9)) +
        section("FSC - 3 Sigma (loc #4 vs. #5)", curve(n, 0.065), flat(0.9)))
    path = tmp_path / "cases_fsc.plt"
    path.write_text(body)
    seen = [check(path, k) for k in range(0, 11)]
    # the cases are there: a crossing, a skipped early one, never below, beyond 2/3 Nyquist, none
    assert seen[1]["crossing"][0] > 0 and seen[2]["crossing"][0] > 0
    assert seen[4]["never"] == 1 and seen[4]["crossing"][0] == -1
    assert seen[3]["crossing"][0] > 0.1 * 31 * 0.02
    assert seen[7]["crossing"][0] > 2 / 3 * 31 * 0.02 and seen[8]["crossing"][0] > 2 / 3 * 31 * 0.02
    assert seen[9]["range"] == seen[10]["range"] == (0.0, 1.0)   # beyond the file's sections
    check(tmp_path / "none.plt", 1)


@pytest.fixture
def volcmp_plt(tmp_path):
    """volcmp's PLT of three 24^3 volumes compared in sequence: one object, noise rising."""
    n = 24
    rng = np.random.default_rng(11)
    z, x, y = np.meshgrid(*[np.arange(n) - n // 2] * 3, indexing="ij")
    obj = np.exp(-(x ** 2 + y ** 2 + z ** 2) / (2 * (n / 8) ** 2))
    vols = [(obj + s * rng.normal(size=obj.shape)).astype(np.float32) for s in (0.02, 0.05, 0.2)]
    kp.write_pair(str(tmp_path / "vols"), [s for v in vols for s in v], headers={"IZLP": n})
    out = run([VOLCMP], tmp_path, ["FSC", "NO", "SEQUENTIAL_COMPARISON", "vols", "out", "YES", "3", "C1", ".66",
                                   "1.2", "NO"])
    assert out.status == 0, out.stdout[-2000:]
    return tmp_path / "out.plt"


def test_volcmp_files(volcmp_plt):
    assert volcmp_plt.exists()
    found = [check(volcmp_plt, k) for k in range(1, 6)]
    assert sum(f["crossing"][0] > 0 for f in found[:4]) >= 2
    assert found[4]["range"] == (0.0, 1.0)       # beyond the file's two comparisons: no points
    assert not math.isnan(found[0]["f0143"])
