"""Volumes of image pairs written and read by the library's volume routines, checked against the
independent pair oracle (korvex_pair) and numpy: several volumes a file, their counts, values,
header statistics, reading foreign-order files, restacking, and a file cut short."""
import numpy as np
import pytest

import korvex_pair as kp
import kxtest
from korvex_pair import BIG, LITTLE

DRIVER = kxtest.driver("kx_voldrv")


def run(args, cwd):
    r = kxtest.run([DRIVER] + [str(a) for a in args], cwd, timeout=60)
    assert r.status == 0, r.stdout + r.stderr
    return r


def num_of(r):
    return int([line for line in r.lines if line.startswith("num=")][-1][4:])


def history(header):
    """The 228-character history text of a header (slots 200 to 256)."""
    return "".join(header[k] for k in range(200, 257))


def expected_volume(v, nx, ny, nz):
    """Volume v of the driver's writer as an array (nz, nx, ny): the file's order of values."""
    iz, ix, iy = np.meshgrid(np.arange(1, nz + 1), np.arange(1, nx + 1), np.arange(1, ny + 1), indexing="ij")
    return 1000.0 * v + 100.0 * iz + 10.0 * ix + iy + 0.25


@pytest.mark.parametrize("etype", ["REAL", "DBLE", "INTG", "COMP"])
def test_volumes_written_are_a_consistent_pair(tmp_path, etype):
    nx, ny, nz, nvol = 5, 3, 4, 3
    assert num_of(run(["write", "vols", etype, nx, ny, nz, nvol], tmp_path)) != 0
    pair = kp.read_pair(tmp_path / "vols")            # strict: counts, IMN, sizes, data length
    first = pair.headers[0]
    assert (first["IXLP"], first["IYLP"], first["IZLP"], first["I4LP"], first["IFOL"]) == (nx, ny, nz, nvol, 11)
    assert pair.etype == etype
    data = pair.stack().reshape(nvol, nz, nx, ny)
    for v in range(1, nvol + 1):
        want = expected_volume(v, nx, ny, nz)
        if etype == "INTG":
            want = np.trunc(want)
        got = data[v - 1]
        if etype == "COMP":
            np.testing.assert_array_equal(got.real, want.astype(np.float32))
            np.testing.assert_array_equal(got.imag, -want.astype(np.float32))
        else:
            np.testing.assert_array_equal(got, want.astype(got.dtype))
        # Each volume's first section carries the statistics of the whole volume; the history
        # and name only there.
        h = pair.headers[(v - 1) * nz]
        real = expected_volume(v, nx, ny, nz)
        assert h["AVDENS"] == pytest.approx(real.mean(), rel=1e-6)
        assert h["SIGMA"] == pytest.approx(real.std(), rel=1e-6)
        assert (h["DENSMIN"], h["DENSMAX"]) == pytest.approx((real.min(), real.max()), rel=1e-6)
        assert history(h).rstrip().endswith("VOLDRV;")
        assert history(pair.headers[(v - 1) * nz + 1]).strip() == ""


@pytest.mark.parametrize("realtype", [LITTLE, BIG], ids=["little", "big"])
def test_volumes_of_a_foreign_pair_are_read_with_their_statistics(tmp_path, realtype):
    rng = np.random.default_rng(5)
    nx, ny, nz, nvol = 3, 7, 5, 2
    volumes = (rng.standard_normal((nvol, nz, nx, ny)) * 50 + 1e4).astype(np.float32)
    kp.write_pair(tmp_path / "foreign", list(volumes.reshape(nvol * nz, nx, ny)), realtype=realtype,
                  headers=[{"IZLP": nz}] + [None] * (nvol * nz - 1))
    r = run(["read", "foreign"], tmp_path)
    assert num_of(r) != 0, r.stdout
    rows = [line.split() for line in r.lines if line.startswith("vol ")]
    assert len(rows) == nvol
    for v, row in enumerate(rows, start=1):
        vol = volumes[v - 1].astype(np.float64)
        assert [int(x) for x in row[1:5]] == [v, nx, ny, nz]
        mn, mx, mean, sigma, check = map(float, row[5:])
        assert (mn, mx) == (vol.min(), vol.max())
        assert mean == pytest.approx(vol.mean(), rel=1e-14)
        assert sigma == pytest.approx(vol.std(), rel=1e-10)
        flat = vol.ravel()                           # y fastest, then x, then z
        assert check == pytest.approx(float(np.sum(flat * np.arange(1, flat.size + 1))), rel=1e-13)


@pytest.mark.parametrize("axis,flip", [("X", 1), ("Z", 0)])
def test_restacked_volumes_match_numpy(tmp_path, axis, flip):
    rng = np.random.default_rng(9)
    nx, ny, nz, nvol = 5, 4, 3, 2
    volumes = rng.standard_normal((nvol, nz, nx, ny)).astype(np.float32)
    kp.write_pair(tmp_path / "in", list(volumes.reshape(nvol * nz, nx, ny)),
                  headers=[{"IZLP": nz}] + [None] * (nvol * nz - 1))
    before = (tmp_path / "in.img").read_bytes()
    assert num_of(run(["restack", "in", "out", axis], tmp_path)) != 0
    out = kp.read_pair(tmp_path / "out")
    assert (out.headers[0]["IZLP"], out.headers[0]["I4LP"]) == (nz, nvol)
    got = out.stack().reshape(nvol, nz, nx, ny)
    np.testing.assert_array_equal(got, np.flip(volumes, axis=1 + flip))
    assert (tmp_path / "in.img").read_bytes() == before     # reading never changes the input


def test_a_data_file_cut_short_fails_with_the_read_messages(tmp_path):
    nx, ny, nz = 4, 4, 3
    volumes = np.ones((2 * nz, nx, ny), np.float32)
    kp.write_pair(tmp_path / "cut", list(volumes), headers=[{"IZLP": nz}] + [None] * (2 * nz - 1))
    img = tmp_path / "cut.img"
    img.write_bytes(img.read_bytes()[:4 * nx * ny * 4])     # the second volume ends after one section
    r = run(["read", "cut"], tmp_path)
    assert num_of(r) == 0
    assert len([line for line in r.lines if line.startswith("vol ")]) == 1
    assert " **ERROR: Cannot read densities (INC3D_READ_DENS3D)" in r.lines
    assert " **ERROR: Cannot read densities (INC3D_READ_HEAD_AND_DENS3D)" in r.lines
