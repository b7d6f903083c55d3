"""The guided route from the prepared micrographs to the modulation search: page 5 prepares the
aligned movie frames, page 6 creates their amplitude images (no MSA), page 7 finds the defocus and
flips the movie sums ("Run all", "Use all"), and its how-to-continue window leads on to page 8.

Before that choice a side walk takes the other way out of page 7: "Pick Particles - Interactive
Search" to page 9, picks clicked into the micrograph, the particles cut and all of them taken,
then Next to page 13, which takes them as its input; the page menu leads back to page 7.

`seed(work)` writes the state the pages before 5 leave: the project file with the import, input,
camera-corrected, aligned and summed micrographs and their microscope and particle-size header
values (3 movies of 4 frames of 256 x 256, blobs on noise)."""
from pathlib import Path

import numpy as np

import korvex_pair as kp
import kxgui
import walk as wk

FIRST = 5

PREFIX = "r1"
PROJECT = ".korvex_project_walkseed"
MOVIES, FRAMES, SIDE = 3, 4, 256
UPPER, LOWER = 30, 20          # particle sizes in pixels (the movie page stores them)

# Page 5 (its middle pane at 435, 55).
PREP_ALL = (450, 445)          # "Run for all micrographs"
PREP_RUN = (700, 477)
PREP_SUMMARY = (20, 230, 420, 245)
# Page 6 (middle pane at 685, 55): the "Run" of "Create amplitude images".
AMPL_RUN = (825, 374)
# The window asking for missing microscope values (400 wide; rows from y 100 in steps of 30,
# their fields at x 290 to 390) with its "Store header values" button.
MISSING_TITLE = "^Add missing header values$"
MISSING_STORE = (271, 337)
MICROSCOPE = ("300", "2.7", "3.5", "1.4", "100")   # kV, mm, mm, A, um
# Page 7 (middle pane at 665, 55, right pane at 955, 55).
CTF_RUN_ALL = (800, 727)
CTF_USE_ALL = (1285, 761)
# The how-to-continue window (400 x 300): its choices from y 45 in steps of 30, and Continue.
CHOICE = {"Pick Particles - Modulation Search": 0, "Pick Particles - Interactive Search": 1}
CONTINUE = (200, 280)
# Page 9 (left pane at 15, 55, middle pane at 445, 55, right pane at 800, 55).
PICK_INPUT = (200, 112)
PICK_RUN = (617, 330)
PICK_USE_ALL = (703, 457)


def blobs(rng, count, side=SIDE, spots=6, radius=6.0):
    """count images of side x side: dark Gaussian blobs (particles as the microscope shows them)
    on noise (float32)."""
    yy, xx = np.mgrid[0:side, 0:side]
    out = np.empty((count, side, side), np.float32)
    for k in range(count):
        img = rng.normal(0.0, 0.3, (side, side))
        for cx, cy in rng.uniform(40, side - 40, (spots, 2)):
            img -= np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / (2 * radius ** 2))
        out[k] = img
    return out


def _headers(count, frames):
    return {"VOLTAGE": 300000.0, "SPHABER": 2.7, "FOCDIST": 3.5, "PIXSIZE": 1.4, "APERTURE": 100.0,
            "NUMFRAME": frames, "PUPSIZE": UPPER, "PLOWSIZE": LOWER}


def seed(work):
    """The working directory as pages 0 to 4 leave it."""
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(5)
    frames = blobs(rng, MOVIES * FRAMES)
    # each movie's frames: one picture with its own noise
    for m in range(MOVIES):
        base = frames[m * FRAMES]
        for f in range(1, FRAMES):
            frames[m * FRAMES + f] = base + rng.normal(0, 0.3, base.shape).astype(np.float32)
    names = {"import": PREFIX + "_import", "camera": PREFIX + "_camera_corrected",
             "aligned": PREFIX + "_movie_aligned", "sums": PREFIX + "_movie_sums"}
    head = _headers(MOVIES * FRAMES, FRAMES)
    for key in ("import", "camera", "aligned"):
        kp.write_pair(work / names[key], frames, headers=head)
    sums = frames.reshape(MOVIES, FRAMES, SIDE, SIDE).sum(axis=1)
    kp.write_pair(work / names["sums"], sums, headers=dict(head, NUMFRAME=1))
    (work / (PREFIX + "_movies.txt")).write_text("movies.mrcs\n")
    (work / PROJECT).write_text(
        "0000_SINGLE_PARTICLES_ANALYIS:\n"
        "0010_MICROGRAPH_FILE_OF_FILENAMES: %s_movies.txt\n"
        "0020_MICROGRAPH_IMPORT: %s\n"
        "0030_MICROGRAPH_INPUT: %s\n"
        "0040_MICROGRAPH_CAMERA_CORRECTED: %s\n"
        "0080_MICROGRAPH_MOVIE_ALIGNED: %s\n"
        "0100_MICROGRAPH_MOVIE_SUMS: %s\n"
        "PAGE_00_001_projectName: ribo\n"
        "PAGE_00_002_prefixName: %s\n"
        % (PREFIX, names["import"], names["import"], names["camera"], names["aligned"], names["sums"], PREFIX))
    return work


def prepare_micrographs(w):
    """Page 5: the aligned frames preset, all of them prepared with the values of dovrance.auto."""
    w.shot("Prepare Micrographs", "shown")
    w.click(PREP_ALL)
    w.click(PREP_RUN)
    w.wait_run("PAGE_05_024_runButtonName")
    keys = w.keys()
    assert keys["PAGE_05_001_InputMicrograph"] == PREFIX + "_movie_aligned"
    wk.check_pair(w.work / keys["0110_MICROGRAPH_PREPARED"], MOVIES * FRAMES, (SIDE, SIDE))
    w.shot("Prepare Micrographs", "results")


def missing_values_window(w, key, timeout=30):
    """The window asking for missing microscope values, if it comes up before the run that writes
    `key` has ended; None when the run ended without it."""
    def look():
        w.gui._alive_or_fail("the run writing %s" % key)
        found = w.x.search(name=MISSING_TITLE)
        if found:
            return found[-1]
        return "ended" if not w.busy() and key in w.keys() else None
    found = kxgui.poll(look, timeout, "the missing-values window or the end of the run", every=0.1)
    return None if found == "ended" else found


def type_missing_values(w, win, values=MICROSCOPE):
    """The microscope values typed into the window's rows as a user reads them off the
    microscope, then "Store header values"."""
    w.x.wait_drawn(win)
    w.shots.add(w.gui.screenshot(win), w.page, MISSING_TITLE.strip("^$"), "asked")
    for row, value in enumerate(values):
        w.type_field((340, 112 + 30 * row), value, win=win)
    w.click(MISSING_STORE, win=win)
    w.x.wait_no_window(name=MISSING_TITLE)


def create_amplitudes(w):
    """Page 6: the prepared micrographs preset, their amplitude images created, no MSA."""
    w.shot("Prepare CTF Correction", "shown")
    w.click(AMPL_RUN)
    win = missing_values_window(w, "0166_MICROGRAPH_CTF_PREPARED")
    if win:
        # dovrance does not carry the microscope values over: stored, the values do not start
        # the run, a second press does
        type_missing_values(w, win)
        w.click(AMPL_RUN)
    w.wait_run("PAGE_06_025_runButtonName")
    keys = w.keys()
    assert keys["PAGE_06_025_runButtonName"] == "CREATE_AMPL"
    assert keys["0210_CTF_CORRECT_INPUT_OPTION"] == "PREPARED_AMPLITUDES"
    # one amplitude image per movie, of its summed frames
    wk.check_pair(w.work / keys["0165_MICROGRAPH_AMPLITUDES_PREPARED"], MOVIES, (SIDE, SIDE))
    assert keys["0166_MICROGRAPH_CTF_PREPARED"] == keys["0110_MICROGRAPH_PREPARED"]
    w.shot("Prepare CTF Correction", "results")


def walk(w, stop="all"):
    prepare_micrographs(w)
    if stop == "5":
        return
    w.next("page 6")
    create_amplitudes(w)
    if stop == "6":
        return
