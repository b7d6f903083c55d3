"""volcmp's information-in-images mode from end to end: a stack of 256 x 256 images, 64 x 64
sub-images cut, aligned and compared in sequence; the averaged cross information against numpy,
the PLT file as the command page's reader counts it, and a failed run that leaves none of its
image pairs behind."""
import hashlib

import numpy as np

import korvex_pair as kp
from kxtest import program, run

VOLCMP = program("threed", "volcmp")
N, SUB, COUNT = 256, 64, 4


def stack(path):
    """COUNT noisy copies of one blob pattern, each moved by a few pixels."""
    rng = np.random.default_rng(32)
    x, y = np.mgrid[0:N, 0:N]
    data = []
    for k in range(COUNT):
        dx, dy = rng.integers(-3, 4, 2)
        img = np.zeros((N, N))
        for cx, cy, s in ((128, 128, 6), (120, 140, 3), (138, 122, 4)):
            img += np.exp(-((x - cx - dx) ** 2 + (y - cy - dy) ** 2) / (2 * s * s))
        data.append(img + 0.05 * rng.standard_normal((N, N)))
    data = np.array(data, np.float32)
    kp.write_pair(str(path), data, headers={"PIXSIZE": 1.0})
    return data


def answers(mode="FRC"):
    return {"MODE": "III", "III_REF_OPT": "SUM_HALF_DATASETS", "RADIALLY_WEIGH_FCI_CURVE": "NO",
            "INPUT_FILE_III": "big", "SUB_IMAGES_SIZES": "%d,%d" % (SUB, SUB), "SUB_IMAGES_COORDINATES": "0,0",
            "III_MODE": mode, "PLT_OUT_FSC": "iii", "PLT_OUT_FCI": "iii", "USE_CSV": "NO",
            "ANGSTROM_PER_VOXEL": "1", "FULL_OUT": "NO"}


def volcmp(wd, codes):
    (wd / "answers.txt").write_text("".join("%s: %s\n" % kv for kv in codes.items()))
    return run([VOLCMP, "ZUNO_INP", "answers.txt"], wd, env={"KORVEX_BATCH": "1", "KORVEX_PID": "iiipy"},
               timeout=300)


def sections(path):
    """The PLT file as the command page reads it: each title line, the two lines after it skipped,
    then the lines of three blank-separated fields up to a line beginning "FSC", a line without a
    blank, a line with fewer fields, or the end of the file."""
    lines = path.read_text().splitlines()
    out, k = [], 0
    while k < len(lines):
        title = lines[k].strip()
        if not title or title[0].isdigit() or title[0] in "+-.":
            k += 1
            continue
        rows, k = [], k + 3
        while k < len(lines):
            f = lines[k].split()
            if lines[k].startswith("FSC") or " " not in lines[k].strip() or len(f) < 3:
                break
            try:
                rows.append([float(v) for v in f[:3]])
            except ValueError:
                break
            k += 1
        out.append((title, np.array(rows)))
    return out


def cross_information(a, b):
    fa, fb = (np.fft.fftshift(np.fft.fft2(np.fft.ifftshift(v.astype(np.float64)))) for v in (a, b))
    g = np.meshgrid(*[np.arange(n) - n // 2 for n in a.shape], indexing="ij")
    shell = np.floor(np.sqrt(g[0] ** 2.0 + g[1] ** 2.0) + 0.5).astype(int)
    nring = min(a.shape) // 2
    fsc = np.zeros(nring)
    for s in range(nring):
        m = shell == s
        den = np.sqrt(np.sum(np.abs(fa[m]) ** 2) * np.sum(np.abs(fb[m]) ** 2))
        fsc[s] = np.sum((fa[m] * np.conj(fb[m])).real) / den if den > 0 else 0.0
    fsc[0] = abs(fsc[0])
    inside = np.abs(fsc) < 1
    ci = np.zeros(nring)
    ci[inside] = np.log2((1 + fsc[inside]) / (1 - fsc[inside]))
    return ci


def test_information_in_images_end_to_end(tmp_path):
    stack(tmp_path / "big")
    before = {p.name: hashlib.sha256(p.read_bytes()).hexdigest() for p in tmp_path.glob("big.*")}
    r = volcmp(tmp_path, answers())
    assert r.status == 0, r.stdout[-3000:]
    assert {p.name: hashlib.sha256(p.read_bytes()).hexdigest() for p in tmp_path.glob("big.*")} == before
    aligned = kp.read_pair(str(tmp_path / "big_align")).stack()
    assert aligned.shape == (COUNT, SUB, SUB)
    assert (tmp_path / "Total_Sum_of_Aligned_Images.hed").exists() and list(tmp_path.glob("scratch_*.hed"))

    plots = sections(tmp_path / "iii.plt")
    titles = [t for t, _ in plots]
    # The reader counts one 1/2-bit and one sigma plot per comparison, and the average is one
    # plot of its own.
    assert sum(t.startswith("FSC - 1/2 Bit") for t in titles) == COUNT - 1
    assert sum(t.startswith("FSC - 3 Sigma") for t in titles) == COUNT - 1
    fci = [(t, rows) for t, rows in plots if t.startswith("FCI")]
    assert len(fci) == 1 and titles[-1].startswith("FCI"), titles
    rows = fci[0][1]
    assert set(rows[:, 2]) == {1.0}  # the curve alone, no threshold curve
    want = np.mean([cross_information(aligned[k], aligned[k + 1]) for k in range(COUNT - 1)], axis=0)
    assert len(rows) == SUB // 2
    np.testing.assert_allclose(rows[:, 1], np.arange(SUB // 2) / (2.0 * (SUB // 2)), atol=1e-6)
    # Ring 1 is the origin alone, where the correlation is 1 up to rounding and the cross
    # information not defined: compared from ring 2 on.
    np.testing.assert_allclose(rows[1:, 0], want[1:], rtol=1e-4, atol=1e-4)


def test_blocked_aligned_output_leaves_no_pair_of_the_run(tmp_path):
    stack(tmp_path / "big")
    (tmp_path / "big_align.hed").mkdir()  # the aligned file cannot be written
    # A reference sum from an earlier run: not this run's, so it stays.
    kp.write_pair(str(tmp_path / "Total_Sum_of_Aligned_Images"), np.ones((1, 8, 8), np.float32))
    kept = {p.name: hashlib.sha256(p.read_bytes()).hexdigest()
            for p in tmp_path.glob("*") if p.is_file() and p.suffix in (".hed", ".img")}
    r = volcmp(tmp_path, answers())
    assert r.status == 1
    assert "\n **ERROR: Cannot align 3D volumes/2D images\n" in r.stdout
    assert not list(tmp_path.glob("scratch_*"))
    assert (tmp_path / "big_align.hed").is_dir() and not (tmp_path / "big_align.img").exists()
    assert not (tmp_path / "iii.plt").exists()
    now = {p.name: hashlib.sha256(p.read_bytes()).hexdigest()
           for p in tmp_path.glob("*") if p.is_file() and p.suffix in (".hed", ".img")}
    assert now == kept
