"""The soventra stand-in as the prepare-particles page runs it: the answers of every kind of run
against its transcript, the prepared and centred particles read back and checked against numpy, the
result keys, and its refusals ("**ERROR", exit 1, nothing written)."""
import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr

SOVENTRA = kxtest.program("zuno", "soventra")
HEAD = [("GUI_MODE", "GUI_MODE"), ("FILE_PREFIX", "pp"), ("PROJECT_FILE", "proj")]
PREPARED, CENTRED = "pp_prepared_particles", "pp_centred_particles"
N, SIZE = 60, 32


def run(cwd, answers, star=True):
    typed = [a for _, a in HEAD] + list(answers) + (["*"] if star else [])
    return sr.typed([SOVENTRA], cwd, typed, sr.env())


def stack(cwd, name):
    return korvex_pair.read_pair(cwd / name).stack().astype(np.float64)


@pytest.fixture
def work(tmp_path):
    """60 particles of 32 x 32: a Gaussian blob off the centre, by a shift of its own, on noise."""
    rng = np.random.default_rng(3)
    x, y = np.mgrid[1:SIZE + 1, 1:SIZE + 1]
    images = []
    for k in range(N):
        cx, cy = 17 + (k % 5) - 2, 17 + (k % 3) - 1
        images.append(100 + 50 * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / 18.0) + rng.normal(size=(SIZE, SIZE)))
    korvex_pair.write_pair(tmp_path / "particles", np.stack(images).astype(np.float32),
                           headers=[{75: 24} for _ in range(N)])
    (tmp_path / "proj").write_text("0000_SINGLE_PARTICLES_ANALYIS\n")
    return tmp_path


# The page's answer lists after the head: (answers, question codes, keys written, images in each).
NO_CENTRING_NO_MPI = [("CENTER_IMAGES", "NO"), ("MPI", "NO")]
RUNS = {
    "pretreat with band-pass and normalisation": (
        [("INPUT_FILE", "particles"), ("NAS_FILTER", "NO"), ("BANDPASS", "YES"), ("BANDPASS_LF_CUT", "0.1"),
         ("BANDPASS_REM_LF", "0.2"), ("BANDPASS_HF_CUT", "0.8"), ("NORMALISE", "YES"), ("SIGMA", "10"),
         ("MASK", "0.8,0.05")] + NO_CENTRING_NO_MPI, {"0295_PARTICLES_ORIGINAL": PREPARED}, N),
    "pretreat with neither": (
        [("INPUT_FILE", "particles"), ("NAS_FILTER", "NO"), ("BANDPASS", "NO"), ("NORMALISE", "NO"),
         ("MASK_IMAGES", "YES"), ("MASK", "0.8,0.05")] + NO_CENTRING_NO_MPI, {"0295_PARTICLES_ORIGINAL": PREPARED}, N),
    "band-pass with LF 0": (
        [("INPUT_FILE", "particles"), ("NAS_FILTER", "NO"), ("BANDPASS", "YES"), ("BANDPASS_LF_CUT", "0"),
         ("BANDPASS_HF_CUT", "0.8"), ("NORMALISE", "NO"), ("MASK", "12,2")] + NO_CENTRING_NO_MPI,
        {"0295_PARTICLES_ORIGINAL": PREPARED}, N),
    "NAS with LF 0 on a test range": (
        [("INPUT_FILE", "particles,1,20"), ("NAS_FILTER", "YES"), ("NAS_LF_CUT", "0"), ("NAS_HF_CUT", "0"),
         ("MASK", "0.8,0.05")] + NO_CENTRING_NO_MPI, {"0295_PARTICLES_ORIGINAL": PREPARED}, 20),
    "NAS with LF above 0, in parallel": (
        [("INPUT_FILE", "particles,50,60"), ("NAS_FILTER", "YES"), ("NAS_LF_CUT", "0.1"), ("NAS_REM_LF", "0"),
         ("NAS_HF_CUT", "0.5"), ("MASK", "0.8,0.05"), ("CENTER_IMAGES", "NO"), ("MPI", "YES"), ("MPI_NODES", "10")],
        {"0295_PARTICLES_ORIGINAL": PREPARED}, 11),
    "run all with total-sum centring, low-pass": (
        [("INPUT_FILE", "particles"), ("NAS_FILTER", "NO"), ("BANDPASS", "YES"), ("BANDPASS_LF_CUT", "0.1"),
         ("BANDPASS_REM_LF", "0"), ("BANDPASS_HF_CUT", "0.8"), ("NORMALISE", "YES"), ("SIGMA", "10"),
         ("MASK", "0.8,0.05"), ("CENTER_IMAGES", "YES"), ("MODE_CENTRING", "TOTAL_SUM"), ("MAXSHIFT_CENTRING", "0.1"),
         ("FILTER_CENTRING", "LOWPASS"), ("LOWPASS_CENTRING", "0.2"), ("N_ITER_CENTRING", "5"), ("MPI", "NO")],
        {"0295_PARTICLES_ORIGINAL": PREPARED, "0300_LAST_PARTICLES_CENTRED": CENTRED}, N),
    "total-sum centring without filter": (
        [("INPUT_FILE", "particles,1,5"), ("NAS_FILTER", "NO"), ("BANDPASS", "NO"), ("NORMALISE", "NO"),
         ("MASK_IMAGES", "NO"), ("CENTER_IMAGES", "YES"), ("MODE_CENTRING", "TOTAL_SUM"), ("MAXSHIFT_CENTRING", "0.1"),
         ("FILTER_CENTRING", "NO_FILTER"), ("N_ITER_CENTRING", "5"), ("MPI", "NO")],
        {"0300_LAST_PARTICLES_CENTRED": CENTRED}, 5),
    "self, rotate-self and mass centring": None,   # below
}
for mode, extra in (("SELF", [("MAXSHIFT_CENTRING", "0.1"), ("N_ITER_CENTRING", "5")]), ("ROTATE_SELF", []),
                    ("MASS", [("THRESHOLD_CENTRING", "0")])):
    RUNS["centring " + mode] = (
        [("INPUT_FILE", "particles,2,4"), ("NAS_FILTER", "NO"), ("BANDPASS", "NO"), ("NORMALISE", "NO"),
         ("MASK_IMAGES", "NO"), ("CENTER_IMAGES", "YES"), ("MODE_CENTRING", mode)] + extra + [("MPI", "NO")],
        {"0300_LAST_PARTICLES_CENTRED": CENTRED}, 3)
del RUNS["self, rotate-self and mass centring"]


@pytest.mark.parametrize("name", RUNS)
def test_answer_table(work, name):
    answers, keys, count = RUNS[name]
    before = {p.name: p.read_bytes() for p in work.iterdir() if p.suffix in (".hed", ".img")}
    r = run(work, [a for _, a in answers])
    assert r.status == 0, r.out
    assert "**ERROR" not in r.out
    (rec,) = sr.transcript(work, "soventra")
    assert rec.answers == HEAD + answers
    assert rec.end == ("EXIT", 0)
    got = sr.project_keys(work / "proj")
    got.pop("0000_SINGLE_PARTICLES_ANALYIS", None)
    assert got == keys
    for value in keys.values():
        assert stack(work, value).shape == (count, SIZE, SIZE)
        # the particle size goes on with the particles
        assert korvex_pair.read_pair(work / value).headers[0][75] == 24
    assert {p: (work / p).read_bytes() for p in before} == before   # the input is read only


def test_pretreatment_against_numpy(work):
    src = stack(work, "particles")
    # normalisation under a mask that keeps every pixel: average 0, the new sigma
    r = run(work, ["particles,7,9", "NO", "NO", "YES", "10", "1000,0", "NO", "NO"])
    assert r.status == 0, r.out
    out = stack(work, PREPARED)
    np.testing.assert_allclose(out.mean(axis=(1, 2)), 0, atol=1e-4)
    np.testing.assert_allclose(out.std(axis=(1, 2)), 10, rtol=1e-5)
    want = (src[6:9] - src[6:9].mean(axis=(1, 2), keepdims=True)) / src[6:9].std(axis=(1, 2), keepdims=True) * 10
    np.testing.assert_allclose(out, want, rtol=1e-4, atol=1e-3)
    # a hard mask of 10 pixels: nothing outside it, the densities inside as they were
    r = run(work, ["particles,1,1", "NO", "NO", "NO", "YES", "10,0", "NO", "NO"])
    assert r.status == 0, r.out
    out = stack(work, PREPARED)[0]
    x, y = np.mgrid[1:SIZE + 1, 1:SIZE + 1]
    inside = (x - 17) ** 2 + (y - 17) ** 2 <= 100
    assert (out[~inside] == 0).all()
    np.testing.assert_allclose(out[inside], src[0][inside], rtol=1e-6)
    # the band-pass filter takes the average away and keeps the blob
    r = run(work, ["particles,1,1", "NO", "YES", "0.05", "0", "0.8", "NO", "1000,0", "NO", "NO"])
    assert r.status == 0, r.out
    out = stack(work, PREPARED)[0]
    assert abs(out.mean()) < 1e-3 * src[0].mean()
    assert np.unravel_index(np.argmax(out), out.shape) == np.unravel_index(np.argmax(src[0] - src[0].mean()), out.shape)


def test_nas_whitens_the_spectrum(work):
    r = run(work, ["particles,1,1", "YES", "0", "0", "1000,0", "NO", "NO"])
    assert r.status == 0, r.out
    out = stack(work, PREPARED)[0]
    amp = np.abs(np.fft.fftshift(np.fft.fft2(out)))
    x, y = np.mgrid[0:SIZE, 0:SIZE]
    ring = np.hypot(x - SIZE // 2, y - SIZE // 2).round().astype(int)
    means = np.array([amp[ring == k].mean() for k in range(1, SIZE // 2)])
    # every ring of the normalised spectrum has about the same amplitude
    assert means.max() / means.min() < 1.5


def test_centring_puts_the_centre_of_mass_in_the_middle(work):
    r = run(work, ["particles", "NO", "NO", "NO", "NO", "YES", "MASS", "0", "NO"])
    assert r.status == 0, r.out
    assert "Centring: MASS" in r.out
    out = stack(work, CENTRED)
    x, y = np.mgrid[1:SIZE + 1, 1:SIZE + 1]
    for img in out[:10]:
        w = np.clip(img - 110, 0, None)      # the blob above the background of 100
        assert (w * x).sum() / w.sum() == pytest.approx(17, abs=0.3)
        assert (w * y).sum() / w.sum() == pytest.approx(17, abs=0.3)


def test_centring_run_after_a_nas_test(work):
    """The page's centring after a NAS test on 50 to 60 and a centring test on 52 to 55: the prepared
    file's locations 3 to 6, four "NO", then the centring; the prepared file stays as it was."""
    r = run(work, ["particles,50,60", "YES", "0.1", "0", "0.5", "0.8,0.05", "NO", "NO"])
    assert r.status == 0, r.out
    prepared = stack(work, PREPARED)
    assert prepared.shape[0] == 11
    saved = {s: (work / (PREPARED + s)).read_bytes() for s in (".hed", ".img")}
    answers = [PREPARED + ",3,6", "NO", "NO", "NO", "NO", "YES", "SELF", "0.1", "5", "NO"]
    r = run(work, answers)
    assert r.status == 0, r.out
    rec = sr.transcript(work, "soventra")[-1]
    assert [a for _, a in rec.answers][3:] == answers
    assert sr.project_keys(work / "proj")["0295_PARTICLES_ORIGINAL"] == PREPARED
    assert {s: (work / (PREPARED + s)).read_bytes() for s in (".hed", ".img")} == saved
    part = stack(work, CENTRED)
    assert part.shape[0] == 4
    # the same images as a centring of the whole prepared file gives at its locations 3 to 6
    r = run(work, [PREPARED, "NO", "NO", "NO", "NO", "YES", "SELF", "0.1", "5", "NO"])
    assert r.status == 0, r.out
    np.testing.assert_allclose(part, stack(work, CENTRED)[2:6], rtol=1e-6)


@pytest.mark.parametrize("answers,message", [
    (["missing", "NO", "NO", "NO", "YES", "0.8,0.05", "NO", "NO"], "missing"),
    (["particles,0,5", "NO", "NO", "NO", "YES", "0.8,0.05", "NO", "NO"], "outside"),
    (["particles,50,61", "NO", "NO", "NO", "YES", "0.8,0.05", "NO", "NO"], "outside"),
    (["particles,6,3", "NO", "NO", "NO", "YES", "0.8,0.05", "NO", "NO"], "outside"),
    (["particles,a,3", "NO", "NO", "NO", "YES", "0.8,0.05", "NO", "NO"], "name,first,last"),
    (["particles", "NO", "NO", "NO", "YES", "0,0.05", "NO", "NO"], "radius must be above 0"),
    (["particles", "YES", "0", "0", "0,0", "NO", "NO"], "radius must be above 0"),
    (["particles", "NO", "NO", "NO", "NO", "NO", "NO"], "Nothing to do"),
    (["particles", "MAYBE", "NO", "NO"], "YES or NO"),
    (["particles", "NO", "NO", "NO", "NO", "YES", "TOTAL", "NO"], "Unknown centring mode"),
])
def test_refusals_write_nothing(work, answers, message):
    r = run(work, answers)
    assert r.status == 1, r.out
    assert "**ERROR" in r.out and message in r.out
    assert sr.project_keys(work / "proj") == {}
    assert not (work / (PREPARED + ".hed")).exists() and not (work / (CENTRED + ".hed")).exists()


def test_control_file_failures(work):
    for line in ("ERROR: text", "EXIT: 2"):
        sr.control(work, "soventra", line)
        r = run(work, ["particles", "NO", "NO", "NO", "YES", "0.8,0.05", "NO", "NO"])
        assert r.status != 0, r.out
        if line.startswith("ERROR"):
            assert "**ERROR: text" in r.out


@pytest.mark.parametrize("size", [64, 65])
def test_centring_puts_the_particle_on_the_centre(tmp_path, size):
    """Blobs at and off the centre on a background of several times their mass (a pedestal and
    noise): each ends up on the centre (size // 2 + 1 counted from 1), within half a pixel, where
    numpy finds the blob in the centred image."""
    rng = np.random.default_rng(size)
    x, y = np.mgrid[1:size + 1, 1:size + 1]
    c = size // 2 + 1
    offsets = [(0, 0), (3, -2), (-5, 4), (4.5, 0), (0, -2.5)]
    images = [20 + 10 * np.exp(-((x - c - dx) ** 2 + (y - c - dy) ** 2) / (2 * 2.5 ** 2)) + rng.normal(0, 0.5, x.shape)
              for dx, dy in offsets]
    assert 20 * size * size > 5 * 10 * 2 * np.pi * 2.5 ** 2      # the background outweighs the blob
    korvex_pair.write_pair(tmp_path / "particles", np.stack(images).astype(np.float32))
    (tmp_path / "proj").write_text("0000_SINGLE_PARTICLES_ANALYIS\n")
    r = run(tmp_path, ["particles", "NO", "NO", "NO", "NO", "YES", "MASS", "0", "NO"])
    assert r.status == 0, r.out
    for k, img in enumerate(stack(tmp_path, CENTRED)):
        # the blob: the densities well above the background, weighed by their height above it
        w = np.clip(img - 25, 0, None)
        got = ((w * x).sum() / w.sum(), (w * y).sum() / w.sum())
        assert got == pytest.approx((c, c), abs=0.5), (offsets[k], got)
