"""PLT files written by the library, read back with numpy.loadtxt."""
import numpy as np

import kxtest

DRV = kxtest.driver("kx_pltdrv")


def numbers_text(rows):
    return "".join(" ".join(repr(float(v)) for v in row) + "\n" for row in rows)


def test_plot_file_reads_with_numpy(tmp_path):
    rng = np.random.default_rng(7)
    v = rng.uniform(-2.0, 2.0, 40)
    h = np.linspace(0.0, 0.5, 40)
    v[0], v[1], v[2] = 0.0, 1.0e-9, -3.0e7
    r = kxtest.run([DRV, "plot", "fsc", "FSC of run 3", "Resolution [1/A]", "FSC"], tmp_path,
                   answers=numbers_text(zip(v, h)))
    assert r.status == 0, r.stdout
    lines = (tmp_path / "fsc.plt").read_text().splitlines()
    assert lines[:3] == ["FSC of run 3", "Resolution [1/A]", "FSC"]
    assert all(len(line) == 40 for line in lines[3:])
    data = np.loadtxt(tmp_path / "fsc.plt", skiprows=3)
    assert data.shape == (40, 3)
    np.testing.assert_allclose(data[:, 0], v, rtol=5e-6, atol=0)
    np.testing.assert_allclose(data[:, 1], h, rtol=5e-6, atol=0)
    assert (data[:, 2] == 1).all()


def test_value_file_reads_with_numpy_and_flags_large_values_once(tmp_path):
    rng = np.random.default_rng(11)
    rows = rng.uniform(-1.0e4, 1.0e4, (25, 5))
    rows[3, 1] = 2.0e8
    rows[9, 4] = 3.0e8
    rows[5, :] = [0.0, 99999999.0, 1.0e-30, -0.5, 0.1]
    r = kxtest.run([DRV, "values", "vals", "5"], tmp_path, answers=numbers_text(rows))
    assert r.status == 0, r.stdout
    assert r.stdout.count("Due to Fortran WRITE restrictions") == 1
    assert " **ERROR: Due to Fortran WRITE restrictions values > 100000000" in r.lines
    assert "          Do NOT use this PLT file (PLT_XWCOOS)" in r.lines
    text = (tmp_path / "vals.plt").read_text()
    assert all(len(line) == 5 * 15 + 4 for line in text.splitlines())
    data = np.loadtxt(tmp_path / "vals.plt")
    np.testing.assert_allclose(data, rows, rtol=5e-8, atol=0)


def test_failed_dump_exits_with_failure(tmp_path):
    r = kxtest.run([DRV, "values", "nodir/vals", "2"], tmp_path, answers="1 2\n")
    assert r.status == 1
    assert " **ERROR: Cannot open PLT file (PLT_XDUM_WORK)" in r.lines
    assert not (tmp_path / "nodir").exists()
