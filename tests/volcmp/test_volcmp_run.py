"""volcmp from end to end: generated volumes in, PLT and CSV curves out, checked against an
independent numpy FSC."""
import numpy as np
import pytest

import korvex_pair as kp
from kxtest import driver, program, run

VOLCMP = program("threed", "volcmp")
N = 16


def numpy_fsc(a, b, nring, low_beta=None, with_counts=False):
    """FSC of two volumes held as [z, x, y] by the shell rule: nint(r) + 1, halves away from 0.
    low_beta: only the voxels within that many degrees of the z axis (either direction)."""
    f1 = np.fft.fftshift(np.fft.fftn(a.astype(np.float64)))
    f2 = np.fft.fftshift(np.fft.fftn(b.astype(np.float64)))
    grids = np.meshgrid(*[np.arange(n) - n // 2 for n in a.shape], indexing="ij")
    r = np.sqrt(sum(g.astype(np.float64) ** 2 for g in grids))
    shell = np.floor(r + 0.5).astype(int)
    if low_beta is not None:
        beta = np.degrees(np.arccos(np.divide(grids[0], r, out=np.ones_like(r), where=r > 0)))
        shell[(beta > low_beta) & (beta < 180 - low_beta)] = -1
    fsc, count = np.zeros(nring), np.zeros(nring)
    for s in range(nring):
        m = shell == s
        count[s] = np.count_nonzero(m)
        x = np.sum((f1[m] * np.conj(f2[m])).real)
        if s == 0:
            x = abs(x)
        t = np.sqrt(np.sum(np.abs(f1[m]) ** 2) * np.sum(np.abs(f2[m]) ** 2))
        fsc[s] = x / t if t > 0 else 0.0
    return (fsc, count) if with_counts else fsc


def write_volumes(base, vols):
    kp.write_pair(str(base), [s for v in vols for s in v], headers={"IZLP": vols[0].shape[0]})


def plt_plots(path):
    """The plots of a PLT file: (title, [(vertical, horizontal, curve), ...])."""
    plots, texts = [], []
    for line in path.read_text().splitlines():
        try:
            v = [float(x) for x in line.split()]
        except ValueError:
            texts.append(line)
            continue
        if texts:
            plots.append((texts[0] if texts[0] else "", []))
            texts = []
        plots[-1][1].append((v[0], v[1], int(v[2])))
    return plots


def answers(scheme, files, csv=True):
    return ["FSC", "NO", scheme, *files, "out", "YES" if csv else "NO", "3", "C1", ".66", "2", "NO"]


@pytest.fixture
def pair_of_volumes(tmp_path):
    rng = np.random.default_rng(7)
    a = rng.standard_normal((N, N, N)).astype(np.float32)
    b = (a + 1.5 * rng.standard_normal((N, N, N))).astype(np.float32)
    write_volumes(tmp_path / "va", [a])
    write_volumes(tmp_path / "vb", [b])
    return a, b


def test_one_reference_curves_match_numpy(tmp_path, pair_of_volumes):
    a, b = pair_of_volumes
    r = run([VOLCMP], tmp_path, answers("ONE_REFERENCE", ["va,1", "vb,1"]), env={"KORVEX_BATCH": "T"})
    assert r.status == 0, r.stdout
    expect = numpy_fsc(a, b, N // 2)
    step = 1.0 / (2 * 2.0) / (N // 2)

    csv = (tmp_path / "out.csv").read_text().splitlines()
    assert csv[0] == ('"Ring in Fourier Space";"1 / Resolution [1/A]";"Fourier Shell Correlation";'
                      "Half-bit;Sigma")
    assert len(csv) == N // 2 + 1
    fields = [line.split(";") for line in csv[1:]]
    assert [int(f[0]) for f in fields] == list(range(1, N // 2 + 1))
    np.testing.assert_allclose([float(f[1]) for f in fields], step * np.arange(N // 2), atol=1e-9)
    np.testing.assert_allclose([float(f[2]) for f in fields], expect, atol=1e-6)

    plots = plt_plots(tmp_path / "out.plt")
    assert [t for t, _ in plots] == ["FSC - 1/2 Bit (loc #1)", "FSC - 3 Sigma (loc #1)"]
    for _, points in plots:
        assert [p[2] for p in points] == [1] * (N // 2) + [2] * (N // 2)
        np.testing.assert_allclose([p[0] for p in points[: N // 2]], expect, atol=1e-5)
    assert "Comparing" not in r.stdout  # a batch run prints no progress lines
    assert " PLT file with resolution curve(s): out.plt" in r.lines
    assert " CSV file with resolution curve(s): out.csv" in r.lines
    assert "Next KORVEX command suggested: PLOT" in r.stdout


@pytest.mark.parametrize("scheme,pairs", [
    ("PAIRS_SEQUENTIAL_COMPARISON", [(1, 2), (3, 4)]),
    ("SEQUENTIAL_COMPARISON", [(1, 2), (2, 3), (3, 4)]),
])
def test_neighbour_schemes(tmp_path, scheme, pairs):
    rng = np.random.default_rng(3)
    vols = [rng.standard_normal((8, 8, 8)).astype(np.float32) for _ in range(4)]
    vols[1] += vols[0]
    write_volumes(tmp_path / "st", vols)
    r = run([VOLCMP], tmp_path, answers(scheme, ["st,1,4"], csv=False), env={"KORVEX_BATCH": "F"})
    assert r.status == 0, r.stdout
    assert [line.split("** ")[1] for line in r.lines if "** Comparing" in line] == [
        f"Comparing volumes: # {i} and # {j}" for i, j in pairs]
    plots = plt_plots(tmp_path / "out.plt")
    titles = []
    for i, j in pairs:
        titles += [f"FSC - 1/2 Bit (loc #{i} vs. #{j})", f"FSC - 3 Sigma (loc #{i} vs. #{j})"]
    assert [t for t, _ in plots] == titles
    for k, (i, j) in enumerate(pairs):
        points = plots[2 * k][1]
        np.testing.assert_allclose([p[0] for p in points if p[2] == 1], numpy_fsc(vols[i - 1], vols[j - 1], 4),
                                   atol=1e-5)
    assert not (tmp_path / "out.csv").exists()
    assert "Results are stored in the following file:" in r.stdout


ADVICE = """

-----------------
 How to continue 
-----------------

- Check the FSC and the 1/2-bit curve (first plot):

  Do both curves intersect at a reasonable value?
  Is the resolution 1/3rd away from the Nyquist frequency?
  (You should never claim any resolution level beyond
  2/3rd of the Nyquist frequency = undersampling)
  Does the FSC fluctuate around zero close to the Nyquist
  frequency (if not: overfitting or sharp masks used?)

- Also check the FSC and sigma curve (second plot)

  If the curves do not intersect you did not collect a
  sufficient amount of data to allow a direct structural
  interpretation at that resolution level.
"""


def test_parallel_side_views_in_a_gui_run(tmp_path):
    rng = np.random.default_rng(5)
    stacks = [[rng.standard_normal((8, 8, 8)).astype(np.float32) for _ in range(3)] for _ in range(2)]
    for k in range(3):
        stacks[1][k] += stacks[0][k]
    write_volumes(tmp_path / "pa", stacks[0])
    write_volumes(tmp_path / "pb", stacks[1])
    ans = ["FSC", "YES", "60", "SIDE_VIEWS", "PARALLEL_COMPARISON", "pa,1,3", "pb", "out", "NO", "3", "C1",
           ".66", "2", "NO"]
    r = run([VOLCMP, "GUI_FSC"], tmp_path, ans, env={"KORVEX_BATCH": "F"})
    assert r.status == 0, r.stdout
    assert [line.split("** ")[1] for line in r.lines if "** Comparing" in line] == [
        f"Comparing volume locations # {k}" for k in (1, 2, 3)]
    # 179 voxels lie within 4 shells of an 8^3 transform; 87 of them are within 60 degrees of z.
    assert r.stdout.count("\n Number of side-view voxels (Beta>60) =  87\n"
                          " Number of top-view  voxels (Beta<60) =  92\n") == 3
    plots = plt_plots(tmp_path / "out.plt")
    assert [t for t, _ in plots][:2] == ["FSC - 1/2 Bit (loc#s 1)", "FSC - 3 Sigma (loc#s 1)"]
    for k in range(3):
        np.testing.assert_allclose([p[0] for p in plots[2 * k][1] if p[2] == 1],
                                   numpy_fsc(stacks[0][k], stacks[1][k], 4, low_beta=60), atol=1e-5)
    tail = r.stdout[r.stdout.index(" PLT file with resolution curve(s): out.plt\n"):]
    assert tail.split("\n", 1)[1].startswith(ADVICE)
    assert "suggested: PLOT" not in r.stdout


@pytest.mark.parametrize("weigh", [True, False])
def test_cross_information_curve(tmp_path, pair_of_volumes, weigh):
    a, b = pair_of_volumes
    ans = ["FCI", "ONE_REFERENCE", "YES" if weigh else "NO", "va,1", "vb,1", "out", "YES", "2", "NO"]
    r = run([VOLCMP], tmp_path, ans, env={"KORVEX_BATCH": "T"})
    assert r.status == 0, r.stdout
    fsc, count = numpy_fsc(a, b, N // 2, with_counts=True)
    info = np.where(np.abs(fsc) < 1 - 1e-12, np.log2((1 + fsc) / (1 - fsc)), 0.0)
    expect = info * count if weigh else info
    csv = (tmp_path / "out.csv").read_text().splitlines()
    assert csv[0] == '"Ring in Fourier Space";"1 / Resolution [1/A]";"Fourier Cross Information";'
    fields = [line.split(";") for line in csv[1:]]
    assert all(len(f) == 4 and f[3] == "" for f in fields)
    np.testing.assert_allclose([float(f[2]) for f in fields], expect, rtol=1e-6, atol=1e-9)
    assert [t for t, _ in plt_plots(tmp_path / "out.plt")] == ["FCI(loc #1)"]


def test_ring_correlation_of_an_image_stack(tmp_path):
    rng = np.random.default_rng(11)
    ims = [rng.standard_normal((100, 80)).astype(np.float32) for _ in range(3)]
    ims[1] += ims[0]
    kp.write_pair(str(tmp_path / "ia"), ims)
    ans = ["FRC", "SEQUENTIAL_COMPARISON", "ia,1,3", "out", "NO", "3", ".66", "2", "NO"]
    r = run([VOLCMP, "2D_3D", "2D_IMAGE"], tmp_path, ans, env={"KORVEX_BATCH": "F"})
    assert r.status == 0, r.stdout
    assert [line.split("** ")[1] for line in r.lines if "** Comparing" in line] == [
        "Comparing images: # 1 and # 2", "Comparing images: # 2 and # 3"]
    plots = plt_plots(tmp_path / "out.plt")
    assert [t for t, _ in plots] == ["FRC - 1/2 Bit (loc #1 vs. #2)", "FRC - 3 Sigma (loc #1 vs. #2)",
                                     "FRC - 1/2 Bit (loc #2 vs. #3)", "FRC - 3 Sigma (loc #2 vs. #3)"]
    for k in range(2):
        points = [p for p in plots[2 * k][1] if p[2] == 1]
        assert len(points) == 40  # min(100, 80) / 2 rings
        np.testing.assert_allclose([p[1] for p in points], np.arange(40) / 160.0, atol=1e-7)
        np.testing.assert_allclose([p[0] for p in points], numpy_fsc(ims[k], ims[k + 1], 40), atol=1e-5)


@pytest.mark.parametrize("weigh", [True, False])
def test_summed_curves_end_with_their_average(tmp_path, weigh):
    rng = np.random.default_rng(13)
    base = rng.standard_normal((32, 32))
    ims = [(base + rng.standard_normal((32, 32))).astype(np.float32) for _ in range(4)]
    kp.write_pair(str(tmp_path / "ia"), ims)
    ans = ["FCI", "SEQUENTIAL_COMPARISON", "YES" if weigh else "NO", "ia,1,4", "out", "NO", "1", "NO"]
    r = run([driver("kx_volcmp_sum"), "2D_3D", "2D_IMAGE"], tmp_path, ans, env={"KORVEX_BATCH": "T"})
    assert r.status == 0, r.stdout
    plots = plt_plots(tmp_path / "out.plt")
    assert [t for t, _ in plots] == ["FCI(loc #1 vs. #2)", "FCI(loc #2 vs. #3)", "FCI(loc #3 vs. #4)",
                                     "FCI(loc #3 vs. #4)"]
    curves = []
    for k in range(3):
        fsc, count = numpy_fsc(ims[k], ims[k + 1], 16, with_counts=True)
        curves.append(np.where(np.abs(fsc) < 1 - 1e-12, np.log2((1 + fsc) / (1 - fsc)), 0.0))
        w = count if weigh else 1.0
        np.testing.assert_allclose([p[0] for p in plots[k][1]], curves[k] * w, rtol=1e-5, atol=1e-6)
    np.testing.assert_allclose([p[0] for p in plots[3][1]], np.mean(curves, axis=0) * w, rtol=1e-5, atol=1e-6)


def test_a_stack_cut_short_fails_and_leaves_no_curve_files(tmp_path):
    rng = np.random.default_rng(17)
    vols = [rng.standard_normal((8, 8, 8)).astype(np.float32) for _ in range(3)]
    write_volumes(tmp_path / "st", vols)
    img = tmp_path / "st.img"
    img.write_bytes(img.read_bytes()[:-3 * 8 * 8 * 4])   # the last volume loses three sections
    r = run([VOLCMP], tmp_path, answers("SEQUENTIAL_COMPARISON", ["st,1,3"]), env={"KORVEX_BATCH": "T"})
    assert r.status == 1, r.stdout
    assert "**ERROR" in r.stdout
    assert not (tmp_path / "out.plt").exists()
    assert not (tmp_path / "out.csv").exists()


def test_phase_residual_of_equal_volumes_warns_of_its_flat_curve(tmp_path, pair_of_volumes):
    write_volumes(tmp_path / "vc", [pair_of_volumes[0]])
    ans = ["FSPR", "ONE_REFERENCE", "va,1", "vc,1", "out", "NO", "2", "YES"]
    r = run([VOLCMP], tmp_path, ans, env={"KORVEX_BATCH": "T"})
    assert r.status == 0, r.stdout
    assert "**WARNING: All values are equal (0.0)" in r.stdout
    assert "**ERROR" not in r.stdout
    assert [t for t, _ in plt_plots(tmp_path / "out.plt")] == ["FSPR(loc #1)"]
