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
import route_d

FIRST = 5

PREFIX = "r1"
PROJECT = ".korvex_project_walkseed"
MOVIES, FRAMES, SIDE = 3, 4, 256
UPPER, LOWER = 40, 20          # particle sizes in pixels (the movie page stores them)

# Page 5 (its middle pane at 435, 55).
PREP_ALL = (450, 445)          # "Run for all micrographs"
PREP_RUN = (700, 477)
PREP_RIGHT = (765, 55, 755, 785)
# Page 6 (middle pane at 685, 55): the "Run" of "Create amplitude images".
AMPL_RUN = (825, 374)
AMPL_RIGHT = (975, 55, 545, 785)
# The window asking for missing microscope values (400 wide; the heading naming the file, rows
# from y 150 in steps of 30, their fields at x 290 to 390) with its "Store header values" button
# at the foot.
MISSING_TITLE = "^Add missing header values$"
MISSING_STORE_X = 271         # 23 above the window's bottom edge
MICROSCOPE = ("300", "2.7", "3.5", "1.6", "100")   # kV, mm, mm, A, um
# Page 7 (middle pane at 665, 55, right pane at 955, 55).
CTF_RUN_ALL = (800, 776)
CTF_USE_ALL = (1285, 761)
CTF_RIGHT = (955, 55, 565, 523)    # the results group above the selection
# The how-to-continue window (400 x 300): its choices from y 45 in steps of 30, and Continue.
CHOICE = {"Pick Particles - Modulation Search": 0, "Pick Particles - Interactive Search": 1}
CONTINUE = (200, 280)
CONTINUE_TITLE = "^How to continue\\?$"
# Page 9 (left pane at 15, 55, middle pane at 445, 55, right pane at 800, 55).
PICK_INPUT = (200, 112)
PICK_RUN = (617, 330)
PICK_VIEW = (805, 90, 1515, 815)
PICK_BOX = (697, 260)
PICK_NEXT_LOCATION = (1000, 828)   # the view's single arrow to the next location
PICK_USE_ALL = (703, 457)
PICK_RIGHT = (800, 55, 720, 785)
BOX = 40
# Page 13's gallery of its input particles (right pane at 955, 55).
PARTICLES_VIEW = (960, 80, 1515, 800)


def _headers(frames):
    return {"VOLTAGE": 300000.0, "SPHABER": 2.7, "FOCDIST": 3.5, "PIXSIZE": 1.6, "APERTURE": 100.0,
            "NUMFRAME": frames, "PUPSIZE": UPPER, "PLOWSIZE": LOWER, "PGROUP": 1}


def seed(work):
    """The working directory as pages 0 to 4 leave it."""
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(5)
    frames = wk.blobs(rng, MOVIES * FRAMES, SIDE)
    # each movie's frames: one picture with its own noise
    for m in range(MOVIES):
        base = frames[m * FRAMES]
        for f in range(1, FRAMES):
            frames[m * FRAMES + f] = base + rng.normal(0, 0.3, base.shape).astype(np.float32)
    names = {"import": PREFIX + "_import", "camera": PREFIX + "_camera_corrected",
             "aligned": PREFIX + "_movie_aligned", "sums": PREFIX + "_movie_sums"}
    head = _headers(FRAMES)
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


def results_shown(w, pane, what):
    """The page's result pane (x, y, w, h) shows more than an empty frame."""
    box = (pane[0] + 5, pane[1] + 30, pane[0] + pane[2] - 5, pane[1] + pane[3] - 30)
    kxgui.poll(lambda: np.asarray(w.screenshot().crop(box).convert("L")).std() > 3, 20, what)


def last_run(w, name, **answers):
    """The stand-in's last run ended well with these answers typed (by their question codes)."""
    runs = w.transcript(name)
    assert runs, "%s was not started" % name
    typed = dict(runs[-1].answers)
    assert runs[-1].end == ("EXIT", 0), "%s ended with %s" % (name, runs[-1].end)
    for code, value in answers.items():
        assert typed.get(code) == value, "%s: %s typed as %r, not %r" % (name, code, typed.get(code), value)


def prepare_micrographs(w):
    """Page 5: the aligned frames preset, all of them prepared with the values of dovrance.auto."""
    w.shot("Prepare Micrographs", "shown")
    w.click(PREP_ALL)
    w.click(PREP_RUN)
    w.wait_run("PAGE_05_024_runButtonName")
    keys = w.keys()
    # the aligned movie frames preset
    assert keys["PAGE_05_001_InputMicrograph"] == keys["0080_MICROGRAPH_MOVIE_ALIGNED"]
    last_run(w, "dovrance", MICROGRAPHS=keys["0080_MICROGRAPH_MOVIE_ALIGNED"], PROJECT_FILE=w.project_file().name)
    wk.check_pair(w.work / keys["0110_MICROGRAPH_PREPARED"], *shape(MOVIES * FRAMES))
    results_shown(w, PREP_RIGHT, "the input and the prepared micrograph")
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


def lacks_microscope_values(w, base):
    """Whether the first record of a pair lacks one of the microscope values (0)."""
    head = kp.read_headers(str(w.work / base))[0]
    return any(head[k] == 0 for k in ("VOLTAGE", "SPHABER", "FOCDIST", "PIXSIZE", "APERTURE"))


def type_missing_values(w, win, values=MICROSCOPE):
    """The microscope values typed into the window's rows as a user reads them off the
    microscope, then "Store header values"."""
    w.x.wait_drawn(win)
    w.shots.add(w.gui.screenshot(win), w.page, MISSING_TITLE.strip("^$"), "asked")
    for row, value in enumerate(values):
        w.type_field((340, 162 + 30 * row), value, win=win)
    w.click((MISSING_STORE_X, w.x.geometry(win)["height"] - 23), win=win)
    w.x.wait_no_window(name=MISSING_TITLE)


def create_amplitudes(w):
    """Page 6: the prepared micrographs preset, their amplitude images created, no MSA."""
    w.shot("Prepare CTF Correction", "shown")
    w.click(AMPL_RUN)
    win = missing_values_window(w, "0166_MICROGRAPH_CTF_PREPARED")
    if win:
        # values the prepared micrographs lack are asked for; once stored the run goes on
        prepared = w.keys()["0110_MICROGRAPH_PREPARED"]
        route_d.header_windows(w).append((6, "the amplitudes", lacks_microscope_values(w, prepared)))
        type_missing_values(w, win)
    w.wait_run("PAGE_06_025_runButtonName")
    keys = w.keys()
    assert keys["PAGE_06_025_runButtonName"] == "CREATE_AMPL"
    assert keys["0210_CTF_CORRECT_INPUT_OPTION"] == "PREPARED_AMPLITUDES"
    # one amplitude image per movie, of its summed frames
    wk.check_pair(w.work / keys["0165_MICROGRAPH_AMPLITUDES_PREPARED"], *shape(MOVIES))
    assert keys["0166_MICROGRAPH_CTF_PREPARED"] == keys["0110_MICROGRAPH_PREPARED"]
    last_run(w, "pellanor", MODE="CREATE_AMPL", INPUT_FILE=keys["0110_MICROGRAPH_PREPARED"],
             INPUT_KIND="MICROGRAPH_MOVIE_FRAMES")
    results_shown(w, AMPL_RIGHT, "the sum, its profile and the amplitude images")
    w.shot("Prepare CTF Correction", "results")


def correct_ctf(w):
    """Page 7: the prepared amplitudes chosen from page 6's option, "Run all" (defocus found,
    then the movie sums flipped), "Use all"."""
    w.shot("CTF Correction", "shown")
    w.click(CTF_RUN_ALL)
    win = missing_values_window(w, "0220_MICROGRAPH_FLIP_ALL")
    if win:
        # values the amplitude images lack are asked for; once stored the run goes on
        amplitudes = w.keys()["0165_MICROGRAPH_AMPLITUDES_PREPARED"]
        route_d.header_windows(w).append((7, "the CTF correction", lacks_microscope_values(w, amplitudes)))
        type_missing_values(w, win)
    w.wait_run("PAGE_07_023_runButtonName")
    keys = w.keys()
    assert keys["PAGE_07_023_runButtonName"] == "runAll"
    assert keys["PAGE_07_009_fileOptionButton_3"] == "1"
    assert (keys["0211_CTF_CORRECT_INPUT_AMPLITUDES"], keys["0212_CTF_CORRECT_INPUT_MICROGRAPH"]) == (
        keys["0165_MICROGRAPH_AMPLITUDES_PREPARED"], keys["0110_MICROGRAPH_PREPARED"])
    last_run(w, "varnick", MODE="DO_IT_ALL", AMPLITUDE_KIND="AMPLITUDES",
             AMPLITUDE_FILE=keys["0165_MICROGRAPH_AMPLITUDES_PREPARED"],
             MICROGRAPH_FILE=keys["0110_MICROGRAPH_PREPARED"])
    wk.check_pair(w.work / keys["0214_CTF_CORRECT_HALF_HALF"], *shape(MOVIES))
    # the movie sums flipped, each with the defocus found for its amplitudes
    flipped = wk.check_pair(w.work / keys["0220_MICROGRAPH_FLIP_ALL"], *shape(MOVIES))
    amplitudes = kp.read_pair(str(w.work / keys["0165_MICROGRAPH_AMPLITUDES_PREPARED"]))
    for f, a in zip(flipped.headers, amplitudes.headers):
        assert a["DEFOCUS1"] > 0 and f["DEFOCUS1"] == a["DEFOCUS1"]
    results_shown(w, CTF_RIGHT, "the half-half images")
    w.shot("CTF Correction", "results")
    w.click(CTF_USE_ALL)
    w.wait_run("0221_MICROGRAPH_FLIP_FINAL")
    wk.check_pair(w.work / w.keys()["0221_MICROGRAPH_FLIP_FINAL"], *shape(MOVIES))
    last_run(w, "varnick", MODE="EXCLUSIVE_COPY", SELECTION="USE_ALL")
    w.shot("CTF Correction", "all micrographs taken")


def how_to_continue(w, choice, page):
    """Next on page 7 opens the how-to-continue window; the choice and Continue show `page`."""
    w.click(wk.NEXT)
    win = w.gui.wait_window(name=CONTINUE_TITLE)
    w.x.wait_drawn(win)
    w.click((30, 45 + 30 * CHOICE[choice] + 12), win=win)
    w.shots.add(w.gui.screenshot(win), w.page, "How to continue?", choice)
    w.wait_changed(lambda: w.click(CONTINUE, win=win), "page %d" % page)
    w.x.wait_no_window(name=CONTINUE_TITLE)
    w.page = page
    w.x.wait_drawn(w.win)


def particle_spots(image, count, radius=15):
    """The centres of the `count` strongest blobs a user sees in a view (x, y in the image): in
    the shown micrograph (the large part that differs from the background), the places whose 9 x 9
    mean lies farthest from the micrograph's median, bright or dark."""
    grey = np.asarray(image.convert("L"), np.float64)
    background = np.median(np.concatenate([grey[0], grey[-1]]))
    # rows and columns that cross the micrograph (not only a button of the view)
    differs = np.abs(grey - background) > 8
    rows = np.where(differs.sum(axis=1) > 100)[0]
    cols = np.where(differs.sum(axis=0) > 100)[0]
    top, left = rows[0], cols[0]
    shown = grey[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1]
    k = 9
    s = np.pad(shown, ((1, 0), (1, 0))).cumsum(0).cumsum(1)
    strength = np.abs((s[k:, k:] - s[:-k, k:] - s[k:, :-k] + s[:-k, :-k]) / (k * k) - np.median(shown))
    spots = []
    margin = BOX // 2
    while len(spots) < count and np.isfinite(strength).any() and strength.max() > 0:
        y, x = np.unravel_index(np.argmax(strength), strength.shape)
        cy, cx = y + k // 2, x + k // 2
        if margin <= cy < shown.shape[0] - margin and margin <= cx < shown.shape[1] - margin:
            spots.append((left + cx, top + cy))
        strength[max(0, y - 2 * radius):y + 2 * radius, max(0, x - 2 * radius):x + 2 * radius] = 0
    assert len(spots) == count, "%d particles seen in the view, not %d" % (len(spots), count)
    return spots


def side_walk(w):
    """Page 7's other way on: interactive picking on the flipped micrographs, all particles
    taken, Next to page 13 which takes them; then back to page 7 by the page menu."""
    how_to_continue(w, "Pick Particles - Interactive Search", 9)
    w.shot("Pick Particles - Interactive Search", "shown")
    # the how-to-continue choice presets nothing here: the user names the flipped micrographs
    before = w.screenshot()
    w.type_field(PICK_INPUT, w.keys()["0221_MICROGRAPH_FLIP_FINAL"])
    kxgui.poll(lambda: wk.differs(before, w.screenshot(), PICK_VIEW), 20, "the micrograph in the picking view")
    w.shot("Pick Particles - Interactive Search", "micrograph shown")
    # varnick does not carry the particle size over, so the box size stays at 200: the user
    # types one that fits the particles
    w.type_field(PICK_BOX, str(BOX))
    w.key("Tab")
    picks = []
    for location, count in ((1, 3), (2, 2)):
        if location > 1:
            before = w.screenshot()
            w.click(PICK_NEXT_LOCATION)
            kxgui.poll(lambda: wk.differs(before, w.screenshot(), PICK_VIEW), 20, "micrograph %d" % location)
            kxgui.poll(lambda: w.still(PICK_VIEW, gap=0.2), 20, "micrograph %d drawn" % location)
        spots = particle_spots(w.screenshot().crop(PICK_VIEW), count)
        for (px, py) in spots:
            w.click((PICK_VIEW[0] + px, PICK_VIEW[1] + py))
        picks += [(location, spot) for spot in spots]
        w.shot("Pick Particles - Interactive Search", "picked on micrograph %d" % location)
    w.click(PICK_RUN)
    w.wait_run("PAGE_09_005_runButtonName")
    keys = w.keys()
    assert keys["PAGE_09_005_runButtonName"] == "extractParticlesRun"
    wk.check_pair(w.work / keys["0289_PICK_INTERACTIVE_PARTICLES_ALL"], len(picks), (BOX, BOX))
    last_run(w, "kelvarn", MODE="CUT_IMAGES", INPUT_FILE=keys["0221_MICROGRAPH_FLIP_FINAL"],
             BOX_SIZE="%d,%d" % (BOX, BOX))
    results_shown(w, PICK_RIGHT, "the cut particles")
    w.shot("Pick Particles - Interactive Search", "cut")
    w.click(PICK_USE_ALL)
    w.wait_run("0294_LAST_PARTICLES_PICKED")
    kxgui.poll(lambda: w.keys().get("PAGE_09_005_runButtonName") == "useAllFinalParticlesRun", 20,
               "the page keys of the final run")
    keys = w.keys()
    assert keys["0294_LAST_PARTICLES_PICKED"] == keys["0290_PICK_INTERACTIVE_PARTICLES_FINAL"]
    wk.check_pair(w.work / keys["0294_LAST_PARTICLES_PICKED"], len(picks), (BOX, BOX))
    last_run(w, "kelvarn", MODE="EXTRACT_IMAGES", SELECTION="USE_ALL",
             INPUT_FILE=keys["0289_PICK_INTERACTIVE_PARTICLES_ALL"])
    w.shot("Pick Particles - Interactive Search", "all particles taken")
    # Next skips the reference pages
    w.next("page 13", page=13)
    # the input preset from the particles picked last: their gallery is shown
    kxgui.poll(lambda: np.asarray(w.screenshot().crop(PARTICLES_VIEW).convert("L")).std() > 5, 10,
               "page 13's gallery of the particles picked last")
    w.shot("Prepare Particle Images", "shown")
    w.to_page(7)
    # Leaving page 7 ended its question of how to continue; Load shows the stored results again
    # (no program started) and so asks it again at the next Next
    runs, keys = wk.program_runs(w.work), w.keys()
    w.click(wk.LOAD)
    w.wait_idle()
    assert wk.program_runs(w.work) == runs, "Load on page 7 started a program"
    assert w.keys() == keys, "Load on page 7 changed the project file"
    w.shot("CTF Correction", "loaded again")


def shape(count):
    """The count and size a pair of the route holds: checked at the walk's own scale; at the
    benchmark's the pages choose other patches and sizes, and only soundness is checked."""
    return (count, (SIDE, SIDE)) if (MOVIES, FRAMES, SIDE) == (3, 4, 256) else (None, None)


def walk(w):
    # the route's scale: the movies the first pages imported (the seed's, unless the benchmark
    # asks for more)
    global MOVIES, FRAMES, SIDE
    MOVIES, FRAMES, SIDE = wk.movie_fixture()
    prepare_micrographs(w)
    w.next("page 6", page=6)
    create_amplitudes(w)
    w.next("page 7", page=7)
    correct_ctf(w)
    side_walk(w)
    how_to_continue(w, "Pick Particles - Modulation Search", 8)
    w.shot("Pick Particles - Modulation Picking", "shown")
    w.checkpoint("after_e")
