"""The ostrevan stand-in as the wizard's FSC page runs it: both operations against their transcripts,
the sub-volumes, re-projections and PLT file it leaves checked against numpy (FSC and threshold
curves), its names from ostrevan.auto, and its refusals ("**ERROR", exit 1, no key written)."""
import os
from pathlib import Path

import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr
from fsc_oracle import blob_volume, numpy_fsc, plt_sections

OSTREVAN = kxtest.program("zuno", "ostrevan")
HEAD = [("GUI_MODE", "GUI_MODE"), ("FILE_PREFIX", "run"), ("PROJECT_FILE", "proj")]
N = 32
VOXEL = 1.2


def run(cwd, answers, env=None):
    typed = [a for _, a in HEAD] + list(answers) + ["*"]
    return sr.typed([OSTREVAN], cwd, typed, env or sr.env())


def thresholds(count, fill, operations):
    e = np.maximum(1, count * fill ** 2 / (2 * operations))
    a = np.sqrt(e)
    sigma = np.where(e >= 100, np.minimum(1, 3 / a), 0)
    half = (0.2071 + 1.9102 / a) / (1.2071 + 0.9102 / a)
    return half, sigma


def volumes_of(base):
    p = korvex_pair.read_pair(base)
    h = p.headers[0]
    stack = p.stack().astype(np.float64)
    return stack.reshape(h["I4LP"], h["IZLP"], *stack.shape[1:]), h


def check_plt(path, a, b, fill, operations):
    fsc, count = numpy_fsc(a, b)
    half, sigma = thresholds(count, fill, operations)
    x = np.arange(len(fsc)) / (a.shape[1] * VOXEL)
    s = plt_sections(path)
    assert [t for t, *_ in s] == ["FSC - 1/2 Bit (loc #1 vs. #2)", "FSC - 3 Sigma (loc #1 vs. #2)"]
    for (_, axes, f, t), threshold in zip(s, (half, sigma)):
        assert axes == ["FSC", "1 / Resolution [1/A]"]
        f, t = np.array(f), np.array(t)
        np.testing.assert_allclose(f[:, 0], fsc, atol=1e-5)
        np.testing.assert_allclose(f[:, 1], x, rtol=1e-5, atol=1e-9)
        np.testing.assert_allclose(t[:, 1], x, rtol=1e-5, atol=1e-9)
        np.testing.assert_allclose(t[:, 0], threshold, atol=1e-5)


@pytest.fixture
def work(tmp_path):
    """16 class averages N x N (PIXSIZE 1.2, no symmetry) and a file of two N^3 sub-volumes."""
    rng = np.random.default_rng(3)
    vol = blob_volume(N, rng, 0.0)
    averages = np.stack([vol.sum(axis=0) + 0.1 * rng.normal(size=(N, N)) for _ in range(16)]).astype(np.float32)
    korvex_pair.write_pair(tmp_path / "cls", averages, headers={"PIXSIZE": VOXEL, 60: 1})
    halves = [blob_volume(N, rng, 0.05), blob_volume(N, rng, 0.05)]
    korvex_pair.write_pair(tmp_path / "sub", [s for v in halves for s in v],
                           headers={"PIXSIZE": VOXEL, "IZLP": N, 60: 1})
    korvex_pair.write_pair(tmp_path / "one", list(halves[0]), headers={"IZLP": N})
    return tmp_path


CODES_RECONSTRUCT = ["NUMBER_OF_3D", "FSC_OPERATION", "INPUT_FILE", "SYMMETRY_CODE", "HAMMING_WINDOW", "FILL_DEGREE",
                     "MPI_PARALLEL"]


def test_reconstruction_leaves_sub_volumes_reprojections_and_curves(work):
    before = {p.name: p.read_bytes() for p in work.iterdir() if p.suffix in (".hed", ".img")}
    answers = ["2", "3D_SUBVOLUMES_AND_FSC", "cls", "1", "0.8", "0.66", "YES", "4"]
    r = run(work, answers)
    assert r.status == 0, r.out
    assert "**ERROR" not in r.out
    (rec,) = sr.transcript(work, "ostrevan")
    assert rec.answers == HEAD + list(zip(CODES_RECONSTRUCT + ["MPI_NODES"], answers))
    assert sr.project_keys(work / "proj") == {"0540_FSC_3D_VOLUME_FILE": "run_3d2_sub3d",
                                              "0550_FSC_3D_REPRO_FILE": "run_3d2_repro",
                                              "0560_FSC_PLT_FILE": "run_3d2_fsc.plt"}
    vols, h = volumes_of(work / "run_3d2_sub3d")
    assert vols.shape == (2, N, N, N) and h["IZLP"] == N
    cls = korvex_pair.read_pair(work / "cls").stack().astype(np.float64)
    # each sub-volume is the class averages' mean inside a sphere, with noise of its own
    for k in range(2):
        centre = vols[k][N // 2]
        assert np.corrcoef(centre[8:24, 8:24].ravel(), cls.mean(axis=0)[8:24, 8:24].ravel())[0, 1] > 0.5
    assert not np.allclose(vols[0], vols[1])
    repro = korvex_pair.read_pair(work / "run_3d2_repro").stack().astype(np.float64)
    assert repro.shape == (16, N, N)
    np.testing.assert_allclose(repro[0], vols[0].sum(axis=0), rtol=1e-4, atol=1e-3)
    np.testing.assert_allclose(repro[1], vols[1].sum(axis=0), rtol=1e-4, atol=1e-3)
    check_plt(work / "run_3d2_fsc.plt", vols[0], vols[1], 0.66, 1)
    assert {p: (work / p).read_bytes() for p in before} == before


@pytest.mark.parametrize("code,operations", [("1", 1), ("532", 60), ("32", 6), ("422", 8), ("7", 7)])
def test_fsc_only_compares_the_two_volumes_of_the_file(work, code, operations):
    answers = ["1", "FSC_ONLY", "sub.hed", code, "0.5", "NO"]
    r = run(work, answers)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(work, "ostrevan")
    assert rec.answers == HEAD + list(zip(["NUMBER_OF_3D", "FSC_OPERATION", "INPUT_FILE", "SYMMETRY_CODE",
                                           "FILL_DEGREE", "MPI_PARALLEL"], answers))
    # named after the sub-volumes, never the curve file a reconstruction of that number keeps
    assert sr.project_keys(work / "proj") == {"0560_FSC_PLT_FILE": "run_sub_fsc.plt"}
    vols, _ = volumes_of(work / "sub")
    check_plt(work / "run_sub_fsc.plt", vols[0], vols[1], 0.5, operations)
    assert not (work / "run_3d1_fsc.plt").exists()


def test_names_follow_ostrevan_auto(work, tmp_path_factory):
    root = tmp_path_factory.mktemp("root")
    for entry in Path(kxtest.ROOT).iterdir():
        if entry.name != "zuno":
            os.symlink(entry, root / entry.name)
    (root / "zuno").mkdir()
    for entry in (Path(kxtest.ROOT) / "zuno").iterdir():
        if entry.name != "ostrevan.auto":
            os.symlink(entry, root / "zuno" / entry.name)
    (root / "zuno" / "ostrevan.auto").write_text("THREED_SUFFIX: _v ! suffix\nTHREED_APPENDIX: _halves\n"
                                                 "FSC_APPENDIX: _curves\nREPRO_APPENDIX: _proj\n")
    r = sr.typed([str(root / "zuno" / "ostrevan.e")], work,
                 [a for _, a in HEAD] + ["3", "3D_SUBVOLUMES_AND_FSC", "cls", "1", "0.8", "0.66", "NO", "*"],
                 sr.env({"KORVEX_ROOT": str(root)}))
    assert r.status == 0, r.out
    assert sr.project_keys(work / "proj") == {"0540_FSC_3D_VOLUME_FILE": "run_v3_halves",
                                              "0550_FSC_3D_REPRO_FILE": "run_v3_proj",
                                              "0560_FSC_PLT_FILE": "run_v3_curves.plt"}
    assert (work / "run_v3_curves.plt").exists()


@pytest.mark.parametrize("answers,message", [
    (["0", "FSC_ONLY", "sub", "1", "0.5", "NO"], "NUMBER_OF_3D"),
    (["x", "FSC_ONLY", "sub", "1", "0.5", "NO"], "NUMBER_OF_3D"),
    (["1", "FSC", "sub", "1", "0.5", "NO"], "Unknown operation"),
    (["1", "FSC_ONLY", "sub", "0", "0.5", "NO"], "SYMMETRY_CODE"),
    (["1", "FSC_ONLY", "sub", "1", "0", "NO"], "FILL_DEGREE"),
    (["1", "FSC_ONLY", "sub", "1", "1.5", "NO"], "FILL_DEGREE"),
    (["1", "3D_SUBVOLUMES_AND_FSC", "cls", "1", "-1", "0.66", "NO"], "HAMMING_WINDOW"),
    (["1", "FSC_ONLY", "sub", "1", "0.5", "YES", "1"], "MPI_NODES"),
    (["1", "FSC_ONLY", "sub", "1", "0.5", "MAYBE"], "YES or NO"),
    (["1", "FSC_ONLY", "one", "1", "0.5", "NO"], "must hold two 3D sub-volumes"),
    (["1", "FSC_ONLY", "missing", "1", "0.5", "NO"], "missing"),
    (["1", "3D_SUBVOLUMES_AND_FSC", "run_3d1_fsc", "1", "0.8", "0.66", "NO"], "would overwrite the input"),
])
def test_bad_input_is_refused(work, answers, message):
    r = run(work, answers)
    assert r.status == 1, r.out
    assert "**ERROR" in r.out and message in r.out
    assert not (work / "proj").exists() or sr.project_keys(work / "proj") == {}
    assert not list(work.glob("run_3d*"))


def test_sub_volumes_part_at_a_resolution_inside_nyquist_and_carry_the_microscope_values(tmp_path):
    """Two class averages of unlike views (the smallest set the page runs): the halves are
    different volumes whose FSC (numpy) starts near 1 and falls below 0.143 well inside Nyquist."""
    import microscope_words as mw
    rng = np.random.default_rng(8)
    vol = blob_volume(N, rng, 0.0)
    averages = np.stack([vol.sum(axis=0), vol.sum(axis=1)]) + 0.1 * rng.normal(size=(2, N, N))
    korvex_pair.write_pair(tmp_path / "cls", averages.astype(np.float32), headers=mw.headers(2))
    r = run(tmp_path, ["1", "3D_SUBVOLUMES_AND_FSC", "cls", "1", "0.8", "0.66", "NO"])
    assert r.status == 0, r.out
    (a, b), h = volumes_of(tmp_path / "run_3d1_sub3d")
    assert not np.allclose(a, b)
    fsc, _ = numpy_fsc(a, b)
    below = int(np.argmax(fsc < 0.143))
    assert fsc[1] > 0.9 and 0 < below < 0.75 * len(fsc), np.round(fsc, 3)
    mw.check(tmp_path / "run_3d1_sub3d", 1)
    mw.check(tmp_path / "run_3d1_repro", [1, 2])
