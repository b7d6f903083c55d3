"""The microscope values, defocus, pixel size and point group that the stand-ins carry from the
images they read into the images they make: one table of runs, each with the outputs it leaves and,
for every output location, the input location whose words it must hold (the pixel size scaled where
the output is of another size). The inputs' words are read back after the run, since a CTF search
writes the defocus it finds into its inputs."""
import numpy as np
import pytest

import korvex_pair
import kxtest
import microscope_words as mw
import standin_run as sr

MICROSCOPE = (101, 102, 103, 123, 124)
HEAD = ["GUI_MODE", "run", "proj"]


def write(path, count, side=16, extra=None, rng=np.random.default_rng(1)):
    """`count` images of side x side: noise on a centred blob, the words of microscope_words."""
    y, x = np.mgrid[0:side, 0:side] - side / 2
    blob = 3 * np.exp(-(x ** 2 + y ** 2) / (2 * (side / 8) ** 2))
    images = np.stack([blob + rng.normal(size=(side, side)) for _ in range(count)]).astype(np.float32)
    korvex_pair.write_pair(path, images, headers=mw.headers(count, extra=extra))


def keyed(key):
    return lambda cwd: sr.project_keys(cwd / "proj")[key]


def named(name):
    return lambda cwd: name


# ---- the inputs of each run ----

def mics(cwd):
    write(cwd / "mics", 4)


def big_mics(cwd):
    write(cwd / "mics", 3, side=64)


def mics_and_refs(cwd):
    write(cwd / "mics", 4, side=48)
    write(cwd / "refs", 1, side=24)


def particles(cwd):
    write(cwd / "particles", 4)
    (cwd / "proj").write_text("0000_SINGLE_PARTICLES_ANALYIS\n")


def velquist_inputs(cwd):
    for name, count in (("parts", 4), ("orig", 4), ("vol", 16), ("classes", 3)):
        write(cwd / name, count)
    (cwd / "proj").write_text("")


def listed(cwd):
    write(cwd / "classes", 6)
    (cwd / "refs.plt").write_text("5\n2\n")


def boxes(cwd):
    big_mics(cwd)
    (cwd / "given.plt").write_text("".join("%10d %10d %10d\n" % p for p in ((32, 32, 2), (20, 20, 1), (40, 30, 3), (0, 0, 0))))


def refs(cwd):
    write(cwd / "refs", 4, side=32)
    (cwd / "proj").write_text("")


def parts(cwd):
    write(cwd / "parts", 20, side=24)
    (cwd / "proj").write_text("")


def classums(cwd):
    write(cwd / "cls", 12)


def volume_and_particles(cwd):
    side = 16
    record = {**mw.values(1), "IZLP": side, "I4LP": 1}
    rng = np.random.default_rng(2)
    z, y, x = np.mgrid[0:side, 0:side, 0:side] - side / 2
    vol = np.exp(-(x ** 2 + y ** 2 + z ** 2) / 8.0).astype(np.float32)
    korvex_pair.write_pair(cwd / "vol", vol, headers=[record] + [{**mw.values(1)}] * (side - 1))
    korvex_pair.write_pair(cwd / "refs", vol[:2] + rng.normal(size=(2, side, side)).astype(np.float32),
                           headers=[{51: 1}, {51: 2}])
    write(cwd / "moved", 4)
    write(cwd / "orig", 4)
    (cwd / "proj").write_text("")


def ctf(cwd):
    """Amplitude images and their micrographs, a marker file of the micrographs 2 and 4, a movie of
    two micrographs of two frames each and its amplitude images."""
    write(cwd / "amps", 4, side=32)
    write(cwd / "mics", 4, side=32)
    write(cwd / "movie", 4, side=32, extra={74: 2})
    write(cwd / "movie_amps", 2, side=32)
    (cwd / "marks").write_text("2\n4\n")


def first_members(cls_file):
    """The first member of each class in a class list ("class location" lines)."""
    first = {}
    for line in cls_file.read_text().split("\n"):
        if line.strip():
            c, loc = (int(v) for v in line.split())
            first.setdefault(c, loc)
    return [first[c] for c in sorted(first)]


def startup():
    """darmesk's multiple random start-up (three 3Ds, surface views of 32^2) as the page types it:
    the class averages' point group (52), and so a beta stay-away."""
    return (["MULTIPLE_3D_RANDOM_STARTUP", "NO", "NO", "cls", "0", "NO", "52", "3", "5", "10", "YES", "0.1", "0", "0.75", "NO",
             "4", "YES", "0.8", "0.75", "0.8", "NO", "AUTO_MASKING", "0.05", "0.25", "0.05", "12", "YES", "0.15", "32"])


PELLANOR_CLASSIFY = ["INDIVIDUAL_MICROGRAPHS", "DO_IT_ALL", "CLASS_AVERAGES_OF_AMPLITUDES", "mics", "NO", "0.9,0.05",
                     "10", "0.03", "0.7", "NO", "0.1,0.9", "50", "3", "2", "2", "NO"]
PELLANOR_EIGEN = ["INDIVIDUAL_MICROGRAPHS", "DO_IT_ALL", "EIGENFILTER_AMPLITUDES", "mics", "NO", "0.9,0.05", "10",
                  "0.03", "0.7", "NO", "0.1,0.9", "50", "3", "1,3", "0.5", "NO"]
VARNICK_SEARCH = ["0.1,0.8", "5000,50000", "500", "0", "0.64"]
ALL4 = [1, 2, 3, 4]

# name: (program (its folder "zuno" unless given), inputs, answers after the head (none for a program
# without one), [(output, input pair, sources, pixel scale, words)])
# with sources a list (one input location per output location), a number (every location) or a
# function of the working directory.
RUNS = {
    "halvorn camera statistics and correction": (
        "halvorn", mics, ["MEASURE_AND_CORRECT", "mics", "NO", "YES"],
        [(named("run_camera_average"), "mics", 1, 1.0, mw.WORDS),
         (named("run_camera_sigma"), "mics", 1, 1.0, mw.WORDS),
         (keyed("0040_MICROGRAPH_CAMERA_CORRECTED"), "mics", ALL4, 1.0, mw.WORDS)]),
    "pellanor amplitudes and their class averages": (
        "pellanor", mics, PELLANOR_CLASSIFY,
        [(keyed("0165_MICROGRAPH_AMPLITUDES_PREPARED"), "mics", ALL4, 1.0, mw.WORDS),
         (keyed("0200_MICROGRAPH_AMPLITUDES_CLASSUMS"), "run_amplitudes",
          lambda cwd: first_members(cwd / "run_classes.cls"), 1.0, mw.WORDS),
         (keyed("0170_MICROGRAPH_AMPLITUDES_EIGENIMAGES"), "run_amplitudes", 1, 1.0, MICROSCOPE)]),
    "pellanor eigenfiltered amplitudes": (
        "pellanor", mics, PELLANOR_EIGEN,
        [(keyed("0190_MICROGRAPH_AMPLITUDES_EIGENFILT"), "run_amplitudes", ALL4, 1.0, mw.WORDS)]),
    "quorrin references": (
        "quorrin", volume_and_particles, ["3", "ONLY_FORWARD", "vol", "RANDOM", "0.01", "4", "YES", "99", "YES", "NO"],
        [(keyed("0410_LAST_REFERENCES"), "vol", 1, 1.0, mw.WORDS)]),
    "quorrin alignment": (
        "quorrin", volume_and_particles,
        ["4", "REFERENCE_FILE", "refs", "NO_FILTER", "ALL_REFERENCES", "TRANSLATIONAL", "CCF", "moved", "orig", "0.2",
         "0.05", "NO", "NO"],
        [(keyed("0320_LAST_PARTICLES_MOVED"), "moved", ALL4, 1.0, mw.WORDS),
         (keyed("0310_LAST_PARTICLES_ALIGNED"), "orig", ALL4, 1.0, mw.WORDS)]),
    "ostenmar modulation images": (
        "ostenmar", big_mics, ["MODULATION", "mics,2,3", "10", "20", "5", "20", "20,20", "NO"],
        [(keyed("0242_PICK_MODULATION_IMAGE"), "mics", [2, 3], 1.0, mw.WORDS)]),
    "trammelon resizing": (
        "trammelon", mics_and_refs, ["YES", "YES", "RESIZE", "mics", "refs", "3", "NO"],
        [(keyed("0274_PICK_MICROGRAPH_RESIZED"), "mics", ALL4, 3.0, mw.WORDS),
         (keyed("0271_PICK_REFERENCE_RESIZED"), "refs", 1, 3.0, mw.WORDS)]),
    "soventra centring": (
        "soventra", particles, ["particles", "NO", "NO", "NO", "NO", "YES", "MASS", "0", "NO"],
        [(named("run_centred_particles"), "particles", ALL4, 1.0, mw.WORDS)]),
    "velquist moving the originals": (
        "velquist", velquist_inputs,
        ["3", "parts", "vol", "classes", "NO", "-99999", "0.01", "-15,15", "0,0.8", "3", "YES", "orig", "NO"],
        [(keyed("0320_LAST_PARTICLES_MOVED"), "orig", ALL4, 1.0, mw.WORDS)]),
    "plintor extraction": (
        "dadadu/plintor", listed, ["2D_IMAGES", "EXTRACT", "classes", "refs", "PLT_FILE", "refs.plt"],
        [(named("refs"), "classes", [2, 5], 1.0, mw.WORDS)]),
    "kelvarn cutting": (
        "kelvarn", boxes, ["CUT_IMAGES", "CORRELATION_PICKING", "mics", "given.plt", "16,16"],
        [(keyed("0285_PICK_CORRELATION_PARTICLES_ALL"), "mics", [2, 1, 3], 1.0, mw.WORDS)]),
    "tolvane class averages": (
        "tolvane", classums, ["CLASS_AVERAGES", "0", "cls", "NO", "NO"] + ["NO"] * 5,
        [(keyed("0370_LAST_CLASSUMS_GOOD"), "cls", list(range(1, 13)), 1.0, mw.WORDS)]),
    "aldrevin reference preparation": (
        "aldrevin", refs, ["CORRELATION_PICK"] + HEAD + ["refs", "1,1", "YES", "ROTATE_SELF", "YES", "10", "NO", "YES",
                                                         "ROTATION_FIRST", "0", "0.1", "-180,180", "0,0.8", "5", "YES",
                                                         "NO"],
        [(keyed(k), "refs", ALL4, 1.0, mw.WORDS) for k in ("0255_PICK_REFERENCE_CENTRED", "0258_PICK_REFERENCE_ALIGNED",
                                                             "0259_PICK_REFERENCE_ROTSYMM")]),
    "brenvik centring of a range": (
        "brenvik", parts, ["0", "MOD_CENTER", "parts,5,20", "ROTATE_SELF", "NO", "NO"],
        [(keyed("0283_PICK_MODULATION_PARTICLES_CENTRED"), "parts", list(range(5, 21)), 1.0, mw.WORDS)]),
    "darmesk extraction": (
        "darmesk", classums, ["START_EXTRACT", "cls", "RANGE", "3,5"],
        [(keyed("0430_CLASSUMS_FOR_NEXT_3D_STARTUP"), "cls", [3, 4, 5], 1.0, mw.WORDS)]),
    "darmesk random start-up": (
        "darmesk", classums, startup(),
        [(keyed(k), "cls", 1, 1.0, mw.WORDS) for k in ("0460_LAST_3D_STARTUP", "0461_LAST_3D_STARTUP_RAW",
                                                      "0462_LAST_3D_STARTUP_FILTERED")] +
        [(keyed("0470_LAST_3D_STARTUP_REPRO"), "cls", list(range(1, 13)), 1.0, mw.WORDS),
         (keyed("0480_LAST_3D_STARTUP_SURFACE"), "cls", 1, 0.5, mw.WORDS)]),
    "varnick search and flip": (
        "varnick", ctf, ["DO_IT_ALL", "AMPLITUDES", "INDIVIDUAL_MICROGRAPHS"] + HEAD +
        ["amps", "0.03", "mics"] + VARNICK_SEARCH + ["YES", "NO"],
        [(keyed("0214_CTF_CORRECT_HALF_HALF"), "amps", ALL4, 1.0, mw.WORDS),
         (keyed("0220_MICROGRAPH_FLIP_ALL"), "mics", ALL4, 1.0, mw.WORDS),
         (named("run_ctf_flip_check"), "mics", ALL4, 1.0, mw.WORDS)]),
    "varnick test search": (
        "varnick", ctf, ["TEST_FIND_CTF", "AMPLITUDES", "INDIVIDUAL_MICROGRAPHS"] + HEAD +
        ["amps,2,3"] + VARNICK_SEARCH + ["NO"],
        [(keyed("0214_CTF_CORRECT_HALF_HALF"), "amps", [2, 3], 1.0, MICROSCOPE)]),
    "varnick copy of marked micrographs": (
        "varnick", ctf, ["EXCLUSIVE_COPY"] + HEAD + ["mics", "EXTRACT", "marks"],
        [(keyed("0221_MICROGRAPH_FLIP_FINAL"), "mics", [2, 4], 1.0, mw.WORDS)]),
    "varnick search and flip of movies": (
        "varnick", ctf, ["DO_IT_ALL", "AMPLITUDES", "MICROGRAPH_MOVIE_FRAMES"] + HEAD +
        ["movie_amps", "0.03", "movie"] + VARNICK_SEARCH + ["1,2", "YES", "NO"],
        [(keyed("0214_CTF_CORRECT_HALF_HALF"), "movie_amps", [1, 2], 1.0, mw.WORDS),
         (keyed("0220_MICROGRAPH_FLIP_ALL"), "movie", [1, 3], 1.0, mw.WORDS),
         (named("run_ctf_flip_check"), "movie", [1, 3], 1.0, mw.WORDS)]),
}


def words_of(pair, words):
    return [{w: loc.header[w] for w in words} for loc in korvex_pair.read_pair(pair).locations]


@pytest.mark.parametrize("name", RUNS)
def test_outputs_carry_the_words_of_their_inputs(tmp_path, name):
    program, inputs, answers, outputs = RUNS[name]
    inputs(tmp_path)
    folder, _, program = program.rpartition("/")
    head = [] if "GUI_MODE" in answers or folder else HEAD
    r = sr.typed([kxtest.program(folder or "zuno", program)], tmp_path, head + answers + ["*"], sr.env())
    assert r.status == 0, r.out
    for output, source, sources, scale, words in outputs:
        out = output(tmp_path)
        got = words_of(tmp_path / out, words)
        given = words_of(tmp_path / source, words)
        if callable(sources):
            sources = sources(tmp_path)
        if np.isscalar(sources):
            sources = [sources] * len(got)
        assert len(got) == len(sources), (out, len(got), sources)
        for k, (have, src) in enumerate(zip(got, sources), 1):
            want = dict(given[src - 1])
            if 123 in want:
                want[123] = float(np.float32(want[123] * scale))
            assert all(want[w] != 0 for w in words if w in MICROSCOPE), (source, src, want)
            assert have == want, "%s location %d (from %s location %d)" % (out, k, source, src)
