"""Global statistics (ReadStats) against numpy with the same sampling, and its warning window for
large files under a virtual X server: Cancel (and Escape, which stays in the window) gives six zeros,
OK changes nothing."""
import subprocess

import numpy as np
import pytest

import korvex_pair as kp
import kxgui
import kxtest
from viewer_oracles import stats_oracle

PROBE = kxtest.driver("kx_viewprobe")
KEYS = ("minimum", "maximum", "lower3Sigma", "upper3Sigma", "lower4Sigma", "upper4Sigma")


def stats(cwd, name, volume=0, *extra):
    r = subprocess.run([str(PROBE), "stats", name, str(volume), *extra], cwd=cwd, capture_output=True, text=True,
                       timeout=120, env=kxtest.base_env())
    assert r.returncode == 0, r.stdout + r.stderr
    return dict(l.split("=", 1) for l in r.stdout.splitlines() if "=" in l)


def check(got, want):
    assert got["done"] == "1"
    assert int(got["visited"]) == want["visited"]
    assert int(got["nonFinite"]) == want["nonFinite"]
    for k in KEYS:
        assert float(got[k]) == pytest.approx(want[k], rel=1e-9, abs=1e-9), k


# The last two: images of more values than the vector lanes take (with a remainder), many images
# to a read, REAL read as stored and big-endian LONG decoded.
@pytest.mark.parametrize("count, etype, shape, big", [(500, "PACK", (6, 5), False), (25000, "INTG", (4, 3), True),
                                                      (40, "COMP", (6, 4), False), (300, "REAL", (37, 29), False),
                                                      (1200, "LONG", (33, 35), True)])
def test_whole_files(tmp_path, count, etype, shape, big):
    rng = np.random.default_rng(count)
    if etype == "COMP":
        data = (rng.normal(0, 3, (count, *shape)) + 1j * rng.normal(2, 1, (count, *shape))).astype(np.complex64)
    elif etype == "REAL":
        data = rng.normal(100, 5, (count, *shape)).astype(np.float32)
    else:
        high = {"PACK": 200, "INTG": 30000, "LONG": 2_000_000}[etype]
        data = rng.integers(-high if etype == "LONG" else 0, high, (count, *shape)).astype(kp.ELEMENT_DTYPE[etype])
    kp.write_pair(tmp_path / "s", data, etype=etype, realtype=kp.BIG if big else kp.LITTLE)
    want = stats_oracle(data)
    assert want["visited"] == {500: 500, 25000: 2500, 40: 40, 300: 300, 1200: 1200}[count]
    check(stats(tmp_path, "s"), want)


def far_first(rng):
    data = rng.normal(0, 1, (20, 128, 128)).astype(np.float32)
    data[:, 0, 0] = 3e6
    return data


# Images whose first value lies far from their mean (their spread is then summed about the mean),
# images of one value, and a large offset above a small spread.
@pytest.mark.parametrize("make, etype", [
    (far_first, "REAL"),
    (lambda rng: np.full((30, 16, 16), -2, np.int32), "LONG"),
    (lambda rng: (rng.normal(0, 1, (40, 33, 35)) + 1e5).astype(np.float32), "REAL"),
])
def test_far_first_values_and_constant_images(tmp_path, make, etype):
    data = make(np.random.default_rng(9))
    kp.write_pair(tmp_path / "f", data, etype=etype)
    check(stats(tmp_path, "f"), stats_oracle(data))


def test_one_volume(tmp_path):
    data = np.random.default_rng(5).normal(0, 1, (4 * 64, 4, 4)).astype(np.float32)
    data[128:192] += 10
    kp.write_pair(tmp_path / "v", data, headers={"IZLP": 64, "I4LP": 4})
    check(stats(tmp_path, "v", 3), stats_oracle(data, 128, 192, 1))


def test_warning_window_cancel_and_ok(tmp_path):
    if kxgui.missing_tools():
        raise AssertionError("missing X tools: %s" % kxgui.missing_tools())
    data = (np.arange(5000 * 16) % 251).astype(np.uint8).reshape(5000, 4, 4)
    kp.write_pair(tmp_path / "big", data)
    plain = stats(tmp_path, "big")
    with kxgui.Xvfb(1024, 768) as x:
        for button, (bx, by) in (("Cancel", (265, 172)), ("Escape", (0, 0)), ("OK", (335, 172))):
            env = dict(kxtest.base_env(), DISPLAY=x.display)
            p = subprocess.Popen([str(PROBE), "stats", "big", "0", "hold"], cwd=tmp_path, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                def warning():
                    for w in x.search(pid=p.pid):
                        g = x.geometry(w)
                        if (g["width"], g["height"]) == (600, 200):
                            return w
                    return None
                win = kxgui.poll(warning, 20, "the 600 x 200 warning window")
                x.wait_drawn(win)
                if button == "Escape":
                    x.key(win, "Escape")
                else:
                    x.click(win, bx, by)
                out, err = p.communicate(timeout=60)
            finally:
                if p.poll() is None:
                    p.kill()
            assert p.returncode == 0, err
            got = dict(l.split("=", 1) for l in out.splitlines() if "=" in l)
            assert "warning shown" in out
            if button in ("Cancel", "Escape"):
                assert got["done"] == "0"
                assert all(float(got[k]) == 0 for k in KEYS)
            else:
                assert got == plain


def test_nan_and_infinities(tmp_path):
    # The extremes, mean and spread are those of the finite values, and the others are counted;
    # the first value of the file NaN, one image without a finite value, one with infinities.
    data = np.random.default_rng(11).normal(7, 2, (50, 33, 35)).astype(np.float32)
    data[0, 0, 0] = np.nan
    data[3, :, 4] = np.nan
    data[9] = np.nan
    data[20, 1, 1], data[21, 2, 2] = np.inf, -np.inf
    kp.write_pair(tmp_path / "n", data, etype="REAL")
    got, want = stats(tmp_path, "n"), stats_oracle(data)
    check(got, want)
    assert int(got["nonFinite"]) == want["nonFinite"] == 1 + 33 + 33 * 35 + 2
    # COMP values whose moduli are NaN or infinite.
    comp = (data + 1j * np.float32(1)).astype(np.complex64)
    kp.write_pair(tmp_path / "c", comp, etype="COMP")
    check(stats(tmp_path, "c"), stats_oracle(comp))


def test_no_finite_value(tmp_path):
    data = np.full((4, 8, 8), np.nan, np.float32)
    data[1] = np.inf
    kp.write_pair(tmp_path / "a", data, etype="REAL")
    r = subprocess.run([str(PROBE), "stats", "a", "0"], cwd=tmp_path, capture_output=True, text=True, timeout=60,
                       env=kxtest.base_env())
    got = dict(l.split("=", 1) for l in r.stdout.splitlines() if "=" in l and not l.startswith("ALERT"))
    assert got["done"] == "0" and all(float(got[k]) == 0 for k in KEYS)
    assert int(got["nonFinite"]) == 4 * 64
    assert "ALERT: No finite value in file: a.img" in r.stdout
